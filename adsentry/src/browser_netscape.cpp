/*
 * Finds the Mozilla and Netscape profiles of the current user and moves their proxy settings to
 * the blocker or away from it. Profiles come from the Profiles folder and from the directories
 * named in registry.dat. EnumProfiles collects them with their locks and counts, and
 * SetProfilesProxy and ResetProfilesProxy then work through that list. For each profile
 * GetProfilePrefsFiles settles UserJsPath and PrefsJsPath, two members shared by the methods that
 * follow, so it must run again before another profile's files are touched.
 */
#include "adsentry/browser_netscape.h"

#include <algorithm>

#include "adsentry/browser_files.h"
#include "adsentry/browser_prefs.h"
#include "adsentry/browser_texts.h"
#include "desktop/os_version.h"
#include "platform/fs.h"
#include "platform/machine.h"

namespace adsentry {

namespace fs = platform::fs;
namespace machine = platform::machine;

namespace {

constexpr std::size_t kUserNameLimit = 200;

void ShowProfileError(CProxyConfigApp& app, const LangText& message,
                      const NetscapeProfileInfo& profile, std::string_view file) {
    app.ShowProxyError(FillMessage(app.GetLangString(message.key, message.text),
                                   {{"%s1", profile.name}, {"%s2", file}}));
}

}  // namespace

CNetscapeProfileList::CNetscapeProfileList(CProxyConfigApp& app) : m_app(app) {}

// The result ends in a backslash, so callers append names directly. On Windows XP with Windows in
// C:\WINDOWS, only the drive letter is used: C:\Documents and Settings\, the user name, then
// \Application Data\Mozilla\. A system not listed here gives an empty string, which callers take
// as having no profiles to look for.
std::string CNetscapeProfileList::MozillaFolder() const {
    const machine::Machine& m = machine::current();
    const std::string windows = m.knownFolder(machine::KnownFolder::Windows);
    const std::string user = m.userName().substr(0, kUserNameLimit);
    const desktop::COSVersionInfo os;
    if (os.IsWindows2000() || os.IsWindowsXP()) {
        return std::string(1, windows.front()) + ":\\Documents and Settings\\" + user +
               "\\Application Data\\Mozilla\\";
    }
    if (os.IsWindows95() || os.IsWindows98() || os.IsWindowsMe()) {
        return windows + "\\Application Data\\Mozilla\\";
    }
    if (os.IsNT4()) {
        return windows + "\\Profiles\\" + user + "\\Application Data\\Mozilla\\";
    }
    return {};
}

// A false result can leave the paths empty (no folder found) or filled (prefs.js missing). A
// user.js need not exist, since WriteUserJs can start one.
bool CNetscapeProfileList::GetProfilePrefsFiles(const NetscapeProfileInfo& profile) {
    // Cleared first, so that an error message after a failed search does not name the files of the
    // profile handled before.
    UserJsPath.clear();
    PrefsJsPath.clear();
    if (profile.path != kProfilePathEmpty) {
        UserJsPath = profile.path + "\\user.js";
        PrefsJsPath = profile.path + "\\prefs.js";
    } else {
        const std::string mozilla = MozillaFolder();
        if (mozilla.empty()) {
            return false;
        }
        const std::string folder = mozilla + "Profiles\\" + profile.name + "\\";
        // A profile known only by its name keeps its files one level down, in a folder ending in
        // .slt. The first match is taken.
        fs::Finder finder;
        fs::FindData salt;
        const bool found = finder.first(folder + "*.slt", salt) == fs::Error::None;
        finder.close();
        if (!found) {
            return false;
        }
        UserJsPath = folder + salt.name + "\\user.js";
        PrefsJsPath = folder + salt.name + "\\prefs.js";
    }
    return BrowserFileExists(PrefsJsPath);
}

bool CNetscapeProfileList::IsNetscapeProfileSet(const NetscapeProfileInfo& profile) {
    std::string prefs;
    if (!GetProfilePrefsFiles(profile) || !ReadBrowserFile(PrefsJsPath, prefs)) {
        return false;
    }
    std::string user;
    // The result is not looked at: a profile may well have no user.js, and prefs.js alone can then
    // decide.
    ReadBrowserFile(UserJsPath, user);
    return ProfilePointsAtBlocker(prefs, user);
}

std::vector<std::string> CNetscapeProfileList::ProfileFolders() const {
    std::vector<std::string> folders;
    const std::string mozilla = MozillaFolder();
    if (mozilla.empty()) {
        return folders;
    }
    fs::Finder finder;
    fs::FindData entry;
    for (fs::Error e = finder.first(mozilla + "Profiles\\*.*", entry); e == fs::Error::None;
         e = finder.next(entry)) {
        // Only plain folders: one that also carries another attribute is passed over.
        if (entry.attributes == machine::attributes::kDirectory && entry.name != "." &&
            entry.name != "..") {
            folders.push_back(entry.name);
        }
    }
    finder.close();
    return folders;
}

// As with the dial-up connections, Reset mode locks the profiles that do not point at the blocker,
// and the other modes lock those that do.
bool CNetscapeProfileList::LockedFor(const NetscapeProfileInfo& profile, ProxyListMode mode) {
    const bool set = IsNetscapeProfileSet(profile);
    return mode == ProxyListMode::Reset ? !set : set;
}

// The folder listing is tried first; registry.dat is read only when no profile in it is set.
bool CNetscapeProfileList::IsAnyProfileSet() {
    for (const std::string& folder : ProfileFolders()) {
        NetscapeProfileInfo profile;
        profile.name = folder;
        if (IsNetscapeProfileSet(profile)) {
            return true;
        }
    }
    return ReadMozillaRegistryDat(true);
}

// Handles the profiles kept outside the Profiles folder. True is returned only in the
// stopAtFirstSet form, when a set profile is met; the listing form ends with false even if it
// added profiles, so EnumProfiles ignores the result.
bool CNetscapeProfileList::ReadMozillaRegistryDat(bool stopAtFirstSet, ProxyListMode mode) {
    const std::string mozilla = MozillaFolder();
    std::string bytes;
    if (mozilla.empty() || !ReadBrowserFile(mozilla + "registry.dat", bytes)) {
        return false;
    }
    const std::string listed = mozilla + "Profiles\\";
    for (const std::string& path : RegistryDatDirectories(bytes)) {
        // Profiles in the Profiles folder are found by its listing.
        if (!path.ends_with(".slt") || path.find(listed) != std::string::npos) {
            continue;
        }
        NetscapeProfileInfo profile;
        // The profile is named after the folder above the .slt one: D:\Mail\Work\abc.slt gives the
        // parent D:\Mail\Work and the name "Work". The full path is kept too, so
        // GetProfilePrefsFiles uses it directly and does not search.
        const std::string parent = path.substr(0, path.rfind('\\'));
        const std::size_t slash = parent.rfind('\\');
        profile.name = slash == std::string::npos ? parent : parent.substr(slash + 1);
        profile.path = path;
        if (stopAtFirstSet) {
            profile.locked = IsNetscapeProfileSet(profile) ? 1 : 0;
            if (profile.locked) {
                return true;
            }
        } else {
            profile.locked = LockedFor(profile, mode) ? 1 : 0;
        }
        m_profiles.push_back(profile);
        ++ProfileCount;
    }
    return false;
}

void CNetscapeProfileList::EnumProfiles(ProxyListMode mode) {
    m_mode = mode;
    for (const std::string& folder : ProfileFolders()) {
        NetscapeProfileInfo profile;
        profile.name = folder;
        profile.locked = LockedFor(profile, mode) ? 1 : 0;
        m_profiles.push_back(profile);
        ++ProfileCount;
    }
    ReadMozillaRegistryDat(false, mode);
    m_lockedTable.clear();
    for (const NetscapeProfileInfo& p : m_profiles) {
        m_lockedTable.push_back(p.locked);
    }
    LockedCount = static_cast<int>(std::count(m_lockedTable.begin(), m_lockedTable.end(), 1));
    // Either way this is the number of profiles that point at the blocker: all less the locked
    // ones in Reset mode, the locked ones in Uninstall mode.
    if (mode == ProxyListMode::Reset) {
        ConfiguredCount = ProfileCount - LockedCount;
    } else if (mode == ProxyListMode::Uninstall) {
        ConfiguredCount = LockedCount;
    }
}

void CNetscapeProfileList::SetProfilesProxy(std::string_view host, std::string_view port) {
    for (const NetscapeProfileInfo& profile : m_profiles) {
        if (profile.checked == 1) {
            SetNetscapeProfileProxy(host, port, profile);
        }
    }
}

// Outside Uninstall mode the ticked profiles are reset, and ResetNetscapeProfileProxy keeps the
// count itself.
void CNetscapeProfileList::ResetProfilesProxy() {
    if (m_mode != ProxyListMode::Uninstall) {
        for (const NetscapeProfileInfo& profile : m_profiles) {
            if (profile.checked == 1) {
                ResetNetscapeProfileProxy(profile);
            }
        }
        return;
    }
    // The uninstall helper resets every profile that points at the blocker.
    for (const NetscapeProfileInfo& profile : m_profiles) {
        // The count starts at the number of locked profiles and falls by one for each, whether its
        // reset worked or not, so the loop can end before the tail of the list.
        if (ConfiguredCount <= 0) {
            break;
        }
        if (profile.locked == 1) {
            ResetNetscapeProfileProxy(profile);
            --ConfiguredCount;
        }
    }
}

bool CNetscapeProfileList::WriteUserJs(const NetscapeProfileInfo& profile, const PrefLines& lines,
                                       const LangText& unwritable) {
    // The user's other preferences in user.js stay; only the proxy lines are replaced.
    std::string user;
    // A file that exists but cannot be read stops the change. Going on with an empty text would
    // replace the user's preferences with the proxy lines alone.
    if (BrowserFileExists(UserJsPath) && !ReadBrowserFile(UserJsPath, user)) {
        ShowProfileError(m_app, unwritable, profile, UserJsPath);
        return false;
    }
    if (!ReplaceBrowserFile(UserJsPath, WithProxyLines(user, lines)).empty()) {
        ShowProfileError(m_app, unwritable, profile, UserJsPath);
        return false;
    }
    return true;
}

bool CNetscapeProfileList::SetNetscapeProfileProxy(std::string_view host, std::string_view port,
                                                   const NetscapeProfileInfo& profile) {
    if (!GetProfilePrefsFiles(profile)) {
        ShowProfileError(m_app, text::kNetscapeSetMissing, profile, PrefsJsPath);
        return false;
    }
    std::string prefs;
    if (!ReadBrowserFile(PrefsJsPath, prefs)) {
        ShowProfileError(m_app, text::kNetscapeSetUnwritable, profile, PrefsJsPath);
        return false;
    }
    // Nothing changes unless both files can take the change; user.js goes first, so a
    // prefs.js that refuses it at the last moment leaves no proxy line lost.
    const std::optional<std::string> without = WithoutFirstProxyLine(prefs);
    // This check is made before user.js is written. It is skipped when there is no line to take
    // out, because prefs.js is then not written at all.
    if (without && !BrowserFileUnwritable(PrefsJsPath).empty()) {
        ShowProfileError(m_app, text::kNetscapeSetUnwritable, profile, PrefsJsPath);
        return false;
    }
    if (!WriteUserJs(profile, NetscapeSetLines(host, port), text::kNetscapeSetUnwritable)) {
        return false;
    }
    // One proxy line of prefs.js goes; user.js carries the proxy now.
    if (without && !ReplaceBrowserFile(PrefsJsPath, *without).empty()) {
        ShowProfileError(m_app, text::kNetscapeSetUnwritable, profile, PrefsJsPath);
        return false;
    }
    // The flag is raised last, when the files already carry the proxy. If it cannot be stored, the
    // message names the settings record in place of a file, and the files stay changed.
    if (!WriteConfiguredFlag(kNetscapeConfiguredValue, 1, m_app.ProxyState().NetscapeConfigured)) {
        ShowProfileError(m_app, text::kNetscapeSetUnwritable, profile, kProxySettingRecordName);
        return false;
    }
    ProfileWritten = 1;
    return true;
}

// Only user.js is rewritten; prefs.js must exist for the profile to be accepted but is not
// changed.
bool CNetscapeProfileList::ResetNetscapeProfileProxy(const NetscapeProfileInfo& profile) {
    if (!GetProfilePrefsFiles(profile)) {
        ShowProfileError(m_app, text::kNetscapeResetMissing, profile, PrefsJsPath);
        return false;
    }
    if (!WriteUserJs(profile, NetscapeResetLines(), text::kNetscapeResetUnwritable)) {
        return false;
    }
    // The uninstall helper keeps the flag: its closing note tells about the profiles.
    if (!m_app.IsUninstallHelper() && --ConfiguredCount == 0 &&
        !WriteConfiguredFlag(kNetscapeConfiguredValue, 0, m_app.ProxyState().NetscapeConfigured)) {
        ShowProfileError(m_app, text::kNetscapeResetUnwritable, profile, kProxySettingRecordName);
        return false;
    }
    ProfileWritten = 1;
    return true;
}

}  // namespace adsentry
