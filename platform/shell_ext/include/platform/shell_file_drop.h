// The file-drop format: a list of paths in one block of memory, as the shell hands a
// selection or a drop to its extensions.
//
// Layout (little endian): a 20-byte header (offset of the first path, 4 bytes; the drop
// point, two signed 4-byte numbers; whether the point is in the non-client area, 4 bytes;
// whether the paths are UTF-16, 4 bytes), then at that offset each path followed by a zero
// character, and one more zero character after the last. Paths are 8-bit text (UTF-8 here)
// or UTF-16.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform::shell_ext {

inline constexpr std::size_t kFileDropHeaderSize = 20;

// A block holding `paths` (written as UTF-16 when `wide`).
std::vector<std::uint8_t> encodeFileDrop(const std::vector<std::string>& paths, bool wide = true);

// Reads the paths of a file-drop block. Every offset and length is checked against the
// block: a block too short for its header, an offset outside it, or a list without its end
// holds no path past the point where it breaks.
class FileDropReader {
  public:
    explicit FileDropReader(std::span<const std::uint8_t> block);

    // The number of paths.
    std::size_t count() const { return paths_.size(); }
    // The path at `index` as UTF-8 when it has at most `maxLength` characters; empty for an
    // index past the end and for a longer path (which a cut would turn into another path).
    std::optional<std::string> path(std::size_t index, std::size_t maxLength) const;

  private:
    struct Entry {
        std::string text;         // UTF-8
        std::size_t characters;  // in the block's own character width
    };
    std::vector<Entry> paths_;
};

}  // namespace platform::shell_ext
