// What the file system of an image drive tells about itself: the name its boot sector gives
// and the volume label it holds.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <string_view>
#include <vector>

#include "platform/detail/machine_internal.h"

namespace platform::machine {
namespace {

constexpr std::size_t kBootSectorSize = 512;

std::uint16_t loadLe16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}
std::uint32_t loadLe32(const std::uint8_t* p) {
    return loadLe16(p) | std::uint32_t{loadLe16(p + 2)} << 16;
}
std::uint64_t loadLe64(const std::uint8_t* p) {
    return loadLe32(p) | std::uint64_t{loadLe32(p + 4)} << 32;
}

bool isPowerOfTwo(std::uint64_t value) {
    return value != 0 && (value & (value - 1)) == 0;
}

std::string fileSystemOfBootSector(const std::uint8_t* sector) {
    const std::string_view s(reinterpret_cast<const char*>(sector), kBootSectorSize);
    if (s.substr(3, 8) == "NTFS    ") {
        return "NTFS";
    }
    if (s.substr(0x52, 5) == "FAT32") {
        return "FAT32";
    }
    if (s.substr(0x36, 3) == "FAT") {
        return "FAT";
    }
    return "RAW";
}

// A character of a label as the programs see it: printable ASCII as it is, anything else
// (another code page's letter, a control character) as a question mark.
char labelCharacter(unsigned c) {
    return c >= 0x20 && c < 0x7F ? static_cast<char>(c) : '?';
}

// --- FAT ---

constexpr std::size_t kDirectoryEntrySize = 32;
constexpr std::uint8_t kAttributeVolumeLabel = 0x08;
constexpr std::uint8_t kAttributeDirectory = 0x10;
constexpr std::uint8_t kLongNameEntry = 0x0F;
constexpr std::uint8_t kDeletedEntry = 0xE5;
// A FAT directory holds at most 65,536 entries; this also ends a cluster chain that loops.
constexpr std::uint64_t kMostDirectoryEntries = 65536;
constexpr std::uint32_t kFat32ClusterMask = 0x0FFFFFFF;
constexpr std::uint32_t kFat32EndOfChain = 0x0FFFFFF8;

enum class EntryScan { Found, EndOfDirectory, GoOn };

// Looks through directory entries for the volume label.
EntryScan scanEntries(const std::uint8_t* bytes, std::size_t size, std::string& label) {
    for (std::size_t at = 0; at + kDirectoryEntrySize <= size; at += kDirectoryEntrySize) {
        const std::uint8_t* entry = bytes + at;
        if (entry[0] == 0) {
            return EntryScan::EndOfDirectory;
        }
        const std::uint8_t attributes = entry[11];
        if (entry[0] == kDeletedEntry || attributes == kLongNameEntry ||
            (attributes & kAttributeVolumeLabel) == 0 || (attributes & kAttributeDirectory) != 0) {
            continue;
        }
        label.clear();
        for (std::size_t i = 0; i < 11; ++i) {
            // A first byte of 05h stands for E5h, which marks a deleted entry there.
            const unsigned c = i == 0 && entry[0] == 0x05 ? kDeletedEntry : entry[i];
            label += labelCharacter(c);
        }
        label.erase(label.find_last_not_of(' ') + 1);
        return EntryScan::Found;
    }
    return EntryScan::GoOn;
}

std::string fatLabel(const std::uint8_t* boot, bool fat32, const VolumeReader& read) {
    const std::uint32_t bytesPerSector = loadLe16(boot + 0x0B);
    const std::uint32_t sectorsPerCluster = boot[0x0D];
    const std::uint32_t reservedSectors = loadLe16(boot + 0x0E);
    const std::uint32_t fatCount = boot[0x10];
    const std::uint32_t rootEntries = loadLe16(boot + 0x11);
    const std::uint64_t sectorsPerFat = fat32 ? loadLe32(boot + 0x24) : loadLe16(boot + 0x16);
    if (bytesPerSector < 512 || bytesPerSector > 4096 || !isPowerOfTwo(bytesPerSector) ||
        !isPowerOfTwo(sectorsPerCluster) || reservedSectors == 0 || fatCount == 0 ||
        sectorsPerFat == 0) {
        return {};
    }
    // Below 2^53 with every field at its largest.
    const std::uint64_t afterFats = (reservedSectors + fatCount * sectorsPerFat) * bytesPerSector;
    std::vector<std::uint8_t> sector(bytesPerSector);
    std::string label;
    if (!fat32) {
        // FAT12 and FAT16: the root directory follows the tables, a fixed number of entries.
        const std::uint64_t rootBytes = std::uint64_t{rootEntries} * kDirectoryEntrySize;
        for (std::uint64_t done = 0; done < rootBytes; done += bytesPerSector) {
            const auto n =
                static_cast<std::size_t>(std::min<std::uint64_t>(bytesPerSector, rootBytes - done));
            if (!read(afterFats + done, sector.data(), n)) {
                return {};
            }
            if (scanEntries(sector.data(), n, label) != EntryScan::GoOn) {
                return label;
            }
        }
        return {};
    }
    // FAT32: the root directory is a chain of clusters from the boot sector's root cluster;
    // the table's entry of each cluster names the next.
    const std::uint64_t clusterBytes = std::uint64_t{bytesPerSector} * sectorsPerCluster;
    const std::uint64_t fatOffset = std::uint64_t{reservedSectors} * bytesPerSector;
    const std::uint64_t tableEntries = sectorsPerFat * bytesPerSector / 4;
    std::uint32_t cluster = loadLe32(boot + 0x2C) & kFat32ClusterMask;
    std::uint64_t entriesLeft = kMostDirectoryEntries;
    while (entriesLeft > 0) {
        if (cluster < 2 || cluster >= tableEntries) {
            return {};
        }
        const std::uint64_t start = afterFats + (cluster - 2) * clusterBytes;
        for (std::uint32_t s = 0; s < sectorsPerCluster && entriesLeft > 0; ++s) {
            if (!read(start + std::uint64_t{s} * bytesPerSector, sector.data(), sector.size())) {
                return {};
            }
            if (scanEntries(sector.data(), sector.size(), label) != EntryScan::GoOn) {
                return label;
            }
            entriesLeft -=
                std::min<std::uint64_t>(entriesLeft, bytesPerSector / kDirectoryEntrySize);
        }
        std::uint8_t next[4] = {};
        if (!read(fatOffset + std::uint64_t{cluster} * 4, next, sizeof next)) {
            return {};
        }
        cluster = loadLe32(next) & kFat32ClusterMask;
        if (cluster >= kFat32EndOfChain) {
            return {};
        }
    }
    return {};
}

// --- NTFS ---

constexpr std::uint64_t kVolumeRecord = 3;  // $Volume in the master file table
constexpr std::size_t kUpdateSequenceStride = 512;
constexpr std::uint32_t kAttributeEnd = 0xFFFFFFFF;
constexpr std::uint32_t kVolumeName = 0x60;
constexpr std::uint16_t kRecordInUse = 0x0001;

// Puts back the last two bytes of every 512-byte stride of a file record, which its update
// sequence array holds; false for a record that is no file record or was not written whole.
bool applyUpdateSequence(std::vector<std::uint8_t>& record) {
    if (std::memcmp(record.data(), "FILE", 4) != 0) {
        return false;
    }
    const std::size_t offset = loadLe16(record.data() + 0x04);
    const std::size_t count = loadLe16(record.data() + 0x06);
    if (count != record.size() / kUpdateSequenceStride + 1 || offset + 2 * count > record.size()) {
        return false;
    }
    for (std::size_t i = 1; i < count; ++i) {
        std::uint8_t* tail = record.data() + i * kUpdateSequenceStride - 2;
        if (tail[0] != record[offset] || tail[1] != record[offset + 1]) {
            return false;
        }
        tail[0] = record[offset + 2 * i];
        tail[1] = record[offset + 2 * i + 1];
    }
    return true;
}

// UTF-16 (little-endian) as UTF-8; a character that is no printable one, or a surrogate
// without its pair, becomes a question mark.
std::string utf8OfUtf16(const std::uint8_t* bytes, std::size_t units) {
    std::string out;
    for (std::size_t i = 0; i < units; ++i) {
        std::uint32_t c = loadLe16(bytes + 2 * i);
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < units) {
            const std::uint32_t low = loadLe16(bytes + 2 * i + 2);
            if (low >= 0xDC00 && low < 0xE000) {
                c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
                ++i;
            }
        }
        if (c < 0x80 || (c >= 0xD800 && c < 0xE000) || (c >= 0x80 && c < 0xA0)) {
            out += labelCharacter(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | c >> 6);
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | c >> 12);
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | c >> 18);
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

std::string ntfsLabel(const std::uint8_t* boot, const VolumeReader& read) {
    const std::uint64_t bytesPerSector = loadLe16(boot + 0x0B);
    if (bytesPerSector < 256 || bytesPerSector > 4096 || !isPowerOfTwo(bytesPerSector)) {
        return {};
    }
    // Sectors per cluster; above 80h, clusters of 2 to the power of (256 - value) sectors.
    const unsigned clusterField = boot[0x0D];
    const std::uint64_t sectorsPerCluster =
        clusterField <= 0x80
            ? clusterField
            : (256 - clusterField <= 12 ? std::uint64_t{1} << (256 - clusterField) : 0);
    if (!isPowerOfTwo(sectorsPerCluster)) {
        return {};
    }
    const std::uint64_t clusterBytes = bytesPerSector * sectorsPerCluster;
    // Clusters per file record; a negative value gives the record's size as 2 to the power of
    // its magnitude.
    const auto recordField = static_cast<std::int8_t>(boot[0x40]);
    std::uint64_t recordBytes = 0;
    if (recordField > 0) {
        recordBytes = static_cast<std::uint64_t>(recordField) * clusterBytes;
    } else if (recordField < 0 && -recordField <= 16) {
        recordBytes = std::uint64_t{1} << -recordField;
    }
    if (recordBytes < kUpdateSequenceStride || recordBytes > 65536 ||
        recordBytes % kUpdateSequenceStride != 0) {
        return {};
    }
    const std::uint64_t mftCluster = loadLe64(boot + 0x30);
    if (mftCluster >
        (std::numeric_limits<std::uint64_t>::max() - kVolumeRecord * recordBytes) / clusterBytes) {
        return {};
    }
    std::vector<std::uint8_t> record(recordBytes);
    if (!read(mftCluster * clusterBytes + kVolumeRecord * recordBytes, record.data(),
              record.size()) ||
        !applyUpdateSequence(record) || (loadLe16(record.data() + 0x16) & kRecordInUse) == 0) {
        return {};
    }
    // The attributes, each with its type and length, up to the end marker.
    std::size_t at = loadLe16(record.data() + 0x14);
    while (at + 8 <= record.size()) {
        const std::uint8_t* attribute = record.data() + at;
        const std::uint32_t type = loadLe32(attribute);
        const std::uint32_t length = loadLe32(attribute + 4);
        if (type == kAttributeEnd || length < 0x18 || length > record.size() - at ||
            length % 8 != 0) {
            return {};
        }
        if (type == kVolumeName && attribute[8] == 0) {
            const std::uint32_t valueLength = loadLe32(attribute + 0x10);
            const std::size_t value = loadLe16(attribute + 0x14);
            if (value > length || valueLength > length - value) {
                return {};
            }
            return utf8OfUtf16(attribute + value, valueLength / 2);
        }
        at += length;
    }
    return {};
}

// An image file opened for reading. Only a regular file is opened, without waiting, and its
// type is checked again on what was opened, so a FIFO or a device swapped in after the first
// look is never read either.
class ImageFile {
  public:
    explicit ImageFile(const std::filesystem::path& image) {
        struct stat st {};
        if (::stat(image.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
            return;
        }
        fd_ = ::open(image.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd_ >= 0 && (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode))) {
            ::close(fd_);
            fd_ = -1;
        }
    }
    ~ImageFile() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    ImageFile(const ImageFile&) = delete;
    ImageFile& operator=(const ImageFile&) = delete;

