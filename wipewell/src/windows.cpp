// The application object's windows: message boxes, control captions, the program window and
// the dialogs the engine opens.
#include "platform/skin.h"
#include "platform/ui/host.h"
#include "platform/ui/message_box.h"
#include "platform/ui/window.h"
#include "wipewell/drive_options_dlg.h"
#include "wipewell/main_sheet.h"
#include "wipewell/recycle_warning_dlg.h"
#include "wipewell/shredder_app.h"
#include "wipewell/texts.h"

namespace wipewell {

namespace ui = platform::ui;

// An empty caption means the program title. Callers that run before InitInstance has set m_szTitle
// must pass their own.
int CShredderApp::ShowMessageBox(const std::string& text, unsigned style, ui::Window* owner,
                                 std::string_view caption) {
    return ui::messageBox(owner, text, caption.empty() ? std::string_view(m_szTitle) : caption,
                          style);
}

// A null dialog or an identifier the dialog lacks is skipped silently, so a wrong number shows up
// only as a caption left in its template text.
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

void CShredderApp::ApplySkinTo(ui::Window& window) const {
    if (m_pSkin != nullptr) {
        m_pSkin->ApplySkin(window.handle());
    }
}

// The owner may be null, in which case the request carries an empty handle. The path is built on
// m_szAppPath, so that must be set first.
void CShredderApp::OpenHelpFile(ui::Window* owner) const {
    ui::ShellRequest request;
    request.owner = owner != nullptr ? owner->handle() : ui::WindowHandle{};
    request.verb = "open";
    request.file = m_szAppPath + "\\HLP\\wipewell.chm";
    request.show = ui::showmode::kMaximized;
    ui::host().shellExecute(request);
}

// The tray icon of the main sheet blinks while a job runs.
void CShredderApp::StartBusyAnimation() {
    // The object can outlive its window, so both the pointer and the window are tested; with no
    // sheet the call does nothing.
    if (m_pSheet != nullptr && m_pSheet->exists()) {
        m_pSheet->StartBlinking();
    }
}

void CShredderApp::StopBusyAnimation() {
    if (m_pSheet != nullptr && m_pSheet->exists()) {
        m_pSheet->StopBlinking();
    }
}

// The two flags are written only after OK. On false the caller's values are unchanged and must not
// be taken as answers.
bool CShredderApp::AskDriveOptions(const std::string& fileSystem, bool& freeSpaceOnly,
                                   bool& format) {
    CDriveOptionsDlg dialog(*this, m_pMainSheet);
    dialog.m_szFileSystem = fileSystem.substr(0, 260);
    if (dialog.runModal() != ui::id::kOk) {
        return false;
    }
    freeSpaceOnly = dialog.m_bFreeSpaceOnly != 0;
    format = dialog.m_bFormat != 0;
    return true;
}

// Blocks until the window closes. The sheet object stays alive afterwards, until ExitInstance
// calls DestroyMainWindow.
void CShredderApp::RunMainWindow() {
    m_pSheet = std::make_unique<CMyPropertySheet>(*this);
    m_pSheet->runModal();
}

// Gives a command-line job a sheet that is created but not shown. On failure m_pSheet is null
// again, which the animation methods and DestroyMainWindow allow for; InitInstance runs the job
// either way.
bool CShredderApp::CreateHiddenMainWindow() {
    m_pSheet = std::make_unique<CMyPropertySheet>(*this);
    if (!m_pSheet->createModeless(nullptr, false)) {
        m_pSheet.reset();
        return false;
    }
    m_pMainSheet = m_pSheet.get();
    return true;
}

// Works with or without a sheet, so the exit routine can call it after a start-up that failed
// early. The tray icon is removed while its window still exists, and m_pMainSheet, which only
// borrows the sheet, is cleared so that it can't dangle.
void CShredderApp::DestroyMainWindow() {
    if (m_pSheet != nullptr) {
        m_pSheet->RemoveTrayIcon();
        m_pSheet.reset();
    }
    m_pMainSheet = nullptr;
}

bool CShredderApp::RenewInstanceMutex() {
    // This process's own handle must go first, or the new mutex of the same name would be reported
    // as already existing.
    m_hInstanceMutex.close();
    // The name is a translated text, so it follows the chosen language; a changed language calls
    // for a renewed mutex.
    const std::string name = LangString("9606", "Quorvane Grellon");
    bool existed = false;
    std::error_code error;
    m_hInstanceMutex = platform::sync::NamedMutex::create(name, true, &existed, error);
    // A mutex that could not be created counts the same as one that already exists: both end in
    // the message and false.
    if (!existed && m_hInstanceMutex) {
        return true;
    }
    m_hInstanceMutex.close();
    // The name is passed as the caption because m_szTitle is not yet set when start-up gets here.
    ShowMessageBox(LangString("9065",
                              "There's an instance running of the program so you can't run "
                              "another instance."),
                   box::kIconInformation, nullptr, name);
    // Finding another instance is not an error: Run returns this 0 directly.
    m_nExitCode = 0;
    return false;
}

bool CShredderApp::ShowShellLibraryNotice() {
    CRecycleBinWarningDlg notice(*this, nullptr);
    notice.m_bConflictWarning = 0;
    return notice.runModal() == ui::id::kOk && notice.m_bDontShowAgain != 0;
}

}  // namespace wipewell
