#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>

#include "adsentry/browser_state.h"
#include "platform/registry.h"

namespace adsentry {
namespace {

namespace reg = platform::registry;

constexpr std::string_view kInternetSettingsKey =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings";
constexpr std::string_view kConnectionsKey =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings\\Connections";

// A connection's settings value: the proxy flags at offset 8, the length of the proxy-server
// text at offset 12, the text from offset 16.
constexpr std::size_t kConnectionBuffer = 256;
constexpr std::size_t kFlagsOffset = 8;
constexpr std::size_t kLengthOffset = 12;
constexpr std::size_t kServerOffset = 16;
constexpr unsigned char kDirectAndProxy = 3;

}  // namespace

bool CIEConnectionList::IsConnectionProxySet(std::string_view connection) const {
    const reg::Key key = reg::root(reg::Root::CurrentUser).open(kConnectionsKey, reg::Access::Read);
    if (!key) {
        return false;
    }
    // A value longer than the buffer is read no further than the buffer holds.
    reg::Value value;
    if (key.readValue(connection, value) != reg::Status::Success) {
        return false;
    }
    const std::string_view bytes(value.data.data(),
                                 std::min(value.data.size(), kConnectionBuffer));
    if (bytes.size() <= kLengthOffset) {
        return false;
    }
    const std::size_t length = static_cast<unsigned char>(bytes[kLengthOffset]);
    if (static_cast<unsigned char>(bytes[kFlagsOffset]) != kDirectAndProxy ||
        kServerOffset + length > bytes.size()) {
        return false;
    }
    return bytes.substr(kServerOffset, length) == kIEProxyServer;
}

bool CIEConnectionList::IsAnyConnectionProxySet() const {
    const reg::Key key = reg::root(reg::Root::CurrentUser).open(kConnectionsKey, reg::Access::Read);
    if (!key) {
        return false;
    }
    for (const reg::Value& value : key.values()) {
        if (IsConnectionProxySet(value.name)) {
            return true;
        }
    }
    return false;
}

bool CIEConnectionList::IsIEProxySet() const {
    const reg::Key key =
        reg::root(reg::Root::CurrentUser).open(kInternetSettingsKey, reg::Access::All);
    if (!key) {
        return false;
    }
    std::uint32_t enable = 0;
    std::uint32_t size = sizeof enable;
    if (key.queryValue("ProxyEnable", nullptr, &enable, &size) != reg::Status::Success ||
        enable == 0) {
        return false;
    }
    const std::optional<std::string> server = key.readString("ProxyServer");
    if (!server) {
        return false;
    }
    return *server == kIEProxyServer || IsAnyConnectionProxySet();
}

}  // namespace adsentry
