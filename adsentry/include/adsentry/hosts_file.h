// The system hosts file: the alias line that maps the proxy's host alias to 127.0.0.1, and the
// whole file replaced by a prepared copy for banner blocking.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "adsentry/hosts_text.h"

namespace adsentry {

// The largest hosts file read; a larger one counts as unreadable.
inline constexpr std::size_t kMaxHostsFileBytes = 64 * 1024 * 1024;

// The comment line of a hosts file the program had to create.
inline constexpr std::string_view kCreatedHostsLine = "// Created By Quorvane Popup Killer.\r\n";

// The hosts file of the machine: <Windows>\system32\drivers\etc\hosts on the NT family,
// <Windows>\hosts otherwise.
std::string HostsFilePath();

// The hosts path, after creating a missing file from the sample beside it (the same name plus
// ".sam") or with kCreatedHostsLine; empty when the file can neither be read nor created.
std::string LocateHostsFile();

// Whether the hosts file names a host containing the alias (false when it cannot be read).
bool HostsContainsAlias(std::string_view alias);

// Adds "<address> TAB <alias> CR LF" as a line of its own at the end of the hosts file unless
// the alias is there already; the file is replaced whole, then left archive, system, hidden
// and read-only. True when the alias is in the file afterwards.
bool AddHostsAlias(std::string_view address, std::string_view alias);

// Archive, system and hidden, plus read-only when asked; false when they could not be set.
bool SetHostsFileAttributes(std::string_view path, bool readOnly);

}  // namespace adsentry
