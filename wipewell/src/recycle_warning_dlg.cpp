#include "wipewell/recycle_warning_dlg.h"

#include "platform/skin.h"
#include "wipewell/shredder_app.h"

namespace wipewell {

namespace ui = platform::ui;

namespace {

constexpr unsigned kDontShowAgain = 1007;
constexpr unsigned kText = 1008;

}  // namespace

ui::DialogTemplate RecycleBinWarningDialogTemplate() {
    ui::DialogTemplate t;
    t.id = 129;
    t.caption = "Quorvane Grellon";
    t.size = {320, 170};
    t.style = ui::style::kPopup | ui::style::kCaption | ui::style::kSysMenu;
    t.controls = {
        {ui::ControlKind::Static, kText,
         "Your system's copy of SHELL32.DLL is version 4.70 or older. As a result, the \"Shred "
         "recycle bin\" command will be unavailable. You can remedy this situation by installing "
         "Internet Explorer 4.0 or later on your system.",
         {12, 12, 308, 100}},
        {ui::ControlKind::CheckBox, kDontShowAgain, "&Don't show me this again.", {12, 108, 308, 124}},
        {ui::ControlKind::DefaultButton, ui::id::kOk, "OK", {125, 136, 195, 160}},
    };
    return t;
}

CRecycleBinWarningDlg::CRecycleBinWarningDlg(CShredderApp& app, ui::Window* parent)
    : ui::Dialog(RecycleBinWarningDialogTemplate(), parent), app_(app) {}

bool CRecycleBinWarningDlg::onInitDialog() {
    ui::Dialog::onInitDialog();
    checkButton(kDontShowAgain, m_bDontShowAgain);
    if (app_.m_pSkin != nullptr) {
        app_.m_pSkin->ApplySkin(handle());
    }
    if (m_bConflictWarning != 0) {
        setItemText(kText,
                    app_.LangString("9062",
                                   "Warning: This function may conflict with other software that "
                                   "is designed to \"protect\" or \"preserve\" the contents of "
                                   "your Recycle Bin. If you have such software installed on your "
                                   "system, this function may not work properly and/or have "
                                   "undesireable side-effects."));
    } else {
        app_.SetLangControlText("11000", kText,
                               "Your system's copy of SHELL32.DLL is version 4.70 or older. As a "
                               "result, the Shred recycle bin command will be unavailable. You "
                               "can remedy this situation by installing Internet Explorer 4.0 or "
                               "later on your system.",
                               this);
    }
    setText(app_.m_szTitle);
    app_.SetLangControlText("11001", kDontShowAgain, "&Don't show me this again.", this);
    app_.SetLangControlText("11002", ui::id::kOk, "OK", this);
    return true;
}

void CRecycleBinWarningDlg::onOK() {
    m_bDontShowAgain = isButtonChecked(kDontShowAgain) == 1 ? 1 : 0;
    endDialog(ui::id::kOk);
}

void CRecycleBinWarningDlg::onCancel() {
    // Esc and the close box do nothing: only OK closes the warning.
}

}  // namespace wipewell
