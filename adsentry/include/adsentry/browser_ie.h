// Internet Explorer and AOL, which share the system's internet settings: the proxy options of
// the LAN and of each dial-up connection, pointed at the blocker or back to a direct
// connection.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "adsentry/browser_config_app.h"
#include "adsentry/browser_state.h"
#include "adsentry/browser_texts.h"

namespace adsentry {

struct DialUpConnectionInfo {
    // The connection's name: the name of its value under the Connections key.
    std::string name;
    // The wizard must not let the row be chosen: in set mode the connection already points at
    // the blocker, in reset mode it does not.
    int locked = 0;
    // The user ticked the row in the wizard.
    int checked = 0;
};

// A connection's settings value points at the blocker: within its first 256 bytes, the
// low byte of the flags (offset 8) is exactly 3 (direct plus proxy) and the proxy text
// (length at offset 12, text from offset 16) equals kIEProxyServer.
bool ConnectionValuePointsAtBlocker(std::string_view value);

class CIEConnectionList {
  public:
    explicit CIEConnectionList(CProxyConfigApp& app);
    virtual ~CIEConnectionList();
    CIEConnectionList(const CIEConnectionList&) = delete;
    CIEConnectionList& operator=(const CIEConnectionList&) = delete;

    // Points one connection (empty: the LAN) at `proxyServer`, with direct connections
    // allowed and "local" as the bypass list. On failure shows message 2241 and returns false.
    bool SetConnectionOptions(std::string_view connection, std::string_view proxyServer);
    // Switches one connection (empty: the LAN) to a direct connection; server and bypass list
    // stay. On failure shows message 2244 and returns false.
    bool DisableConnectionProxy(std::string_view connection);

    // Fills the list, the locked table and the counts from the dial-up connections.
    void EnumDialUpConnections(ProxyListMode mode);

    // The wizard's Finish: the LAN when `lan` is chosen, the ticked connections when `dialUp`
    // is. The uninstall helper resets the LAN and every connection that points at the
    // blocker. False when a step failed (it was shown).
    bool SetIEProxy(bool lan, bool dialUp);
    bool ResetIEProxy(bool lan, bool dialUp);

    bool IsConnectionProxySet(std::string_view connection) const;
    // Some value of the Connections key, the LAN's included, points at the blocker.
    bool IsAnyConnectionProxySet() const;
    // Some dial-up connection (not the LAN's values) points at the blocker.
    bool IsAnyDialUpConnectionProxySet() const;
    // The proxy is switched on and ProxyServer names the blocker, or some connection does.
    bool IsIEProxySet() const;

    std::vector<DialUpConnectionInfo>& Connections() { return m_connections; }
    const std::vector<int>& LockedTable() const { return m_lockedTable; }

    std::uint32_t ConnectionCount = 0;
    int LockedCount = 0;
    // The connections that point at the blocker (reset mode and uninstall helper); lowered by
    // each connection reset.
    int ConfiguredCount = 0;

  private:
    bool WriteProxyHttp11(std::uint32_t value, const LangText& failure);

    CProxyConfigApp& m_app;
    ProxyListMode m_mode = ProxyListMode::Set;
    std::vector<DialUpConnectionInfo> m_connections;
    std::vector<int> m_lockedTable;
};

}  // namespace adsentry
