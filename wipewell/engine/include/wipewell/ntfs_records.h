// NTFS on-disk structures the whole-drive shredder reads: file records of the master file
// table with their update sequence, attributes and run lists, and the sorted list of the
// byte ranges that the file system's own files occupy.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace wipewell {

// One run of a non-resident attribute: `Clusters` clusters from cluster `Lcn` (a sparse run
// has no clusters on the disk).
struct NtfsRun {
    std::uint64_t Lcn = 0;
    std::uint64_t Clusters = 0;
    bool Sparse = false;
};

// Decodes a run list of at most `size` bytes. Cluster numbers are relative to the previous
// run's; a run that would start before cluster 0 or past 2^63, a field wider than 8 bytes or
// a list that runs past its bytes gives false.
bool DecodeRunList(const std::uint8_t* bytes, std::size_t size, std::vector<NtfsRun>& runs);

struct NtfsAttribute {
    std::uint32_t Type = 0;
    bool NonResident = false;
    std::vector<NtfsRun> Runs;  // non-resident attributes
    std::string FileName;       // file-name attributes (type 0x30), in the ANSI code page
};

struct NtfsFileRecord {
    bool IsFile = false;  // begins with "FILE"
    std::vector<NtfsAttribute> Attributes;
};

inline constexpr std::uint32_t kNtfsFileName = 0x30;
inline constexpr std::uint32_t kNtfsData = 0x80;

// Applies the record's update sequence (the last two bytes of each sector of the record were
// saved in its update sequence array) and parses its attributes. A record not beginning with
// "FILE" gives true with IsFile false; a record whose update sequence or attributes do not
// fit it gives false.
bool ParseFileRecord(std::uint8_t* record, std::size_t size, std::uint16_t bytesPerSector,
                     NtfsFileRecord& out);

// A range of volume bytes.
struct SystemExtent {
    std::uint64_t Length = 0;
    std::uint64_t Start = 0;
    std::uint64_t End() const { return Start + Length; }
};

// Adds a range to the list kept sorted by Start, joining it with ranges it touches or
// overlaps, so the list never holds two ranges that meet.
void InsertSystemExtent(std::vector<SystemExtent>& extents, SystemExtent extent);

// The parts of [begin, end) that no extent of the sorted list covers, in order.
std::vector<SystemExtent> UncoveredRanges(std::uint64_t begin, std::uint64_t end,
                                          const std::vector<SystemExtent>& extents);

}  // namespace wipewell
