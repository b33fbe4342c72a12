// The popup blocker's application object: its settings (registry key and QVINI.ini), its
// language texts, its page script, the blocking proxy it runs, and its start-up and exit.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "adsentry/browser_state.h"
#include "adsentry/product.h"
#include "adsentry/settings.h"
#include "platform/sync.h"

namespace proxyengine {
class ProxyEngine;
class ProxyListener;
}  // namespace proxyengine

namespace adsentry {

// Message-box styles and answers, numbered as the system numbers them.
inline constexpr unsigned kMbOk = 0x00;
inline constexpr unsigned kMbYesNo = 0x04;
inline constexpr unsigned kMbIconQuestion = 0x20;
inline constexpr unsigned kMbIconExclamation = 0x30;
inline constexpr unsigned kMbIconInformation = 0x40;
inline constexpr int kIdOk = 1;
inline constexpr int kIdYes = 6;
inline constexpr int kIdNo = 7;

// Shows a message box: text, caption and style; returns the button chosen.
using MessageHandler =
    std::function<int(const std::string& text, const std::string& caption, unsigned style)>;
// Receives diagnostic texts (failed writes, a listener that could not start).
using TraceHandler = std::function<void(const std::string& text)>;

// A dialog whose captions the language lookups set: its controls by identifier, and its
// own title.
class CLocalizableDialog {
  public:
    virtual ~CLocalizableDialog() = default;
    virtual void SetControlText(int controlId, const std::string& text) = 0;
    virtual void SetTitle(const std::string& text) = 0;
};

// Control identifier that stands for a dialog's own title in LocalizeControls.
inline constexpr int kDialogTitleId = 8006;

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
    // Runs the program: start-up, then the main loop until an exit is requested. Returns
    // false, as the program ends when it returns.
    bool InitInstance();
    // The exit code of the process: 0, or 1 when start-up failed or the settings could not
    // be saved.
    int ExitInstance();
    // Ends the main loop (from any thread); the settings are saved on the way out.
    void RequestExit();

    // --- settings (registry key and QVINI.ini) -------------------------------------------
    // Reads the registry values; on a missing key or required value shows message 6001 and
    // returns -1, else 0.
    int LoadRegistrySettings();
    // Writes the registry values and the autostart value; false when a write failed.
    bool SaveRegistrySettings();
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
    // The text of a key (up to 249 characters), "#" turned into a line break.
    std::string GetLangString(std::string_view key, std::string_view defaultText) const;
    // Sets control i to key firstKey + i (up to 999 characters, as it stands), with
    // defaults[i] as its default; control kDialogTitleId is the dialog's title.
    void LocalizeControls(CLocalizableDialog& dialog, std::span<const std::string> defaults,
                          int firstKey, std::span<const int> controlIds) const;
    // Sets one control to a key's text (up to 499 characters), "#" turned into a line
    // break.
    void SetControlLangText(std::string_view key, int controlId, std::string_view defaultText,
                            CLocalizableDialog& dialog) const;

    // --- page script and proxy -----------------------------------------------------------
    // Reads QVBlk.js and fills in its sound statement; the engine then uses the new script.
    void BuildPopupGuardScript();
    const std::string& PopupGuardScript() const { return m_popupGuardScript; }
    // Starts the blocking proxy on 127.0.0.1 at PopupPort; 1 on success, else 0 (the reason
    // went to the trace).
    int StartProxyListener();
    // The port the proxy listens on (0 while it does not).
    int ListeningPort() const;
    // Hands the engine the current m_settings.proxy; after every change of them.
    void PublishEngineSettings();
    proxyengine::ProxyEngine& Engine() { return *m_engine; }

    // --- output --------------------------------------------------------------------------
    int ShowMessage(const std::string& text, const std::string& caption, unsigned style);
    void Trace(const std::string& text);
    void SetMessageHandler(MessageHandler handler) { m_messageHandler = std::move(handler); }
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
    // The program's main loop. For now: the blocking proxy serves until an exit is
    // requested; then the settings are saved.
    void RunMainSheet();

    std::string m_moduleFile;
    std::string m_popupGuardScript;
    // The last text read from the script file, rebuilt from when the file cannot be read.
    std::string m_scriptSource;
    std::shared_ptr<proxyengine::ProxyEngine> m_engine;
    // Closed by its destructor when the program ends.
    std::unique_ptr<proxyengine::ProxyListener> m_listener;
    platform::sync::Event m_exitRequested{platform::sync::Event::Reset::Manual};
    MessageHandler m_messageHandler;
    TraceHandler m_traceHandler;
    int m_exitCode = 0;
};

}  // namespace adsentry
