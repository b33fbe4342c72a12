/*
 * Points Internet Explorer's LAN and dial-up connections at the blocker, takes them off it again,
 * and tells whether they point there. EnumDialUpConnections must run before a dial-up change,
 * because SetIEProxy and ResetIEProxy walk the list, mode and counts it leaves behind. Changes go
 * through the connection options and are followed by the configured flags in the registry and the
 * app's state; the checks read the raw connection values instead. A failure is shown to the user
 * at once and also lowers the returned result.
 */
#include "adsentry/browser_ie.h"

#include <algorithm>

#include "adsentry/browser_texts.h"
#include "platform/inet.h"
#include "platform/inet_connections.h"
#include "platform/registry.h"

namespace adsentry {

namespace {

namespace reg = platform::registry;
namespace inet = platform::inet;

// The connection values that are not dial-up connections.
constexpr std::string_view kLanValue = "DefaultConnectionSettings";
constexpr std::string_view kLegacyValue = "SavedLegacySettings";
// The part of a connection value that is examined.
constexpr std::size_t kValueBuffer = 256;
constexpr unsigned char kDirectAndProxy = 3;

bool IsDialUpConnection(const std::string& name) {
    // The key's default value names no connection.
    return !name.empty() && name != kLanValue && name != kLegacyValue;
}

// The key is opened anew on each call; callers take a failed open to mean that there are no
// Internet Settings to work on.
reg::Key InternetSettings(reg::Access access) {
    return reg::root(reg::Root::CurrentUser).open(inet::kInternetSettingsKey, access);
}

}  // namespace

// Byte 8 of the value holds the connection flags, byte 12 the length of the server text, and the
// text starts at byte 16. A value of 40 bytes leaves 24 for the text, so a stated length of 25 is
// refused instead of being read past the end. The whole server text must match; a longer one that
// merely begins with the blocker's address does not count.
bool ConnectionValuePointsAtBlocker(std::string_view value) {
    const std::string_view bytes = value.substr(0, kValueBuffer);
    if (bytes.size() < 16) {
        return false;
    }
    // The cast keeps a length of 128 or more from turning negative where char is signed.
    const std::size_t length = static_cast<unsigned char>(bytes[12]);
    if (static_cast<unsigned char>(bytes[8]) != kDirectAndProxy || length > bytes.size() - 16) {
        return false;
    }
    return bytes.substr(16, length) == kIEProxyServer;
}

CIEConnectionList::CIEConnectionList(CProxyConfigApp& app) : m_app(app) {}

CIEConnectionList::~CIEConnectionList() = default;

// Direct access stays allowed beside the proxy, which gives the flag combination that
// ConnectionValuePointsAtBlocker looks for. An empty connection name stands for the LAN, as
// SetIEProxy and ResetIEProxy use it.
bool CIEConnectionList::SetConnectionOptions(std::string_view connection,
                                             std::string_view proxyServer) {
    inet::ConnectionOptions options;
    options.flags = inet::proxytype::kDirect | inet::proxytype::kProxy;
    options.proxyServer = std::string(proxyServer);
    options.proxyBypass = "local";
    if (inet::setConnectionOptions(connection, options) != reg::Status::Success) {
        m_app.ShowProxyError(text::kIESetFailed.key, text::kIESetFailed.text);
        return false;
    }
    return true;
}

bool CIEConnectionList::DisableConnectionProxy(std::string_view connection) {
    inet::ConnectionOptions options;
    options.flags = inet::proxytype::kDirect;
    if (inet::setConnectionOptions(connection, options) != reg::Status::Success) {
        m_app.ShowProxyError(text::kIEResetFailed.key, text::kIEResetFailed.text);
        return false;
    }
    return true;
}

// Fills the list and its counts for one mode, dropping what an earlier call left. A locked row is
// one the mode has nothing to do for, except in Uninstall mode, where the locked rows are the very
// ones to reset.
void CIEConnectionList::EnumDialUpConnections(ProxyListMode mode) {
    m_mode = mode;
    m_connections.clear();
    const reg::Key key = reg::root(reg::Root::CurrentUser).open(inet::kConnectionsKey);
    if (key) {
        for (const reg::Value& value : key.values()) {
            if (!IsDialUpConnection(value.name)) {
                continue;
            }
            const bool set = IsConnectionProxySet(value.name);
            // In Reset mode the lock is turned round: a connection that does not point at the
            // blocker has nothing to reset.
            m_connections.push_back({value.name, (mode == ProxyListMode::Reset) ? !set : set, 0});
        }
    }
    ConnectionCount = static_cast<std::uint32_t>(m_connections.size());
    m_lockedTable.clear();
    for (const DialUpConnectionInfo& c : m_connections) {
        m_lockedTable.push_back(c.locked);
    }
    LockedCount = static_cast<int>(std::count(m_lockedTable.begin(), m_lockedTable.end(), 1));
    // Both branches count the connections that point at the blocker. With five connections of
    // which two do, Reset mode locks three and gets 5 - 3 = 2, while Uninstall mode locks those
    // two and takes the 2 as it is.
    if (mode == ProxyListMode::Reset) {
        ConfiguredCount = static_cast<int>(ConnectionCount) - LockedCount;
    } else if (mode == ProxyListMode::Uninstall) {
        ConfiguredCount = LockedCount;
    }
}

bool CIEConnectionList::WriteProxyHttp11(std::uint32_t value, const LangText& failure) {
    const reg::Key key = InternetSettings(reg::Access::All);
    if (!key || key.setDword("ProxyHttp1.1", value) != reg::Status::Success) {
        m_app.ShowProxyError(failure.key, failure.text);
        return false;
    }
    return true;
}

bool CIEConnectionList::SetIEProxy(bool lan, bool dialUp) {
    // Without Internet Settings there is no Internet Explorer to point anywhere.
    if (!InternetSettings(reg::Access::Read)) {
        return true;
    }
    // This comes before any connection is touched, so a failure here leaves all connections as
    // they were.
    if (!WriteProxyHttp11(1, text::kIESetFailed)) {
        return false;
    }
    BrowserProxyState& state = m_app.ProxyState();
    bool ok = true;
    if (lan) {
        if (!SetConnectionOptions({}, kIEProxyServer)) {
            ok = false;
        } else if (!WriteConfiguredFlag(kLanConfiguredValue, 1, state.LanConfigured)) {
            m_app.ShowProxyError(text::kIESetFailed.key, text::kIESetFailed.text);
            ok = false;
        }
    }
    if (dialUp) {
        // A connection that fails does not stop the loop; the others are still set and the result
        // becomes false. The flag is written only after a connection really took the proxy.
        for (const DialUpConnectionInfo& c : m_connections) {
            if (c.checked != 1) {
                continue;
            }
            if (!SetConnectionOptions(c.name, kIEProxyServer)) {
                ok = false;
            } else if (!WriteConfiguredFlag(kDialUpConfiguredValue, 1, state.DialUpConfigured)) {
                m_app.ShowProxyError(text::kIESetFailed.key, text::kIESetFailed.text);
                ok = false;
            }
        }
    }
    // The notice goes out even after a failure, because some of the connections may have changed
    // already.
    inet::notifySettingsChanged();
    return ok;
}

// Mirrors SetIEProxy, with one difference for dial-up: the shared flag may fall only when no
// connection is left on the blocker. That relies on ConfiguredCount, so the list must have been
// filled in Reset or Uninstall mode.
bool CIEConnectionList::ResetIEProxy(bool lan, bool dialUp) {
    if (!InternetSettings(reg::Access::Read)) {
        return true;
    }
    if (!WriteProxyHttp11(0, text::kIEResetFailed)) {
        return false;
    }
    BrowserProxyState& state = m_app.ProxyState();
    bool ok = true;
    if (lan) {
        if (!DisableConnectionProxy({})) {
            ok = false;
        } else if (!WriteConfiguredFlag(kLanConfiguredValue, 0, state.LanConfigured)) {
            m_app.ShowProxyError(text::kIEResetFailed.key, text::kIEResetFailed.text);
            ok = false;
        }
    }
    if (dialUp) {
        // The wizard resets the rows the user ticked; the uninstall helper every connection
        // that points at the blocker.
        const bool byLock = m_mode == ProxyListMode::Uninstall;
        for (const DialUpConnectionInfo& c : m_connections) {
            if ((byLock ? c.locked : c.checked) != 1) {
                continue;
            }
            if (!DisableConnectionProxy(c.name)) {
                ok = false;
                continue;
            }
            // The count falls only for a connection that was really reset. If two were configured
            // and one is reset, it goes from 2 to 1 and the flag stays; the second brings it to 0
            // and clears the flag. A failed one keeps the count above 0, and with it the flag.
            if (--ConfiguredCount == 0 &&
                !WriteConfiguredFlag(kDialUpConfiguredValue, 0, state.DialUpConfigured)) {
                m_app.ShowProxyError(text::kIEResetFailed.key, text::kIEResetFailed.text);
                ok = false;
            }
        }
    }
    inet::notifySettingsChanged();
    return ok;
}

bool CIEConnectionList::IsConnectionProxySet(std::string_view connection) const {
    const reg::Key key = reg::root(reg::Root::CurrentUser).open(inet::kConnectionsKey);
    reg::Value value;
    if (!key || key.readValue(connection, value) != reg::Status::Success) {
        return false;
    }
    return ConnectionValuePointsAtBlocker(value.data);
}

// Looks at the LAN and legacy values as well as the dial-up ones, since names are not filtered
// here.
bool CIEConnectionList::IsAnyConnectionProxySet() const {
    const reg::Key key = reg::root(reg::Root::CurrentUser).open(inet::kConnectionsKey);
    if (!key) {
        return false;
    }
    for (const reg::Value& value : key.values()) {
        if (ConnectionValuePointsAtBlocker(value.data)) {
            return true;
        }
    }
    return false;
}

bool CIEConnectionList::IsAnyDialUpConnectionProxySet() const {
    const reg::Key key = reg::root(reg::Root::CurrentUser).open(inet::kConnectionsKey);
    if (!key) {
        return false;
    }
    for (const reg::Value& value : key.values()) {
        if (IsDialUpConnection(value.name) && ConnectionValuePointsAtBlocker(value.data)) {
            return true;
        }
    }
    return false;
}

// With the proxy switch off or unreadable the answer is no, whatever the connections hold. With it
// on, the general server is compared first, and another server there still leaves the single
// connections to be asked.
bool CIEConnectionList::IsIEProxySet() const {
    const reg::Key key = InternetSettings(reg::Access::Read);
    if (!key) {
        return false;
    }
    std::uint32_t enable = 0;
    std::uint32_t size = sizeof enable;
    if (key.queryValue("ProxyEnable", nullptr, &enable, &size) != reg::Status::Success ||
        enable == 0) {
        return false;
    }
    char server[260];
    size = sizeof server;
    if (key.queryValue("ProxyServer", nullptr, server, &size) != reg::Status::Success) {
        return false;
    }
    const std::string_view text(server, size);
    // The size returned may include the terminating zero, so the text is cut at the first one
    // before it is compared.
    if (text.substr(0, text.find('\0')) == kIEProxyServer) {
        return true;
    }
    return IsAnyConnectionProxySet();
}

}  // namespace adsentry
