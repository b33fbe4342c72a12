// INFO2, the index of a drive's recycle folder: which deleted item is which file it was.
//
// Layout (little-endian): a 20-byte header (version, a reserved number, the index the next
// deleted item gets, the size of one record, the bytes of the items in the bin as a 32-bit
// number), then one record per deleted item: its original path in the ANSI code page (260
// bytes, zero-filled; a first byte of zero marks an item that left the bin), its index
// (the n of its name "D<drive letter><n><extension>"), its drive number (0 for A:), the
// time it was deleted (100-ns intervals since 1601), its size as a 32-bit number and, in
// records of 800 bytes, the original path again in UTF-16 (260 characters).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::shell {

struct Info2Record {
    std::string originalPath;  // empty: the item has left the bin
    std::uint32_t index = 0;
    std::uint32_t driveNumber = 0;
    std::uint64_t deletionTime = 0;
    std::uint32_t size = 0;
};

struct Info2 {
    std::uint32_t version = 5;
    std::uint32_t nextIndex = 0;
    std::uint32_t recordSize = 800;  // 280 (ANSI only) or 800
    std::uint32_t totalSize = 0;
    std::vector<Info2Record> records;
};

inline constexpr std::size_t kInfo2HeaderSize = 20;
inline constexpr std::size_t kInfo2PathSize = 260;

// Parses INFO2; nothing when the header or a record does not fit, the record size is not
// one of the two, or a path is not terminated within its field.
std::optional<Info2> parseInfo2(std::string_view bytes);
// The file's bytes. Paths longer than 259 bytes are cut.
std::string serializeInfo2(const Info2& info);

}  // namespace platform::shell
