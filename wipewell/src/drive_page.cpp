#include "wipewell/drive_page.h"

#include <algorithm>
#include <cstdio>

#include "wipewell/shredder_app.h"
#include "wipewell/scheduler_client.h"

namespace wipewell {

namespace ui = platform::ui;

namespace {

constexpr unsigned kSchedule = 1004;
constexpr unsigned kDriveList = 1005;
constexpr unsigned kFreeSpaceOnly = 1006;
constexpr unsigned kWholeDrive = 1007;
constexpr unsigned kShredNow = 1035;
constexpr unsigned kAfterGroup = 1036;
constexpr unsigned kLeaveDrive = 1037;
constexpr unsigned kFormatDrive = 1038;
constexpr unsigned kChooseGroup = 1041;

std::string Gigabytes(float value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.2f GB", static_cast<double>(value));
    return text;
}

}  // namespace

std::string DriveOfDisplayName(const std::string& displayName) {
    std::string drive = displayName;
    if (const std::size_t open = drive.find('('); open != std::string::npos) {
        drive = drive.substr(open + 1);
    }
    std::erase(drive, ')');
    return drive;
}

ui::DialogTemplate DrivePageTemplate() {
    using ui::ControlKind;
    using ui::ControlTemplate;
    ui::DialogTemplate t;
    t.id = 107;
    t.caption = "Shred Drive";
    t.size = {420, 300};
    t.style = ui::style::kChild;
    t.controls = {
        ControlTemplate(ControlKind::GroupBox, kChooseGroup, "&Choose Drive", {8, 6, 412, 160}),
        ControlTemplate(ControlKind::ListView, kDriveList, "", {18, 26, 402, 150})
            .withStyle(ui::lvs::kReport | ui::lvs::kSingleSelection | ui::lvs::kShowSelectionAlways),
        ControlTemplate(ControlKind::RadioButton, kFreeSpaceOnly, "Shred &free space only.",
                        {18, 170, 250, 188})
            .withStyle(ui::style::kGroup),
        ControlTemplate(ControlKind::RadioButton, kWholeDrive, "Shred the whole &drive.",
                        {18, 192, 250, 210}),
        ControlTemplate(ControlKind::GroupBox, kAfterGroup, "&After shredding whole drive",
                        {8, 214, 250, 290})
            .hide(),
        ControlTemplate(ControlKind::RadioButton, kLeaveDrive, "&Leave drive as it's.",
                        {18, 234, 240, 252})
            .withStyle(ui::style::kGroup)
            .hide(),
        ControlTemplate(ControlKind::RadioButton, kFormatDrive, "&Format drive.",
                        {18, 258, 240, 276})
            .hide(),
        ControlTemplate(ControlKind::Button, kShredNow, "Shred &Now", {310, 234, 402, 258}),
        ControlTemplate(ControlKind::Button, kSchedule, "&Schedule", {310, 266, 402, 290}),
    };
    return t;
}

CMyPropertyPage4::CMyPropertyPage4(CShredderApp& app)
    : ui::PropertyPage(DrivePageTemplate()), app_(app) {
    bindControl(kDriveList, m_DriveList);
    onCommand(kFreeSpaceOnly, [this] { OnFreeSpaceOnly(); });
    onCommand(kWholeDrive, [this] { OnWholeDrive(); });
    onCommand(kLeaveDrive, [this] { m_bFormatAfter = 0; });
    onCommand(kFormatDrive, [this] { m_bFormatAfter = 1; });
    onCommand(kShredNow, [this] { OnShredNow(); });
    onCommand(kSchedule, [this] { OnSchedule(); });
    onNotify(ui::lvn::kItemChanged, kDriveList, [this](ui::NotifyHeader& h, ui::LResult&) {
        const auto& n = static_cast<const ui::ListViewNotify&>(h);
        const unsigned mask = ui::lvis::kSelected | ui::lvis::kFocused;
        if ((n.newState & mask) != 0 && (n.oldState & ui::lvis::kSelected) == 0 &&
            n.newState != n.oldState) {
            OnSelectionChanged(n.item);
        }
    });
}

bool CMyPropertyPage4::onInitDialog() {
    ui::PropertyPage::onInitDialog();
    app_.ApplySkinTo(*this);
    m_DriveList.setExtendedStyle(0, ui::lvsx::kFullRowSelect);
    const std::pair<const char*, const char*> headings[] = {
        {"9309", "Label"}, {"9310", "File System"}, {"9311", "Free Space"}, {"9312", "Total Space"}};
    int column = 0;
    for (const auto& [key, text] : headings) {
        const std::string heading = app_.LangString(key, text);
        m_DriveList.insertColumn(column++, {heading, m_DriveList.stringWidth(heading), 0});
    }
    checkButton(kFreeSpaceOnly, 1);
    m_nDriveMode = 0;
    FillDriveList();
    return true;
}

void CMyPropertyPage4::FillDriveList() {
    const CShredderApp& app = app_;
    std::vector<int> widths;
    for (int c = 0; c < m_DriveList.columnCount(); ++c) {
        widths.push_back(m_DriveList.stringWidth(m_DriveList.column(c).text));
    }
    for (const FixedDriveRecord& drive : app.m_DriveList) {
        const int row = m_DriveList.insertItem(m_DriveList.itemCount(), drive.DisplayName);
        const std::string texts[] = {drive.DisplayName, drive.FileSystem,
                                     Gigabytes(drive.AvailableGB), Gigabytes(drive.TotalGB)};
        for (int c = 0; c < 4; ++c) {
            if (c > 0) {
                m_DriveList.setItemText(row, c, texts[c]);
            }
            widths[static_cast<std::size_t>(c)] =
                std::max(widths[static_cast<std::size_t>(c)], m_DriveList.stringWidth(texts[c]));
        }
    }
    for (int c = 0; c < m_DriveList.columnCount(); ++c) {
        m_DriveList.setColumnWidth(c, widths[static_cast<std::size_t>(c)] + 15);
    }
}

bool CMyPropertyPage4::onSetActive() {
    const CShredderApp& app = app_;
    app.SetLangControlText("9301", kChooseGroup, "&Choose Drive", this);
    app.SetLangControlText("9302", kShredNow, "Shred &Now", this);
    app.SetLangControlText("9303", kSchedule, "&Schedule", this);
    app.SetLangControlText("9305", kWholeDrive, "Shred the whole &drive.", this);
    app.SetLangControlText("9306", kAfterGroup, "&After shredding whole drive", this);
    app.SetLangControlText("9307", kLeaveDrive, "&Leave drive as it's.", this);
    app.SetLangControlText("9308", kFormatDrive, "&Format drive.", this);
    if (app.m_bSchedulerMissing) {
        enableItem(kSchedule, false);
    }
    return ui::PropertyPage::onSetActive();
}

void CMyPropertyPage4::onDetach() {
    // The sheet closes: the job's windows go with it.
    app_.CloseProgressDialog();
}

void CMyPropertyPage4::OnFreeSpaceOnly() {
    m_nDriveMode = 0;
    enableItem(kSchedule, !app_.m_bSchedulerMissing);
    for (unsigned id : {kAfterGroup, kLeaveDrive, kFormatDrive}) {
        showItem(id, false);
    }
}

void CMyPropertyPage4::OnWholeDrive() {
    m_nDriveMode = 1;
    enableItem(kSchedule, false);
    for (unsigned id : {kAfterGroup, kLeaveDrive, kFormatDrive}) {
        showItem(id, true);
    }
    checkButton(kFormatDrive, 1);
    checkButton(kLeaveDrive, 0);
    m_bFormatAfter = 1;
    const int row = m_DriveList.selectedItem();
    if (row >= 0 && m_DriveList.itemText(row, 1) == "NTFS") {
        enableItem(kLeaveDrive, false);
    }
}

void CMyPropertyPage4::OnSelectionChanged(int row) {
    if (m_DriveList.itemText(row, 1) != "NTFS") {
        enableItem(kLeaveDrive, true);
    } else if (item(kLeaveDrive)->isShown()) {
        enableItem(kLeaveDrive, false);
        checkButton(kLeaveDrive, 0);
        checkButton(kFormatDrive, 1);
        m_bFormatAfter = 1;
    }
}

int CMyPropertyPage4::SelectedDriveOrWarn() {
    const int row = m_DriveList.selectedItem();
    if (row < 0) {
        app_.ShowMessageBox(
            app_.LangString("9075", "There's no selected drive, Please select a drive first."),
            box::kIconWarning, this);
    }
    return row;
}

void CMyPropertyPage4::OnShredNow() {
    CShredderApp::JobScope job(app_);
    if (!job) {
        return;
    }
    app_.m_bCancel = false;
    const int row = SelectedDriveOrWarn();
    if (row < 0) {
        return;
    }
    app_.m_strDriveDisplayName = m_DriveList.itemText(row, 0);
    const std::string drive = DriveOfDisplayName(app_.m_strDriveDisplayName);
    if (m_nDriveMode == 1) {
        app_.ShredWholeDrive(drive, m_DriveList.itemText(row, 1), m_bFormatAfter != 0);
    } else {
        app_.ShredFreeSpace(drive + "\\");
    }
}

void CMyPropertyPage4::OnSchedule() {
    const int row = SelectedDriveOrWarn();
    if (row < 0) {
        return;
    }
    const std::string name = app_.CreateShredTask(this);
    if (name.empty()) {
        return;
    }
    const std::string root = DriveOfDisplayName(m_DriveList.itemText(row, 0)) + "\\";
    app_.FinishShredTask(
        name, DriveTaskCommandLine(name, app_.ChosenMethod(), m_nDriveMode, root), this);
}

}  // namespace wipewell
