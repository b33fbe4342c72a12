// The internet layer's per-connection settings: for the LAN and for each dial-up connection,
// the proxy type flags, the proxy server, the bypass list and the configuration script's
// address.
//
// The system keeps them in the registry of the current user, below
//   HKEY_CURRENT_USER\Software\Microsoft\Windows\CurrentVersion\Internet Settings\Connections
// as one binary value per connection, named after it ("DefaultConnectionSettings" for the
// LAN). A record, all numbers 32-bit little endian:
//   offset 0   version
//   offset 4   change counter, raised by every change
//   offset 8   flags (ProxyFlag bits)
//   offset 12  length of the proxy server text, then the text (no terminating zero)
//   then       length of the bypass list, then the list
//   then       length of the configuration script's address, then the address
//   then       what the system keeps about automatic detection, carried over unchanged
// Changing the LAN's settings also changes the values the older programs read in
// Internet Settings itself: ProxyEnable (1 while the proxy flag is set), ProxyServer and
// ProxyOverride (the bypass list).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/registry.h"

namespace platform::inet {

inline constexpr std::string_view kInternetSettingsKey =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings";
inline constexpr std::string_view kConnectionsKey =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings\\Connections";
// The value of the LAN's record.
inline constexpr std::string_view kLanRecord = "DefaultConnectionSettings";

// Proxy type flags of a connection.
namespace proxytype {
inline constexpr std::uint32_t kDirect = 0x1;
inline constexpr std::uint32_t kProxy = 0x2;
inline constexpr std::uint32_t kAutoProxyUrl = 0x4;
inline constexpr std::uint32_t kAutoDetect = 0x8;
}  // namespace proxytype

// One connection's record.
struct ConnectionRecord {
    std::uint32_t version = 0x46;
    std::uint32_t counter = 0;
    std::uint32_t flags = proxytype::kDirect;
    std::string proxyServer;
    std::string proxyBypass;
    std::string autoConfigUrl;
    // The detection fields behind the texts, kept as they are.
    std::string detection = std::string(32, '\0');

    bool operator==(const ConnectionRecord&) const = default;
};

// Reads a record; empty when it is shorter than its fields say.
std::optional<ConnectionRecord> parseConnectionRecord(std::string_view bytes);
std::string formatConnectionRecord(const ConnectionRecord& record);

// The options of one change; those left empty keep their values.
struct ConnectionOptions {
    std::optional<std::uint32_t> flags;
    std::optional<std::string> proxyServer;
    std::optional<std::string> proxyBypass;
    std::optional<std::string> autoConfigUrl;
};

// Changes the options of a connection (an empty name: the LAN). A connection without a
// record gets a new one. Fails, changing nothing, when a record cannot be read as one
// (InvalidParameter) or the registry refuses the change (its status).
registry::Status setConnectionOptions(std::string_view connection,
                                      const ConnectionOptions& options);

// The record of a connection (an empty name: the LAN); empty when it has none or it cannot
// be read.
std::optional<ConnectionRecord> connectionOptions(std::string_view connection);

// After a change, notifySettingsChanged (platform/inet.h) tells the running browsers.

}  // namespace platform::inet
