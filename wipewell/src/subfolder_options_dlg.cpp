/*
 * Asks whether the contents of subfolders are shredded and whether the subfolders are removed
 * afterwards, each as Never, Prompt or Always. The template supplies the layout with English
 * captions, and onInitDialog replaces those with the chosen language. The two answers travel
 * between the radio buttons and m_nFolder and m_nRemove through exchangeData. The second question
 * depends on the first: a click in the first row runs UpdateRemoveGroup, which disables the second
 * row while the first says Never.
 */
#include "wipewell/subfolder_options_dlg.h"

#include "wipewell/shredder_app.h"

namespace wipewell {

namespace ui = platform::ui;

namespace {

constexpr unsigned kFolderGroup = 1043;
// The identifiers of each row must stay consecutive, 1002 to 1004 and 1005 to 1007. The loops
// below count through them, and the data exchange names only the first of each row.
constexpr unsigned kFolderNever = 1002;
constexpr unsigned kFolderAlways = 1004;
constexpr unsigned kRemoveGroup = 1029;
constexpr unsigned kRemoveNever = 1005;

}  // namespace

ui::DialogTemplate SubFolderOptionsDialogTemplate() {
    using ui::ControlKind;
    using ui::ControlTemplate;
    ui::DialogTemplate t;
    t.id = 139;
    t.caption = "SubFolder Options";
    t.size = {300, 200};
    t.style = ui::style::kPopup | ui::style::kCaption | ui::style::kSysMenu | ui::style::kModalFrame;
    // The group style on the first button of each row starts a new radio group, so the order of
    // this list matters: without the second mark, both rows would act as one set of choices.
    t.controls = {
        ControlTemplate(ControlKind::GroupBox, kFolderGroup, "&Shred contents of subfolders",
                        {10, 8, 290, 70}),
        ControlTemplate(ControlKind::RadioButton, 1002, "Never", {20, 28, 100, 46})
            .withStyle(ui::style::kGroup | ui::style::kTabStop),
        ControlTemplate(ControlKind::RadioButton, 1003, "Prompt", {105, 28, 190, 46}),
        ControlTemplate(ControlKind::RadioButton, 1004, "Always", {195, 28, 280, 46}),
        ControlTemplate(ControlKind::GroupBox, kRemoveGroup, "&Remove subfolders after shredding",
                        {10, 80, 290, 142}),
        ControlTemplate(ControlKind::RadioButton, 1005, "Never", {20, 100, 100, 118})
            .withStyle(ui::style::kGroup | ui::style::kTabStop),
        ControlTemplate(ControlKind::RadioButton, 1006, "Prompt", {105, 100, 190, 118}),
        ControlTemplate(ControlKind::RadioButton, 1007, "Always", {195, 100, 280, 118}),
        ControlTemplate(ControlKind::DefaultButton, ui::id::kOk, "OK", {50, 160, 120, 184}),
        ControlTemplate(ControlKind::Button, ui::id::kCancel, "Cancel", {125, 160, 195, 184}),
        ControlTemplate(ControlKind::Button, ui::id::kHelp, "Help", {200, 160, 270, 184}),
    };
    return t;
}

CSubFolderOptionsDlg::CSubFolderOptionsDlg(CShredderApp& app, ui::Window* parent)
    : ui::Dialog(SubFolderOptionsDialogTemplate(), parent), app_(app) {
    // Only the first row is watched, since the second never changes what is enabled.
    for (unsigned id = kFolderNever; id <= kFolderAlways; ++id) {
        onCommand(id, [this] { UpdateRemoveGroup(); });
    }
    onCommand(ui::id::kHelp, [this] { OpenHelp(); });
    // The help message and the Help button open the same file; returning 1 reports the message as
    // handled.
    on(ui::msg::kHelp, [this](ui::WParam, ui::LParam) -> ui::LResult {
        OpenHelp();
        return 1;
    });
}

// Each value is a position in its row, so 0 is Never. UpdateRemoveGroup relies on that.
void CSubFolderOptionsDlg::exchangeData(ui::DataExchange& dx) {
    dx.radio(kFolderNever, m_nFolder);
    dx.radio(kRemoveNever, m_nRemove);
}

// The base call comes first because the steps after it work on the dialog's controls.
// UpdateRemoveGroup comes last, so the second row opens in the state that matches the stored
// choice.
bool CSubFolderOptionsDlg::onInitDialog() {
    ui::Dialog::onInitDialog();
    const CShredderApp& app = app_;
    app.ApplySkinTo(*this);
    setText(app.LangString("9208", "SubFolder Options"));
    app.SetLangControlText("9700", kFolderGroup, "&Shred contents of subfolders", this);
    app.SetLangControlText("9704", kRemoveGroup, "&Remove subfolders after shredding", this);
    const char* choices[] = {"Never", "Prompt", "Always"};
    for (unsigned i = 0; i < 3; ++i) {
        // Both rows share their captions: for i = 1, key 9702 labels buttons 1003 and 1006 with
        // "Prompt".
        const std::string key = std::to_string(9701 + i);
        app.SetLangControlText(key, kFolderNever + i, choices[i], this);
        app.SetLangControlText(key, kRemoveNever + i, choices[i], this);
    }
    app.SetLangControlText("9705", ui::id::kCancel, "Cancel", this);
    app.SetLangControlText("9706", ui::id::kOk, "OK", this);
    app.SetLangControlText("9609", ui::id::kHelp, "Help", this);
    UpdateRemoveGroup();
    return true;
}

void CSubFolderOptionsDlg::UpdateRemoveGroup() {
    // Brings the clicked choice into m_nFolder first; without it the test below would see the
    // value from before the click.
    updateData(true);
    const bool on = m_nFolder != 0;
    enableItem(kRemoveGroup, on);
    // Disabling leaves the removal choice as it is, so it is still there when the row is enabled
    // again.
    for (unsigned id = kRemoveNever; id < kRemoveNever + 3; ++id) {
        enableItem(id, on);
    }
}

void CSubFolderOptionsDlg::OpenHelp() {
    app_.OpenHelpFile(this);
}

}  // namespace wipewell
