// Netscape 6/7 and Mozilla profiles of the current user: which of them point at the blocker,
// and pointing the chosen ones at it or back to a direct connection through their user.js.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "adsentry/browser_config_app.h"
#include "adsentry/browser_prefs.h"
#include "adsentry/browser_texts.h"
#include "adsentry/browser_state.h"

namespace adsentry {

// The record path that stands for "the profile's folder under the Mozilla folder".
inline constexpr std::string_view kProfilePathEmpty = "Empty";

struct NetscapeProfileInfo {
    std::string name;
    // The wizard must not let the row be chosen: in set mode the profile already points at
    // the blocker, in reset mode it does not.
    int locked = 0;
    int checked = 0;
    // The profile's salt folder (the folder ending in ".slt" that holds its files), or
    // kProfilePathEmpty when it is to be found under the Mozilla folder.
    std::string path = std::string(kProfilePathEmpty);
};

class CNetscapeProfileList {
  public:
    explicit CNetscapeProfileList(CProxyConfigApp& app);
    CNetscapeProfileList(const CNetscapeProfileList&) = delete;
    CNetscapeProfileList& operator=(const CNetscapeProfileList&) = delete;

    // The folder of the user's Mozilla data, with its trailing backslash, as the machine's
    // Windows version lays it out; empty on a version it does not know.
    std::string MozillaFolder() const;

    // Fills UserJsPath and PrefsJsPath for the profile; true when its prefs.js exists.
    bool GetProfilePrefsFiles(const NetscapeProfileInfo& profile);
    // The profile's browser uses the blocker's three proxy preferences (user.js winning over
    // prefs.js).
    bool IsNetscapeProfileSet(const NetscapeProfileInfo& profile);
    bool IsAnyProfileSet();
    // Lists the profiles of registry.dat kept outside the Profiles folder. With
    // `stopAtFirstSet`, returns true at the first of them that points at the blocker.
    bool ReadMozillaRegistryDat(bool stopAtFirstSet, ProxyListMode mode = ProxyListMode::Set);
    // Fills the list, the locked table and the counts.
    void EnumProfiles(ProxyListMode mode);

    // The wizard's Finish on the ticked profiles; the uninstall helper resets every profile
    // that points at the blocker.
    void SetProfilesProxy(std::string_view host, std::string_view port);
    void ResetProfilesProxy();
    // One profile; false when it could not be set or reset (the reason was shown).
    bool SetNetscapeProfileProxy(std::string_view host, std::string_view port,
                                 const NetscapeProfileInfo& profile);
    bool ResetNetscapeProfileProxy(const NetscapeProfileInfo& profile);

    std::vector<NetscapeProfileInfo>& Profiles() { return m_profiles; }
    const std::vector<int>& LockedTable() const { return m_lockedTable; }

    // The two files of the profile last handled by GetProfilePrefsFiles.
    std::string UserJsPath;
    std::string PrefsJsPath;
    int ProfileCount = 0;
    // The profiles that point at the blocker (reset mode and uninstall helper); lowered by
    // each profile reset.
    int ConfiguredCount = 0;
    int LockedCount = 0;
    // A profile's user.js was written by a set or a reset.
    int ProfileWritten = 0;

  private:
    // The profile folders of <Mozilla folder>Profiles that carry only the folder attribute.
    std::vector<std::string> ProfileFolders() const;
    bool LockedFor(const NetscapeProfileInfo& profile, ProxyListMode mode);
    // Writes the profile's user.js with `lines` in place of its proxy lines; false, with
    // `unwritable` shown, when it cannot be written.
    bool WriteUserJs(const NetscapeProfileInfo& profile, const PrefLines& lines,
                     const LangText& unwritable);

    CProxyConfigApp& m_app;
    ProxyListMode m_mode = ProxyListMode::Set;
    std::vector<NetscapeProfileInfo> m_profiles;
    std::vector<int> m_lockedTable;
};

}  // namespace adsentry
