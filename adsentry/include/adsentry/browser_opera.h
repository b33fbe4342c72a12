// Opera 6 and 7: finding each version's opera6.ini, pointing its [Proxy] section at the
// blocker or switching the proxy off, and telling whether a file points at the blocker.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "adsentry/browser_config_app.h"

namespace adsentry {

// Results of LocateOperaIni.
namespace opera {
inline constexpr int kFound = 0;
inline constexpr int kOpera6Missing = 1;
inline constexpr int kOpera7Missing = 2;
inline constexpr int kBothMissing = 3;
inline constexpr int kNoRegistry = 4;
}  // namespace opera

class COperaProxyConfig {
  public:
    COperaProxyConfig(CProxyConfigApp& app, int opera6Wanted, int opera7Wanted);

    // Finds the settings file of each wanted version: one of the opera:: codes.
    int LocateOperaIni();
    // 1 when done, 0 when a file was missing (nothing was changed) or could not be written;
    // every failure is shown.
    int SetOperaProxy(std::string_view host, std::string_view port);
    int ResetOperaProxy();
    // Refreshes Opera6Configured and Opera7Configured of the wanted versions from their files,
    // when every wanted file was found.
    void DetectOperaConfigured();

    // One file of one version (6 or 7); false when it could not be read or written (shown).
    bool SetOperaIniProxy(std::string_view host, std::string_view port, const std::string& file,
                          int version);
    bool ResetOperaIniProxy(const std::string& file, int version);
    bool OperaIniHasProxy(const std::string& file) const;

    const std::string& Opera6File() const { return m_opera6File; }
    const std::string& Opera7File() const { return m_opera7File; }
    const std::string& DefaultSettingsFile() const { return m_defaultSettingsFile; }

  private:
    // Opera 7's default-settings file, from "Last Directory2" or the folder of
    // "Last CommandLine v2"; empty when neither can be read.
    std::string FindDefaultSettingsFile() const;
    // LocateOperaIni, showing the set or reset message of a missing file or registry value.
    bool Locate(bool set);
    // Reads, edits and replaces one file, then writes its version's flag (1 for a set, 0 for
    // a reset); false, with the reason shown, when one of them cannot be written.
    bool Rewrite(const std::string& file, int version, bool set,
                 const std::function<std::string(std::string_view)>& edit);

    CProxyConfigApp& m_app;
    std::string m_defaultSettingsFile;
    std::string m_opera6File;
    std::string m_opera7File;
    int m_opera6Wanted;
    int m_opera7Wanted;
};

}  // namespace adsentry