    VolumeReader reader() const {
        return [this](std::uint64_t offset, std::uint8_t* buffer, std::size_t size) {
            return read(offset, buffer, size);
        };
    }

  private:
    bool read(std::uint64_t offset, std::uint8_t* buffer, std::size_t size) const {
        if (fd_ < 0 ||
            offset > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max()) - size) {
            return false;
        }
        std::size_t got = 0;
        while (got < size) {
            const ssize_t n =
                ::pread(fd_, buffer + got, size - got, static_cast<off_t>(offset + got));
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n <= 0) {
                return false;
            }
            got += static_cast<std::size_t>(n);
        }
        return true;
    }

    int fd_ = -1;
};

}  // namespace

std::string fileSystemOfVolume(const VolumeReader& read) {
    std::uint8_t boot[kBootSectorSize] = {};
    return read(0, boot, sizeof boot) ? fileSystemOfBootSector(boot) : "RAW";
}

std::string labelOfVolume(const VolumeReader& read) {
    std::uint8_t boot[kBootSectorSize] = {};
    if (!read(0, boot, sizeof boot)) {
        return {};
    }
    const std::string fileSystem = fileSystemOfBootSector(boot);
    if (fileSystem == "NTFS") {
        return ntfsLabel(boot, read);
    }
    if (fileSystem == "FAT32" || fileSystem == "FAT") {
        return fatLabel(boot, fileSystem == "FAT32", read);
    }
    return {};
}

std::string fileSystemOfImage(const std::filesystem::path& image) {
    const ImageFile file(image);
    return fileSystemOfVolume(file.reader());
}

std::string labelOfImage(const std::filesystem::path& image) {
    const ImageFile file(image);
    return labelOfVolume(file.reader());
}

std::string volumeLabel(const Drive& drive) {
    if (drive.label) {
        return *drive.label;
    }
    return drive.isImage() ? labelOfImage(drive.image) : std::string();
}

}  // namespace platform::machine
