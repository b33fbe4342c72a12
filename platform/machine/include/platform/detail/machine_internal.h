// Pieces of the machine module shared between its source files and with the modules built
// directly on it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/machine.h"

namespace platform::machine {

// parsePath against a given machine (relative paths start at its mapping of the host's
// current folder; without a machine they are refused).
std::optional<WindowsPath> parsePathOn(const Machine* machine, std::string_view path);

// The host path of `path` on a folder drive, found component by component without case.
std::optional<std::filesystem::path> mapToHost(const Drive& drive, const WindowsPath& path);

// The path in the system's syntax of a host path, on the folder drive that holds it most
// closely.
std::optional<std::string> mapToWindows(const std::vector<Drive>& drives,
                                        const std::filesystem::path& host);

// The file-system name written in the boot sector of an image ("NTFS", "FAT32", "FAT"), or
// "RAW" when it names none.
std::string fileSystemOfImage(const std::filesystem::path& image);

// A lock file of the machine (`<root>/locks/<name>`), its folder created when missing, for
// changes that several processes of the machine make to shared files.
std::filesystem::path lockFile(const Machine& machine, std::string_view name);

}  // namespace platform::machine
