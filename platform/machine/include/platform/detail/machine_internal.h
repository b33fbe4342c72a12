// Pieces of the machine module shared between its source files and with the modules built
// directly on it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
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

// Reads `size` bytes at byte `offset` of a volume; false unless all of them are there.
using VolumeReader =
    std::function<bool(std::uint64_t offset, std::uint8_t* buffer, std::size_t size)>;

// The file-system name a volume's boot sector names ("NTFS", "FAT32", "FAT"), or "RAW" when it
// names none or cannot be read.
std::string fileSystemOfVolume(const VolumeReader& read);

// The label a FAT or NTFS volume holds in its own structures: the volume-label entry of the
// FAT root directory (FAT32: along its cluster chain), or the volume name in the $Volume
// record of NTFS. Every offset, size and count read from the volume is checked before use;
// a volume whose structures make no sense gives an empty label.
std::string labelOfVolume(const VolumeReader& read);

// The same for an image file. Only a regular file is read: a device is never opened and a
// FIFO never waited on.
std::string fileSystemOfImage(const std::filesystem::path& image);
std::string labelOfImage(const std::filesystem::path& image);

// A lock file of the machine (`<root>/locks/<name>`), its folder created when missing, for
// changes that several processes of the machine make to shared files.
std::filesystem::path lockFile(const Machine& machine, std::string_view name);

}  // namespace platform::machine
