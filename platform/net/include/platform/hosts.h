// The machine's hosts file: names that resolve without asking the resolver.
//
// The file lies where the machine's OS version keeps it: <Windows>\system32\drivers\etc\hosts
// on the NT family, <Windows>\hosts on the 9x family. Its syntax is the desktop system's: one
// IPv4 address and one or more names a line, separated by blanks or tabs; "#" starts a comment
// that runs to the end of the line; CR LF or LF ends a line; names compare without case; the
// first line naming a name gives its address. Lines whose first field is not an IPv4 address
// are skipped.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace platform::net {

// The longest name a hosts line can give; longer ones are skipped.
inline constexpr std::size_t kMaxHostsName = 255;
// How much of a hosts file is read: lines past it are not seen.
inline constexpr std::size_t kMaxHostsFileBytes = 16u << 20;

// The names of a hosts file's text (lower case) and their addresses (host byte order).
using HostsTable = std::unordered_map<std::string, std::uint32_t>;
HostsTable parseHostsText(std::string_view text);

// The machine's hosts file on the host; empty when the machine cannot be loaded.
std::optional<std::filesystem::path> hostsFilePath();

// The address the machine's hosts file gives a name. The file is read again whenever it
// changed (its time stamp, size or identity), so an edit takes effect at the next lookup.
std::optional<std::uint32_t> lookupHostsFile(std::string_view name);

}  // namespace platform::net
