// The popup blocker's application object: its settings (registry key and QVINI.ini), its
// language texts, its browser proxy state, its page script and the blocking proxy it runs,
// and its start-up and exit.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "adsentry/browser_state.h"
#include "adsentry/product.h"
#include "adsentry/settings.h"
#include "platform/sync.h"
#include "platform/ui.h"

namespace proxyengine {
class ProxyEngine;
class ProxyListener;
}  // namespace proxyengine

namespace platform::bus {
class Endpoint;
}
namespace platform::skin {
class SkinControl;
}

namespace adsentry {

class CHiddenWindow;
class CMainPage;
class CPopupCounterWnd;
class CTrayNoticeDlg;

// Receives diagnostic texts (failed writes, a listener that could not start).
using TraceHandler = std::function<void(const std::string& text)>;

// Runs the proxy settings wizard modally over `owner`, in set mode or in reset mode.
using ProxyWizard = std::function<void(platform::ui::Window* owner, bool setMode)>;

// Control identifier that stands for a dialog's own title in LocalizeControls.
inline constexpr unsigned kDialogTitleId = 8006;

// The listener's port when QVINI.ini names none: the port the browsers are pointed at.
inline constexpr int kDefaultPopupPort = 8100;

class CAdsentryApp {
  public:
    // `moduleFile` is the program file in the system's syntax
    // ("C:\Program Files\Quorvane\Popup Killer\adsentry.exe"); empty: the running program's.
    explicit CAdsentryApp(std::string moduleFile = {});
    virtual ~CAdsentryApp();
    CAdsentryApp(const CAdsentryApp&) = delete;
    CAdsentryApp& operator=(const CAdsentryApp&) = delete;

    // --- start-up and exit ---------------------------------------------------------------
    // Runs the program: start-up, then the main sheet until the program ends. Returns false,
    // as the program ends when it returns.
    bool InitInstance();
    // Releases the skin objects; the exit code of the process: 0, or 1 when start-up failed
    // or the last save of the settings did not succeed.
    int ExitInstance();
    // Ends the program as the browser helper does, without the exit question and with the
    // settings saved. Any thread may call it.
    void RequestExit();
    // The hidden window received WM_BROWSERS_CLOSED (or an exit was requested).
    void OnBrowsersClosed();
    // The single-instance guard is held.
    bool OwnsInstanceGuard() const { return m_instanceMutex.valid(); }
    // Ends the modal windows that run above the main sheet (or in its place).
    void EndModalWindows();
    // The last save of the settings on the way out: its outcome makes the exit code.
    void NoteFinalSave(bool saved) { m_exitCode = saved ? 0 : 1; }

    // --- settings (registry key and QVINI.ini) -------------------------------------------
    // Reads the registry values; on a missing key or required value shows message 6001 and
    // returns -1, else 0.
    int LoadRegistrySettings();
    // Writes the registry values and the autostart value; false when a write failed.
    bool SaveRegistrySettings();
    // Writes the popup count (and the date it was cleared) alone; false when a write failed.
    bool SavePopupCount();
    // Reads QVINI.ini into m_settings and hands the engine its part.
    void LoadIniSettings();
    // Writes QVINI.ini key by key; false when a write failed (reported through the trace).
    bool SaveIniSettings();
    // Reads QVINI.ini again, then rebuilds the page script.
    void ReloadIniSettings();
    // Apply: registry values, then QVINI.ini, then the page script; false when a write
    // failed.
    bool ApplySettings();
    // The full path of a file of that name beside the program file.
    std::string GetModuleDirFile(std::string_view name) const;
    // The program file's name ("adsentry.exe"), the caption of the start-up messages.
    std::string ProgramFileName() const;

    // --- language texts ------------------------------------------------------------------
    // <Path>\Language\<Language>.ini, formed anew from the current values; empty while
    // they are unknown or `Language` is not a plain file name.
    std::string LanguageFile() const;
    // The base names of the language files in <Path>\Language, in the order found.
    std::vector<std::string> AvailableLanguages() const;
    // The text of a key (up to 249 characters), "#" turned into a line break.
    std::string GetLangString(std::string_view key, std::string_view defaultText) const;
    // Sets control i to key firstKey + i (up to 999 characters, as it stands), with
    // defaults[i] as its default; control kDialogTitleId is the dialog's title, and 0 stands
    // for a key that names no control.
    void LocalizeControls(platform::ui::Window& dialog, std::span<const std::string> defaults,
                          int firstKey, std::span<const unsigned> controlIds) const;
    // The same with each control's current text (the title's for kDialogTitleId) as default.
    void LocalizeControls(platform::ui::Window& dialog, int firstKey,
                          std::span<const unsigned> controlIds) const;
    // Sets one control to a key's text (up to 499 characters), "#" turned into a line
    // break.
    void SetControlLangText(std::string_view key, unsigned controlId, std::string_view defaultText,
                            platform::ui::Window& dialog) const;
    // The program's name for the single-instance guard and the hidden window: key 9999.
    std::string InstanceName() const;

