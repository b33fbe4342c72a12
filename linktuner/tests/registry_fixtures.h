// Registries of fresh Windows 98 and Windows XP machines as the desktop system lays them out:
// the tuner's own key, Internet Explorer's settings, the TCP/IP parameters, the network
// adapters and the modem class.
#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "linktuner/tuner_app.h"
#include "platform/registry.h"

namespace linktuner::testing {

inline constexpr std::string_view kAppPath = "C:\\Program Files\\Quorvane\\Connection Accelerator";

struct Layout {
    // Windows 98: a dial-up adapter bound to TCP/IP (after a VPN adapter); its MaxMTU and
    // MaxMSS when set.
    bool dialUpAdapter = true;
    std::string maxMtu{};
    std::string maxMss{};
    // Windows XP: the MTU of the second of three interfaces when non-zero.
    std::uint32_t interfaceMtu = 0;
    // The Properties values of the modems 0000, 0001, ...
    std::vector<std::string> modems{};
    // Internet Explorer's connection limits when non-zero.
    std::uint32_t http10 = 0;
    std::uint32_t http11 = 0;
};

// Lays down the registry of the current machine for the family.
void LayDownRegistry(WindowsFamily family, const Layout& layout = {});

// A modem's Properties value: 32 bytes with the maximum port rate at bytes 24 to 27.
std::string ModemProperties(std::uint32_t maxPortRate);

// Both hive files (machine, then the current user's) as stored.
std::string HiveSnapshot();

// A value as stored, comparable and printable in test failures.
struct Stored {
    std::string name;
    platform::registry::ValueType type;
    std::string data;
    bool operator==(const Stored&) const = default;
};
void PrintTo(const Stored& v, std::ostream* out);

// The values of a key in creation order / one value, if present.
std::vector<Stored> ValuesOf(platform::registry::Root root, std::string_view path);
std::optional<Stored> ValueOf(platform::registry::Root root, std::string_view path,
                              std::string_view name);

// Shorthands on the current machine's registry.
platform::registry::Key OpenKey(platform::registry::Root root, std::string_view path);
platform::registry::Key CreateKey(platform::registry::Root root, std::string_view path);
std::string Sz(std::string_view text);
std::string Dword(std::uint32_t n);

}  // namespace linktuner::testing
