// Shortcut (.lnk) files in the desktop system's shell-link binary format.
//
// Reading understands the files the desktop shell writes: the header, the item-ID list
// (a path below "My Computer"), the link information (local base path, network share and
// common path suffix, in ANSI and Unicode), the string data (ANSI or Unicode) and the
// environment-variable block. The target is taken from the link information first, then
// from the item-ID list, then from the environment-variable block.
//
// Writing produces a file of the same format: the header, the link information with the
// target's volume and path (a Unicode copy of the path when it is not plain ASCII), the
// string data in Unicode and an empty extra-data list. Files are replaced atomically.
//
// Texts are UTF-8 on our side; ANSI texts in a file are read as Windows-1252 and written
// as Windows-1252 where they can be (a character it cannot hold becomes '?', and the
// Unicode copy keeps the exact text).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/fs.h"
#include "platform/machine.h"

namespace platform::shell {

// How the target's window is shown, numbered as the system numbers them.
namespace show {
inline constexpr std::uint32_t kNormal = 1;
inline constexpr std::uint32_t kMaximized = 3;
inline constexpr std::uint32_t kMinimizedNoActive = 7;
}  // namespace show

struct Shortcut {
    std::string target;         // the file or folder the shortcut opens
    std::string arguments;      // command-line arguments for the target
    std::string workingFolder;  // folder the target starts in
    std::string description;    // the comment shown as a tip
    std::string relativePath;   // the target relative to the shortcut file
    std::string iconLocation;   // file holding the icon
    std::int32_t iconIndex = 0;
    std::uint32_t showCommand = show::kNormal;
    std::uint16_t hotKey = 0;  // low byte the key, high byte the modifiers

    bool operator==(const Shortcut&) const = default;
};

// The volume a written target lies on; recorded in the file's link information.
struct LinkVolume {
    machine::DriveType type = machine::DriveType::Unknown;
    std::uint32_t serial = 0;
    std::string label;
};

// Reads a shortcut from its bytes. Empty when the bytes are not a shell link or are
// damaged; `problem` then says why.
std::optional<Shortcut> decodeShortcut(std::string_view bytes, std::string* problem = nullptr);

// The bytes of a shortcut file. Empty when a text is too long for the format (a string of
// more than 65,535 UTF-16 units); `problem` then says which.
std::optional<std::string> encodeShortcut(const Shortcut& shortcut, const LinkVolume& volume,
                                          std::string* problem = nullptr);

// The outcome of reading or writing a shortcut file: the file error, or `damaged` for a
// file that is not a readable shortcut, with a message naming the file.
struct ShortcutResult {
    fs::Error error = fs::Error::None;
    bool damaged = false;
    std::string message;

    explicit operator bool() const { return error == fs::Error::None && !damaged; }
};

// Reads the shortcut file at a path in the system's syntax.
ShortcutResult readShortcut(std::string_view path, Shortcut& shortcut);

// Writes (creates or replaces) the shortcut file at a path in the system's syntax, its
// volume taken from the machine's drive of the target. Refused: a read-only file or a
// folder in its place (AccessDenied), a missing folder (PathNotFound), a name the system
// cannot hold (InvalidName); the file is then left as it was.
ShortcutResult writeShortcut(std::string_view path, const Shortcut& shortcut);

}  // namespace platform::shell
