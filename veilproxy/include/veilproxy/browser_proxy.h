// Pointing the browsers at the local proxy while the program runs, and taking them back:
// Internet Explorer (and everything else that uses the system's Internet settings) through
// the registry, Mozilla through the prefs.js of the first profile found, Opera through the
// [Proxy] section of the first opera6.ini found. A reset writes fixed values that switch
// the proxy off; nothing of the earlier settings is kept. Each says whether the browser's
// settings were written (true also when the browser is not there): false when a registry
// value or a settings file could not be written (a read-only registry or file, a full disk).
// The machine-wide values that only an administrator may write do not count.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace veilproxy {

bool SetIEProxy(std::string_view host, int port);
bool ResetIEProxy();
bool SetMozillaProxy(std::string_view host, int port);
bool ResetMozillaProxy();
bool SetOperaProxy(std::string_view host, int port);
bool ResetOperaProxy();

// A per-connection settings record with its proxy bit set (or cleared) and its proxy
// server text replaced by `server`; the rest of the record is carried over byte for byte.
// Nothing for a record shorter than 16 bytes, one whose server length runs past its end,
// or one that would grow past the registry value buffer.
std::optional<std::vector<std::uint8_t>> RewriteConnectionRecord(
    const std::vector<std::uint8_t>& record, bool useProxy, std::string_view server);

// The prefs.js that SetMozillaProxy edits, and the opera6.ini that SetOperaProxy edits
// (system syntax); empty when there is none.
std::string FindMozillaPrefs();
std::string FindOperaIni();

}  // namespace veilproxy
