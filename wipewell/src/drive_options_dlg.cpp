#include "wipewell/drive_options_dlg.h"

#include "platform/skin.h"
#include "wipewell/shredder_app.h"

namespace wipewell {

namespace ui = platform::ui;

namespace {

constexpr unsigned kChoiceGroup = 1057;
constexpr unsigned kFreeSpaceOnly = 1006;
constexpr unsigned kWholeDrive = 1007;
constexpr unsigned kAfterGroup = 1036;
constexpr unsigned kLeaveDrive = 1037;
constexpr unsigned kFormatDrive = 1038;

}  // namespace

ui::DialogTemplate DriveOptionsDialogTemplate() {
    ui::DialogTemplate t;
    t.id = 132;
    t.caption = "Shred Drive Options";
    t.size = {260, 190};
    t.style = ui::style::kPopup | ui::style::kCaption | ui::style::kSysMenu;
    ui::ControlTemplate afterGroup{
        ui::ControlKind::GroupBox, kAfterGroup, "&After shredding whole drive", {10, 80, 250, 150}};
    afterGroup.disabled = true;
    ui::ControlTemplate leave{
        ui::ControlKind::RadioButton, kLeaveDrive, "&Leave drive as it's.", {20, 98, 240, 114}};
    leave.disabled = true;
    leave.style = ui::style::kGroup;
    ui::ControlTemplate format{
        ui::ControlKind::RadioButton, kFormatDrive, "&Format drive.", {20, 120, 240, 136}};
    format.disabled = true;
    ui::ControlTemplate freeSpace{
        ui::ControlKind::RadioButton, kFreeSpaceOnly, "Shred &free space only.", {20, 24, 240, 40}};
    freeSpace.style = ui::style::kGroup;
    t.controls = {
        {ui::ControlKind::GroupBox, kChoiceGroup, "", {10, 8, 250, 72}},
        freeSpace,
        {ui::ControlKind::RadioButton, kWholeDrive, "Shred the whole &drive.", {20, 46, 240, 62}},
        afterGroup,
        leave,
        format,
        {ui::ControlKind::DefaultButton, ui::id::kOk, "OK", {60, 160, 125, 182}},
        {ui::ControlKind::Button, ui::id::kCancel, "Cancel", {135, 160, 200, 182}},
    };
    return t;
}

CDriveOptionsDlg::CDriveOptionsDlg(CShredderApp& app, ui::Window* parent)
    : ui::Dialog(DriveOptionsDialogTemplate(), parent), app_(app) {
    onCommand(kFreeSpaceOnly, [this] { OnFreeSpaceOnly(); });
    onCommand(kWholeDrive, [this] { OnWholeDrive(); });
    onCommand(kLeaveDrive, [this] { OnLeaveDrive(); });
    onCommand(kFormatDrive, [this] { OnFormatDrive(); });
}

bool CDriveOptionsDlg::onInitDialog() {
    ui::Dialog::onInitDialog();
    if (app_.m_pSkin != nullptr) {
        app_.m_pSkin->ApplySkin(handle());
    }
    checkButton(kFreeSpaceOnly, 1);
    m_bFreeSpaceOnly = 1;
    return true;
}

void CDriveOptionsDlg::OnFreeSpaceOnly() {
    m_bFreeSpaceOnly = 1;
    enableItem(kAfterGroup, false);
    enableItem(kLeaveDrive, false);
    enableItem(kFormatDrive, false);
}

void CDriveOptionsDlg::OnWholeDrive() {
    m_bFreeSpaceOnly = 0;
    m_bFormat = 1;
    checkButton(kFormatDrive, 1);
    checkButton(kLeaveDrive, 0);
    enableItem(kAfterGroup, true);
    enableItem(kFormatDrive, true);
    enableItem(kLeaveDrive, m_szFileSystem != "NTFS");
}

void CDriveOptionsDlg::OnLeaveDrive() {
    m_bFormat = 0;
}

void CDriveOptionsDlg::OnFormatDrive() {
    m_bFormat = 1;
}

}  // namespace wipewell