    // --- the machine: hosts file, zones, browsers ---------------------------------------
    // Copies the hosts file to mHosts in Path. False when the hosts file cannot be located:
    // message 19017 was shown and the program must end. `problem` receives the reason of a
    // failed copy (then the result is true).
    bool BackupHostsFile(std::string& problem);
    // Replaces the hosts file by hostse (banner blocking on) or hostsd (off) from Path,
    // keeping its attributes. NoHostsFile: the hosts file cannot be located, message 19017 was
    // shown and the program must end. Failed: the copy failed (a full disk, a file that cannot
    // be replaced); the user was told (message 19019, owned by `owner`) and the hosts file is
    // as it was, so banner blocking has not changed.
    enum class HostsSwap { Done, Failed, NoHostsFile };
    HostsSwap SwapHostsForBannerBlocking(bool blockingOn, platform::ui::Window* owner = nullptr);
    // Refreshes the browser proxy state (registry flags, installed browsers, Internet
    // Explorer's connections, Netscape/Mozilla profiles, Opera's files); switches catching off
    // when no browser points at the blocker.
    void LoadProxyState();
    // Asks, once per run of the start-up, about the browsers that are present and do not
    // point at the blocker.
    void AskAboutUnconfiguredBrowsers();
    // The proxy settings wizard (null until one is set: then the pages find nothing changed).
    void SetProxyWizard(ProxyWizard wizard) { m_proxyWizard = std::move(wizard); }
    void RunProxyWizard(platform::ui::Window* owner, bool setMode);

    // --- catching, sounds and windows ----------------------------------------------------
    bool CatchingEnabled() const { return m_settings.proxy.CatchingEnabled != 0; }
    // Switches popup catching and hands the engine the new switch.
    void SetCatchingEnabled(bool on);
    // Plays a sound file asynchronously, cutting off one that plays.
    void PlaySoundFile(const std::string& file);
    CMainPage* MainSheet() const { return m_mainSheet; }
    CPopupCounterWnd* CounterWindow() const { return m_counterWnd.get(); }
    // The skin objects of the dialogs (Title.skn) and of the counter window (popup.skn):
    // the skin controls they were taken from, while those exist.
    platform::skin::SkinControl* DialogSkin() const;
    void SetDialogSkin(platform::skin::SkinControl* control);
    platform::skin::SkinControl* CounterSkin() const;
    void SetCounterSkin(platform::skin::SkinControl* control);

    // --- page script and proxy -----------------------------------------------------------
    // Reads QVBlk.js and fills in its sound statement; the engine then uses the new script.
    void BuildPopupGuardScript();
    const std::string& PopupGuardScript() const { return m_popupGuardScript; }
    // Starts the blocking proxy on 127.0.0.1 at PopupPort; 1 on success, else 0 (the reason
    // went to the trace).
    int StartProxyListener();
    // The port the proxy listens on (0 while it does not).
    int ListeningPort() const;
    // Hands the engine and its body filter the current m_settings.proxy; after every change
    // of them.
    void PublishEngineSettings();
    proxyengine::ProxyEngine& Engine() { return *m_engine; }

    // --- output --------------------------------------------------------------------------
    // A message box through the window model's host, owned by `owner` (none: no owner).
    int ShowMessage(const std::string& text, const std::string& caption, unsigned style,
                    platform::ui::Window* owner = nullptr);
    void Trace(const std::string& text);
    void SetTraceHandler(TraceHandler handler) { m_traceHandler = std::move(handler); }

    // --- state ---------------------------------------------------------------------------
    std::uint32_t m_closeToTray = 0;
    bool m_wizardRequested = false;
    std::string m_wizardMessage = "A";
    bool m_firstRun = false;
    bool m_showAtStart = false;
    std::string m_userWavPath;
    bool m_languageChanged = false;
    bool m_counterCleared = false;
    std::string m_language;
    std::string m_path;
    std::string m_installationDate;
    std::string m_blockedPopups;
    // The message-box title held for the whole run (key 99990 at start-up).
    std::string m_messageBoxTitle;
    BrowserProxyState m_proxyState;
    IniSettings m_settings;
    // QVBlk.js beside the program file.
    std::string m_scriptFile;

  private:
    void ReadStartupFlags();
    bool MakeFirstRunBackups();
    bool CreateHiddenWindow(const std::string& title);
    void AddHostsAliasOrTellHow();
    void RunMainSheet();

    std::string m_moduleFile;
    platform::sync::NamedMutex m_instanceMutex;
    std::string m_popupGuardScript;
    // The last text read from the script file, rebuilt from when the file cannot be read.
    std::string m_scriptSource;
    std::shared_ptr<proxyengine::ProxyEngine> m_engine;
    // Closed by its destructor when the program ends.
    std::unique_ptr<proxyengine::ProxyListener> m_listener;
    std::unique_ptr<CHiddenWindow> m_hiddenWindow;
    std::unique_ptr<platform::bus::Endpoint> m_endpoint;
    std::unique_ptr<CPopupCounterWnd> m_counterWnd;
    std::unique_ptr<CTrayNoticeDlg> m_trayNotice;
    CMainPage* m_mainSheet = nullptr;
    platform::ui::WindowHandle m_dialogSkin{};
    platform::ui::WindowHandle m_counterSkin{};
    ProxyWizard m_proxyWizard;
    // Set by an exit request that came before the main sheet ran.
    std::atomic<bool> m_exitRequested{false};
    std::atomic<std::uint64_t> m_hiddenHandle{0};
    TraceHandler m_traceHandler;
    int m_exitCode = 0;
};

}  // namespace adsentry
