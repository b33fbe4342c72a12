// The application object's windows: message boxes, control captions, the program window and
// the dialogs the engine opens.
#include "platform/ui.h"
#include "platform/ui_host.h"
#include "wipewell/drive_options_dlg.h"
#include "wipewell/recycle_warning_dlg.h"
#include "wipewell/shredder_app.h"
#include "wipewell/texts.h"

namespace wipewell {

namespace ui = platform::ui;

int CShredderApp::ShowMessageBox(const std::string& text, unsigned style, ui::Window* owner,
                                 std::string_view caption) {
    return ui::messageBox(owner, text, caption.empty() ? std::string_view(m_szTitle) : caption,
                          style);
}

void CShredderApp::SetLangControlText(std::string_view key, unsigned controlId,
                                      std::string_view defaultText, ui::Window* dialog) const {
    if (dialog == nullptr) {
        return;
    }
    ui::Window* control = dialog->item(controlId);
    if (control == nullptr) {
        return;
    }
    control->setText(ReadLanguageText(
        LanguageFilePath(GetProfileString("AppPath", ""), m_strLanguage), key, defaultText, 100));
}

// The tray icon blinks while a job runs; it belongs to the main sheet.
void CShredderApp::StartBusyAnimation() {}
void CShredderApp::StopBusyAnimation() {}

bool CShredderApp::AskDriveOptions(const std::string& fileSystem, bool& freeSpaceOnly,
                                   bool& format) {
    CDriveOptionsDlg dialog(m_pMainSheet);
    dialog.m_szFileSystem = fileSystem.substr(0, 260);
    if (dialog.runModal() != ui::id::Ok) {
        return false;
    }
    freeSpaceOnly = dialog.m_bFreeSpaceOnly != 0;
    format = dialog.m_bFormat != 0;
    return true;
}

void CShredderApp::RunMainWindow() {
    // The interactive property sheet runs here once the program has one.
}

bool CShredderApp::CreateHiddenMainWindow() {
    auto window = std::make_unique<ui::Window>();
    ui::CreateParams params;
    params.className = "#32770";
    params.text = m_szTitle;
    params.style = ui::style::Popup | ui::style::Caption | ui::style::SysMenu;
    if (!window->create(params)) {
        return false;
    }
    m_pHiddenWindow = std::move(window);
    m_pMainSheet = m_pHiddenWindow.get();
    return true;
}

void CShredderApp::DestroyMainWindow() {
    m_pMainSheet = nullptr;
    if (m_pHiddenWindow) {
        m_pHiddenWindow->destroy();
        m_pHiddenWindow.reset();
    }
}

bool CShredderApp::CheckSchedulerLibrary() {
    // The scheduler client is not part of this version: its features stay off.
    m_bSchedulerMissing = true;
    return false;
}

bool CShredderApp::ShowShellLibraryNotice() {
    CRecycleBinWarningDlg notice(nullptr);
    notice.m_bConflictWarning = 0;
    return notice.runModal() == ui::id::Ok && notice.m_bDontShowAgain != 0;
}

}  // namespace wipewell
