// The browser proxy state of the application object: the configured flags and their
// registry copy, which browsers are installed, and whether Internet Explorer uses the
// blocker's proxy.
#include <cstdint>

#include "adsentry/app.h"
#include "platform/fs.h"
#include "platform/registry.h"

namespace adsentry {
namespace {

namespace reg = platform::registry;

constexpr std::string_view kOperaKey = "Software\\Opera Software";
constexpr std::string_view kMozillaKey = "Software\\Mozilla";

// A file exists when a search for its exact path finds an entry.
bool fileExists(const std::string& path) {
    platform::fs::Finder finder;
    platform::fs::FindData data;
    const bool found = finder.first(path, data) == platform::fs::Error::None;
    finder.close();
    return found;
}

// A string value read into a buffer of 260 bytes; empty when it cannot be read.
std::optional<std::string> readPath(const reg::Key& key, std::string_view name) {
    char buffer[260];
    std::uint32_t size = sizeof buffer;
    if (key.queryValue(name, nullptr, buffer, &size) != reg::Status::Success) {
        return std::nullopt;
    }
    const std::string_view text(buffer, size);
    return std::string(text.substr(0, text.find('\0')));
}

// Copies a flag's registry value, read as a 4-byte number, when it can be read.
void readFlag(const reg::Key& key, std::string_view name, int& flag) {
    std::uint32_t value = 0;
    std::uint32_t size = sizeof value;
    if (key.queryValue(name, nullptr, &value, &size) == reg::Status::Success) {
        flag = static_cast<int>(value);
    }
}

}  // namespace

void CAdsentryApp::LoadProxyState() {
    BrowserProxyState& s = m_proxyState;
    if (const reg::Key key =
            reg::root(reg::Root::CurrentUser).open(kProxySettingKey, reg::Access::All)) {
        readFlag(key, "Lan Is Configured", s.LanConfigured);
        readFlag(key, "DialUp Is Configured", s.DialUpConfigured);
        readFlag(key, "Netscape Is Configured", s.NetscapeConfigured);
        readFlag(key, "Opera6 Is Configured", s.Opera6Configured);
        readFlag(key, "Opera7 Is Configured", s.Opera7Configured);
    }
    DetectBrowsers();
    s.IEProxySet = CIEConnectionList().IsIEProxySet() ? 1 : 0;
    if (!s.IEProxySet) {
        s.LanConfigured = 0;
        s.DialUpConfigured = 0;
    }
    // The Netscape/Mozilla profiles and Opera's settings files are examined by the browser
    // proxy configuration; until it is there their flags keep what the registry says.
    if (!s.AnyConfigured() && CatchingEnabled()) {
        SetCatchingEnabled(false);
    }
}

void CAdsentryApp::DetectBrowsers() {
    DetectOpera();
    DetectMozilla();
    const reg::Key key = reg::root(reg::Root::CurrentUser).create(kProxySettingKey);
    if (!key) {
        return;
    }
    if (!m_proxyState.MozillaPresent) {
        key.setDword("Netscape Is Configured", 0);
    }
    if (!m_proxyState.Opera6Present) {
        key.setDword("Opera6 Is Configured", 0);
    }
    if (!m_proxyState.Opera7Present) {
        key.setDword("Opera7 Is Configured", 0);
    }
}

void CAdsentryApp::DetectOpera() {
    const reg::Key key = reg::root(reg::Root::CurrentUser).open(kOperaKey, reg::Access::All);
    if (!key) {
        return;
    }
    if (const auto opera6 = readPath(key, "Last CommandLine"); opera6 && fileExists(*opera6)) {
        m_proxyState.Opera6Present = 1;
    }
    if (const auto folder = readPath(key, "Last Directory2")) {
        if (fileExists(*folder + "\\Opera.exe")) {
            m_proxyState.Opera7Present = 1;
        }
    } else if (const auto opera7 = readPath(key, "Last CommandLine v2");
               opera7 && fileExists(*opera7)) {
        m_proxyState.Opera7Present = 1;
    }
}

void CAdsentryApp::DetectMozilla() {
    const reg::Key key = reg::root(reg::Root::CurrentUser).open(kMozillaKey, reg::Access::All);
    if (key && !key.subKeyNames().empty()) {
        m_proxyState.MozillaPresent = 1;
    }
}

void CAdsentryApp::RunProxyWizard(platform::ui::Window* owner, bool setMode) {
    if (m_proxyWizard) {
        m_proxyWizard(owner, setMode);
    }
}

}  // namespace adsentry
