// NTFS file records, run lists and the list of system extents.
#include "wipewell/ntfs_records.h"

#include "wipewell/little_endian.h"

#include <algorithm>
#include <cstring>

namespace wipewell {

namespace {

// Turns raw NTFS bytes into checked structures and does interval arithmetic on disk ranges,
// working only on memory the caller supplies. ParseFileRecord repairs and walks one file record
// and has DecodeRunList expand the run list of each non-resident attribute. InsertSystemExtent
// keeps a list of ranges sorted and disjoint, and UncoveredRanges depends on that order to find
// the gaps. Offsets and lengths from the record are checked against its size before they are used,
// so damaged input yields false.
constexpr std::uint32_t kEndMarker = 0xFFFFFFFF;

}  // namespace

// Each run is a header byte, a length and a signed distance from the previous run's start. The
// bytes 11 08 64 11 04 F6 00 give 8 clusters at 100, then 4 at 90, as F6 is -10. On false, `runs`
// keeps what was decoded so far.
bool DecodeRunList(const std::uint8_t* bytes, std::size_t size, std::vector<NtfsRun>& runs) {
    runs.clear();
    std::int64_t lcn = 0;
    std::size_t at = 0;
    while (at < size) {
        const std::uint8_t header = bytes[at++];
        if (header == 0) {
            return true;
        }
        const std::size_t lengthBytes = header & 0x0F;
        const std::size_t offsetBytes = header >> 4;
        if (lengthBytes == 0 || lengthBytes > 8 || offsetBytes > 8 ||
            size - at < lengthBytes + offsetBytes) {
            return false;
        }
        std::uint64_t length = 0;
        for (std::size_t i = 0; i < lengthBytes; ++i) {
            length |= std::uint64_t{bytes[at + i]} << (8 * i);
        }
        at += lengthBytes;
        NtfsRun run;
        run.Clusters = length;
        // No offset bytes means a hole without clusters on disk. `lcn` stays as it is, so the next
        // distance counts from the last run that has a place.
        if (offsetBytes == 0) {
            run.Sparse = true;
        } else {
            std::uint64_t delta = 0;
            for (std::size_t i = 0; i < offsetBytes; ++i) {
                delta |= std::uint64_t{bytes[at + i]} << (8 * i);
            }
            // With 8 bytes the sign bit is already in place, and a shift by 64 would be undefined.
            if (offsetBytes < 8 && (bytes[at + offsetBytes - 1] & 0x80) != 0) {
                delta |= ~std::uint64_t{0} << (8 * offsetBytes);  // negative: sign-extend
            }
            at += offsetBytes;
            const auto signedDelta = static_cast<std::int64_t>(delta);
            // The overflow test comes before the sum. A negative distance cannot overflow, because
            // `lcn` is never below 0.
            if ((signedDelta > 0 && lcn > INT64_MAX - signedDelta) || lcn + signedDelta < 0) {
                return false;
            }
            lcn += signedDelta;
            run.Lcn = static_cast<std::uint64_t>(lcn);
        }
        runs.push_back(run);
    }
    return false;  // no end marker inside the bytes
}

// True with IsFile unset means the bytes are no file record, which is not an error. The buffer is
// changed in place, so parse it once per read: in a second pass the sector ends normally no longer
// match the update number.
bool ParseFileRecord(std::uint8_t* record, std::size_t size, std::uint16_t bytesPerSector,
                     NtfsFileRecord& out) {
    out = NtfsFileRecord{};
    if (size < 0x30 || std::memcmp(record, "FILE", 4) != 0) {
        return size >= 4;
    }
    out.IsFile = true;
    // The update sequence: one number, then the saved last two bytes of every sector.
    const std::size_t usaOffset = LoadLe16(record + 0x04);
    const std::size_t usaCount = LoadLe16(record + 0x06);
    // A record of 1024 bytes with 512-byte sectors needs a count of 3: the number itself and two
    // saved pairs.
    if (bytesPerSector < 512 || size % bytesPerSector != 0 ||
        usaCount != size / bytesPerSector + 1 || usaOffset + 2 * usaCount > size) {
        return false;
    }
    const std::uint8_t* usa = record + usaOffset;
    for (std::size_t i = 1; i < usaCount; ++i) {
        std::uint8_t* tail = record + i * bytesPerSector - 2;
        if (tail[0] != usa[0] || tail[1] != usa[1]) {
            return false;  // a torn write: the record is not whole
        }
        tail[0] = usa[2 * i];
        tail[1] = usa[2 * i + 1];
    }
    std::size_t at = LoadLe16(record + 0x14);
    while (true) {
        if (at + 8 > size) {
            return false;
        }
        const std::uint32_t type = LoadLe32(record + at);
        if (type == kEndMarker) {
            return true;
        }
        const std::uint32_t length = LoadLe32(record + at + 4);
        // The minimum length also guarantees that the walk moves forward and ends.
        if (length < 0x18 || length > size - at || length % 8 != 0) {
            return false;
        }
        const std::uint8_t* a = record + at;
        NtfsAttribute attribute;
        attribute.Type = type;
        attribute.NonResident = a[8] != 0;
        if (attribute.NonResident) {
            if (length < 0x40) {
                return false;
            }
            const std::size_t runs = LoadLe16(a + 0x20);
            if (runs >= length || !DecodeRunList(a + runs, length - runs, attribute.Runs)) {
                return false;
            }
        } else if (type == kNtfsFileName) {
            const std::uint32_t valueLength = LoadLe32(a + 0x10);
            const std::size_t value = LoadLe16(a + 0x14);
            // `value` is checked first, so that length - value cannot wrap around.
            if (value > length || valueLength > length - value || valueLength < 66) {
                return false;
            }
            const std::size_t chars = a[value + 64];
            // The name starts at byte 66 with two bytes per character, so 5 characters need 76
            // bytes.
            if (66 + 2 * chars > valueLength) {
                return false;
            }
            for (std::size_t i = 0; i < chars; ++i) {
                const std::uint16_t c = LoadLe16(a + value + 66 + 2 * i);
                attribute.FileName += c < 0x100 ? static_cast<char>(c) : '?';
            }
        }
        out.Attributes.push_back(std::move(attribute));
        at += length;
    }
}

// Expects and keeps a sorted list whose ranges neither overlap nor touch. Adding 20-30 to 10-20
// and 30-40 first extends the range before to 10-30, then swallows the one after, leaving 10-40.
void InsertSystemExtent(std::vector<SystemExtent>& extents, SystemExtent extent) {
    if (extent.Length == 0) {
        return;
    }
    auto it = std::lower_bound(
        extents.begin(), extents.end(), extent.Start,
        [](const SystemExtent& e, std::uint64_t start) { return e.Start < start; });
    // Join with the range before when it reaches the new one.
    if (it != extents.begin() && std::prev(it)->End() >= extent.Start) {
        --it;
        const std::uint64_t end = std::max(it->End(), extent.End());
        it->Length = end - it->Start;
    } else {
        it = extents.insert(it, extent);
    }
    // Swallow the ranges after it that it reaches.
    auto next = std::next(it);
    while (next != extents.end() && next->Start <= it->End()) {
        const std::uint64_t end = std::max(it->End(), next->End());
        it->Length = end - it->Start;
        next = extents.erase(next);
    }
}

// `at` is the first position not yet dealt with. For 0 to 100 with extents 10-20 and 50-120 the
// result is 0-10 and 20-50; `at` then stands at 120, so no tail is added. An empty span gives an
// empty list.
std::vector<SystemExtent> UncoveredRanges(std::uint64_t begin, std::uint64_t end,
                                          const std::vector<SystemExtent>& extents) {
    std::vector<SystemExtent> out;
    std::uint64_t at = begin;
    for (const SystemExtent& e : extents) {
        if (at >= end) {
            break;
        }
        if (e.End() <= at) {
            continue;
        }
        if (e.Start > at) {
            const std::uint64_t stop = std::min(e.Start, end);
            out.push_back({stop - at, at});
        }
        at = std::max(at, e.End());
    }
    if (at < end) {
        out.push_back({end - at, at});
    }
    return out;
}

}  // namespace wipewell
