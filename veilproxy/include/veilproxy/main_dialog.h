// The anonymous surfer's main dialog: start-up (single instance, autostart value, hub, block
// files, options, browsers, listener, tray icon, tabs and pages, language), its commands and
// tray menu, and the shutdown that takes the browsers back and saves the options.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "proxyengine/listener.h"
#include "platform/sync.h"
#include "veilproxy/language_combo.h"
#include "veilproxy/skin.h"
#include "veilproxy/surfer_context.h"
#include "veilproxy/tabs.h"
#include "veilproxy/trayicon.h"

namespace veilproxy {

// The autostart value: "HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\Windows\CurrentVersion\Run",
// value "QuorvaneAnonymousServer".
inline constexpr const char* kRunKey =
    "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";
inline constexpr const char* kAutostartValue = "QuorvaneAnonymousServer";
inline constexpr const char* kProductTitle = "Quorvane Anonymous Surfer";
// Posted from any thread when the session ends (a signal): the program ends without Exit.
inline constexpr ui::MessageId WM_END_SESSION_REQUEST = ui::msg::kApp + 0x101;
// Posted to itself at start-up when the browsers could not be pointed at the proxy: the user
// is told once the proxy serves.
inline constexpr ui::MessageId WM_BROWSERS_NOT_SET = ui::msg::kApp + 0x102;

class CVeilproxyDlg : public CDialogSkin1 {
  public:
    CVeilproxyDlg(CSurferContext& context, std::string executable);
    ~CVeilproxyDlg() override;

    int CurrentPage() const { return currentPage_; }
    CPageContainer& Pages() { return container_; }
    CButtonAnimate& Tabs() { return strip_; }
    CTrayIcon* TrayIcon() { return tray_.get(); }
    // Whether the start-up ran past the single-instance test, and whether the listener ran.
    bool Started() const { return started_; }
    bool ListenerFailed() const { return listenerFailed_; }
    // Called with the window at the start of the start-up.
    std::function<void(ui::WindowHandle)> onStarted;

  protected:
    bool onInitDialog() override;
    void onOK() override {}
    void onCancel() override {}
    bool preTranslateMessage(ui::Message& m) override;

  private:
    void ShowTrayMenu();
    void Exit();
    void Help();
    void Relocalise();
    void Shutdown();

    CSurferContext& context_;
    std::string executable_;
    CButtonAnimate strip_;
    CPageContainer container_;
    CLanguageCombo combo_;
    CSkinButton help_;
    std::unique_ptr<CTrayIcon> tray_;
    std::unique_ptr<proxyengine::ProxyListener> listener_;
    platform::sync::NamedMutex instance_;
    const ui::AcceleratorTable* accelerators_ = nullptr;
    int currentPage_ = 0;
    bool started_ = false;
    bool listenerFailed_ = false;
    bool shownOnce_ = false;
    bool shutDown_ = false;
};

// The application object: the module path and the run of the main dialog.
class CVeilproxyApp {
  public:
    // The executable's path in the system's syntax (the running program's when empty).
    explicit CVeilproxyApp(std::string modulePath = {});
    // Runs the program; returns its exit code (1 when the proxy could not listen).
    int InitInstance();
    // From any thread: the session ends; the program shuts down without Exit.
    void RequestEnd();

    CSurferContext& Context() { return context_; }
    const std::string& ModulePath() const { return modulePath_; }

  private:
    std::string modulePath_;
    CSurferContext context_;
    std::atomic<std::uint64_t> mainWindow_{0};
    std::atomic<bool> endRequested_{false};
};

// The folder of a program path: the text before its last "\" (else "/"); the path itself
// when it has neither.
std::string ProgramFolderOf(const std::string& modulePath);

}  // namespace veilproxy
