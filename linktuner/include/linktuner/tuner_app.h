// The tuner's application object: the program folder and language from the registry, the
// Windows family the tuner runs on, the modem-boost flag and the lookup of the user texts in
// the chosen language file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "desktop/os_version.h"
#include "linktuner/lang_texts.h"
#include "platform/ui/window.h"

namespace linktuner {

// The two Windows families whose registry layouts the tuner knows.
enum class WindowsFamily : std::int32_t {
    Windows9x = 0,  // Windows 95, 98, Me
    WindowsNt = 1,  // Windows NT 4, 2000, XP
};

// HKEY_CURRENT_USER key of the tuner, written by the installer.
inline constexpr std::string_view kProgramKey = "Software\\Quorvane Connection Accelerator";
// The section of the language files that holds the tuner's texts.
inline constexpr std::string_view kLangSection = "Connection Accelerator";
// Buffer size of the registry strings AppPath and Language, terminator included.
inline constexpr std::size_t kPathBuffer = 260;
// Buffer size of a language text, terminator included.
inline constexpr std::size_t kLangTextBuffer = 2000;

// One entry of the language list: the language's name and its flag bitmap (empty when the
// Lang folder holds none).
struct LanguageEntry {
    std::string name;
    std::string bitmap;
};

class CTunerDlg;
class CMyPropertySheet;

class CTunerApp {
  public:
    // Takes the snapshot of the Windows version and becomes the process's application object.
    CTunerApp();
    ~CTunerApp();
    CTunerApp(const CTunerApp&) = delete;
    CTunerApp& operator=(const CTunerApp&) = delete;

    // The application object of the process; null when none exists.
    static CTunerApp* Current();

    // The start-up routine: dialog colours, settings, the Windows family (an unsupported one
    // is told and ends the program), then the main window, whose modal loop is the
    // program's main loop. Always false: the program ends when it returns.
    bool InitInstance();

    // Reads AppPath and Language from the program's key; a missing or overlong value leaves
    // its text empty.
    void ReadSettings();
    // Sets OsFamily from the Windows version; false when the tuner does not support it.
    bool DetermineOsFamily();

    // The text of `key` in the current language file, or `defaultText` when the file or key
    // is missing; every "*" in it becomes a line break. The file is read anew on each call.
    std::string GetLangText(std::string_view key, std::string_view defaultText) const;
    std::string GetLangText(const LangText& text) const {
        return GetLangText(text.key, text.english);
    }
    // The same lookup, put on the control of that id in `window`.
    void SetControlLangText(std::string_view key, unsigned controlId, std::string_view defaultText,
                            platform::ui::Window& window) const;
    void SetControlLangText(const LangText& text, unsigned controlId,
                            platform::ui::Window& window) const {
        SetControlLangText(text.key, controlId, text.english, window);
    }
    // "<AppPath>\Lang\<Language>.ini"; empty while either setting is empty.
    std::string LanguageFile() const;
    // The languages of the Lang folder, in the order the file system lists them.
    std::vector<LanguageEntry> ListLanguages() const;
    // Makes `name` the current language and stores it under the program's key (a failure
    // to store it is ignored: the choice still holds for this run).
    void ChangeLanguage(std::string_view name);

    // The main window while it runs.
    CTunerDlg* m_pMainWnd = nullptr;
    // The tuning wizard while it runs.
    CMyPropertySheet* m_pWizard = nullptr;
    std::string AppPath;
    std::string Language;
    WindowsFamily OsFamily = WindowsFamily::WindowsNt;
    desktop::COSVersionInfo OsVersion;
    // Set by modem detection; never cleared while the program runs.
    std::int32_t ModemBoost = 0;
};

// The text with every "*" replaced by a line break.
std::string ExpandLineBreaks(std::string_view text);

}  // namespace linktuner
