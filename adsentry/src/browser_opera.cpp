/*
 * Finds the settings files of Opera 6 and Opera 7 and writes the blocker's proxy into them, takes
 * it out, or checks for it. LocateOperaIni must come first: it fills m_opera6File and
 * m_opera7File, which the other methods use. SetOperaProxy and ResetOperaProxy reach it through
 * Locate, which also tells the user what is missing, while DetectOperaConfigured calls it directly
 * and stays silent. Each edit goes through Rewrite, which changes the file and then the configured
 * flag of that version.
 */
#include "adsentry/browser_opera.h"

#include <functional>
#include <optional>

#include "adsentry/browser_files.h"
#include "adsentry/browser_opera_ini.h"
#include "adsentry/browser_texts.h"
#include "desktop/os_version.h"
#include "browser_registry.h"
#include "platform/machine.h"
#include "platform/profile.h"
#include "platform/registry.h"

namespace adsentry {

namespace reg = platform::registry;
namespace machine = platform::machine;

namespace {

constexpr std::size_t kUserNameLimit = 200;

reg::Key OperaKey() {
    return reg::root(reg::Root::CurrentUser).open(kOperaKey);
}

// The text behind the last backslash.
std::string LastName(const std::string& path) {
    const std::size_t slash = path.rfind('\\');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

COperaProxyConfig::COperaProxyConfig(CProxyConfigApp& app, int opera6Wanted, int opera7Wanted)
    : m_app(app), m_opera6Wanted(opera6Wanted), m_opera7Wanted(opera7Wanted) {}

// Only the wanted versions are looked for. A missing registry value ends the search at once, so
// after kNoRegistry the file members may be unset or hold an earlier result. When a file is
// missing its path is still kept, for the error message.
int COperaProxyConfig::LocateOperaIni() {
    const reg::Key key = OperaKey();
    if (!key) {
        return opera::kNoRegistry;
    }
    bool opera6Missing = false;
    bool opera7Missing = false;
    if (m_opera7Wanted) {
        const std::optional<std::string> folder = ReadPathValue(key, "Last Directory2");
        if (!folder) {
            return opera::kNoRegistry;
        }
        m_defaultSettingsFile = *folder + "\\OperaDef6.ini";
        // The entry's first character decides. The default "2" marks an entry that is not there,
        // which the fallback further down relies on.
        const std::string multiUser = platform::profile::readString(
            m_defaultSettingsFile, "System", "Multi User", "2", 2);
        const char kind = multiUser.empty() ? '\0' : multiUser.front();
        const std::string programProfile = *folder + "\\profile\\opera6.ini";
        // On a system that matches neither branch below the path stays empty, and
        // BrowserFileExists then reports it missing.
        m_opera7File.clear();
        if (kind == '0') {
            m_opera7File = programProfile;  // a single-user installation
        } else {
            const machine::Machine& m = machine::current();
            const std::string windows = m.knownFolder(machine::KnownFolder::Windows);
            const desktop::COSVersionInfo os;
            if (os.IsWindows2000() || os.IsWindowsXP() || os.IsNT4()) {
                // With Windows on drive C and Opera in C:\Program Files\Opera7, the file is
                // C:\Documents and Settings\, the user name, then \Application
                // Data\Opera\Opera7\profile\opera6.ini. The last part of the program folder names
                // the profile folder.
                m_opera7File = std::string(1, windows.front()) + ":\\Documents and Settings\\" +
                               m.userName().substr(0, kUserNameLimit) +
                               "\\Application Data\\Opera\\" + LastName(*folder) +
                               "\\profile\\opera6.ini";
            } else if (os.IsWindows95() || os.IsWindows98() || os.IsWindowsMe()) {
                m_opera7File = windows + "\\Application Data\\Opera\\" + LastName(*folder) +
                               "\\profile\\opera6.ini";
            }
        }
        if (!BrowserFileExists(m_opera7File)) {
            // Without a "Multi User" entry the program folder's own profile serves.
            if (kind == '2' && BrowserFileExists(programProfile)) {
                m_opera7File = programProfile;
            } else {
                opera7Missing = true;
            }
        }
    }
    if (m_opera6Wanted) {
        const std::optional<std::string> program = ReadPathValue(key, "Last CommandLine");
        if (!program) {
            return opera::kNoRegistry;
        }
        // The settings file lies beside the program: C:\Opera6\Opera.exe leads to
        // C:\Opera6\opera6.ini. A value without a backslash names no folder, so the path becomes
        // empty and counts as missing.
        const std::size_t slash = program->rfind('\\');
        m_opera6File = slash == std::string::npos ? std::string()
                                                  : program->substr(0, slash + 1) + "opera6.ini";
        opera6Missing = !BrowserFileExists(m_opera6File);
    }
    // Both must be tested before either one, or a double failure would be reported as Opera 6
    // alone.
    if (opera6Missing && opera7Missing) {
        return opera::kBothMissing;
    }
    if (opera6Missing) {
        return opera::kOpera6Missing;
    }
    return opera7Missing ? opera::kOpera7Missing : opera::kFound;
}

// Unlike LocateOperaIni, this can also work from the v2 command line, by cutting off the program
// name. An empty result means that no folder is known.
std::string COperaProxyConfig::FindDefaultSettingsFile() const {
    const reg::Key key = OperaKey();
    if (!key) {
        return {};
    }
    if (const std::optional<std::string> folder = ReadPathValue(key, "Last Directory2")) {
        return *folder + "\\OperaDef6.ini";
    }
    if (const std::optional<std::string> program = ReadPathValue(key, "Last CommandLine v2")) {
        return program->substr(0, program->rfind('\\')) + "\\OperaDef6.ini";
    }
    return {};
}

// Turns the outcome of LocateOperaIni into a message, worded for setting or for resetting. A
// missing key or value keeps the message chosen at the start.
bool COperaProxyConfig::Locate(bool set) {
    const int located = LocateOperaIni();
    if (located == opera::kFound) {
        return true;
    }
    const LangText* message = &text::kOperaKeyMissing;
    if (located == opera::kOpera6Missing) {
        message = set ? &text::kOpera6SetMissing : &text::kOpera6ResetMissing;
    } else if (located == opera::kOpera7Missing) {
        message = set ? &text::kOpera7SetMissing : &text::kOpera7ResetMissing;
    } else if (located == opera::kBothMissing) {
        message = set ? &text::kOperaBothSetMissing : &text::kOperaBothResetMissing;
    }
    // When both are missing, the single placeholder gets the Opera 6 file, while the numbered ones
    // carry both paths.
    const std::string& missing = located == opera::kOpera7Missing ? m_opera7File : m_opera6File;
    m_app.ShowProxyError(FillMessage(m_app.GetLangString(message->key, message->text),
                                     {{"%s1", m_opera6File}, {"%s2", m_opera7File}, {"%s", missing}}));
    return false;
}

int COperaProxyConfig::SetOperaProxy(std::string_view host, std::string_view port) {
    // A missing file of one wanted version leaves both versions as they are.
    if (!Locate(true)) {
        return 0;
    }
    bool ok = true;
    if (m_opera6Wanted) {
        // The call stands before "&& ok", so Opera 7 is still handled after Opera 6 has failed,
        // and the earlier failure is not lost.
        ok = SetOperaIniProxy(host, port, m_opera6File, 6) && ok;
    }
    if (m_opera7Wanted) {
        ok = SetOperaIniProxy(host, port, m_opera7File, 7) && ok;
    }
    return ok ? 1 : 0;
}

int COperaProxyConfig::ResetOperaProxy() {
    if (!Locate(false)) {
        return 0;
    }
    bool ok = true;
    if (m_opera6Wanted) {
        ok = ResetOperaIniProxy(m_opera6File, 6) && ok;
    }
    if (m_opera7Wanted) {
        ok = ResetOperaIniProxy(m_opera7File, 7) && ok;
        // Opera 7 also takes its proxy from the default settings of its program folder; the
        // uninstall helper leaves that file alone.
        const std::string defaults = FindDefaultSettingsFile();
        if (!m_app.IsUninstallHelper() && !defaults.empty() && BrowserFileExists(defaults)) {
            ok = ResetOperaIniProxy(defaults, 7) && ok;
        }
    }
    return ok ? 1 : 0;
}

// If either wanted file is missing, the flags of both versions stay as they were, which after
// ReadConfiguredFlags means as stored in the registry.
void COperaProxyConfig::DetectOperaConfigured() {
    if (LocateOperaIni() != opera::kFound) {
        return;
    }
    BrowserProxyState& state = m_app.ProxyState();
    if (m_opera6Wanted) {
        state.Opera6Configured = OperaIniHasProxy(m_opera6File) ? 1 : 0;
    }
    if (m_opera7Wanted) {
        bool set = OperaIniHasProxy(m_opera7File);
        // A proxy in the default settings file counts for Opera 7 as well, matching what
        // ResetOperaProxy cleans. The uninstall helper leaves that file out in both places.
        if (!set && !m_app.IsUninstallHelper()) {
            const std::string defaults = FindDefaultSettingsFile();
            set = !defaults.empty() && OperaIniHasProxy(defaults);
        }
        state.Opera7Configured = set ? 1 : 0;
    }
}

// The file is read whole, passed through edit and replaced. An unreadable file is never edited or
// written. The flag is touched only after the file has been replaced, so it does not report a
// change that did not happen.
bool COperaProxyConfig::Rewrite(const std::string& file, int version, bool set,
                                const std::function<std::string(std::string_view)>& edit) {
    const LangText& unwritable = set ? text::kOperaSetUnwritable : text::kOperaResetUnwritable;
    std::string ini;
    if (!ReadBrowserFile(file, ini) || !ReplaceBrowserFile(file, edit(ini)).empty()) {
        m_app.ShowProxyError(
            FillMessage(m_app.GetLangString(unwritable.key, unwritable.text), {{"%s", file}}));
        return false;
    }
    // Each version's flag follows its own file.
    BrowserProxyState& state = m_app.ProxyState();
    const int value = set ? 1 : 0;
    const bool written =
        version == 6 ? WriteConfiguredFlag(kOpera6ConfiguredValue, value, state.Opera6Configured)
                     : WriteConfiguredFlag(kOpera7ConfiguredValue, value, state.Opera7Configured);
    if (!written) {
        m_app.ShowProxyError(FillMessage(m_app.GetLangString(unwritable.key, unwritable.text),
                                         {{"%s", kProxySettingRecordName}}));
        return false;
    }
    return true;
}

bool COperaProxyConfig::SetOperaIniProxy(std::string_view host, std::string_view port,
                                         const std::string& file, int version) {
    // The lambda holds references to the caller's host and port. That works because Rewrite runs
    // it before returning and does not keep it.
    return Rewrite(file, version, true,
                   [&](std::string_view ini) { return OperaIniWithProxy(ini, host, port); });
}

bool COperaProxyConfig::ResetOperaIniProxy(const std::string& file, int version) {
    return Rewrite(file, version, false,
                   [](std::string_view ini) { return OperaIniWithoutProxy(ini); });
}

// A file that is missing or cannot be read counts as having no proxy.
bool COperaProxyConfig::OperaIniHasProxy(const std::string& file) const {
    std::string ini;
    return ReadBrowserFile(file, ini) && OperaIniPointsAtBlocker(ini);
}

}  // namespace adsentry
