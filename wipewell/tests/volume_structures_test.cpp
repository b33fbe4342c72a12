#include <gtest/gtest.h>

#include <cstring>

#include "drive_fixture.h"
#include "wipewell/ntfs_records.h"
#include "wipewell/volume_geometry.h"

namespace wipewell {
namespace {

using testing::ImageKind;

std::string BootSectorOf(const std::filesystem::path& image) {
    return testing::ReadHostFile(image).substr(0, 512);
}

bool Parse(const std::string& sector, std::uint32_t kind, std::uint64_t device, VolumeGeometry& g,
           VolumeLayout& l) {
    std::string why;
    return ParseBootSector(reinterpret_cast<const std::uint8_t*>(sector.data()), kind, device, g, l,
                           why);
}

class BootSectors : public ::testing::Test {
  protected:
    std::filesystem::path Make(ImageKind kind, int mib, std::vector<std::string> extra = {}) {
        const std::filesystem::path image = folder_.root() / "v.img";
        std::filesystem::remove(image);
        std::ofstream(image).close();
        std::filesystem::resize_file(image, std::uint64_t(mib) << 20);
        std::vector<std::string> args = std::move(extra);
        args.push_back(image.string());
        EXPECT_EQ(testing::RunTool(testing::Tool(kind == ImageKind::Ntfs ? "mkntfs" : "mkfs.fat"),
                                   args),
                  0);
        return image;
    }
    platform::testing::TempMachine folder_;
};

// Images made by the real tools around the small-volume edge: the 16-bit sector count of
// volumes under 32 MiB and FAT12-sized volumes.
TEST_F(BootSectors, ImagesOfTheRealTools) {
    struct Case {
        const char* name;
        ImageKind kind;
        int mib;
        std::vector<std::string> args;
        std::uint32_t parseAs;
        bool sane;
    };
    const Case cases[] = {
        {"FAT16, 16-bit sector count", ImageKind::Fat16, 16, {"-F", "16"}, file_system_kind::kFat16, true},
        {"FAT16 over 32 MiB", ImageKind::Fat16, 48, {"-F", "16"}, file_system_kind::kFat16, true},
        {"FAT32", ImageKind::Fat32, 40, {"-F", "32", "-s", "1"}, file_system_kind::kFat32, true},
        {"FAT12 is no FAT16", ImageKind::Fat16, 4, {"-F", "12"}, file_system_kind::kFat16, false},
        {"FAT16 read as FAT32", ImageKind::Fat16, 16, {"-F", "16"}, file_system_kind::kFat32, false},
        {"FAT32 read as FAT16", ImageKind::Fat32, 40, {"-F", "32", "-s", "1"}, file_system_kind::kFat16, false},
        {"NTFS", ImageKind::Ntfs, 16, {"-F", "-q", "-Q", "-s", "512"}, file_system_kind::kNtfs, true},
        {"FAT16 read as NTFS", ImageKind::Fat16, 16, {"-F", "16"}, file_system_kind::kNtfs, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::filesystem::path image = Make(c.kind, c.mib, c.args);
        const std::string sector = BootSectorOf(image);
        const std::uint64_t device = std::filesystem::file_size(image);
        VolumeGeometry g;
        VolumeLayout l;
        ASSERT_EQ(Parse(sector, c.parseAs, device, g, l), c.sane);
        if (!c.sane) {
            continue;
        }
        EXPECT_LE(l.VolumeBytes, device);
        EXPECT_EQ(l.Size + l.StartOffset + (c.parseAs == file_system_kind::kNtfs ? 0 : g.RootDirSize),
                  l.VolumeBytes);
        if (c.parseAs == file_system_kind::kFat16) {
            EXPECT_EQ(g.RootDirSize, 512u * 32);
            EXPECT_EQ(g.RootDirOffset, l.StartOffset);
        }
        if (c.parseAs == file_system_kind::kFat32) {
            EXPECT_EQ(g.RootCluster, 2u);
            EXPECT_EQ(g.RootDirSize, 512u);
            EXPECT_EQ(g.RootDirOffset, l.StartOffset);
        }
        if (c.parseAs == file_system_kind::kNtfs) {
            EXPECT_EQ(g.BytesPerFileRecord, 1024u);
            EXPECT_EQ(l.StartOffset, 16u * 512);
        }
    }
    // A FAT16 boot sector whose 16-bit sector count leaves fewer clusters than FAT16 has.
    const std::filesystem::path image = Make(ImageKind::Fat16, 16, {"-F", "16"});
    std::string sector = BootSectorOf(image);
    const std::uint16_t small = 6000;
    std::memcpy(&sector[0x13], &small, 2);
    VolumeGeometry g;
    VolumeLayout l;
    EXPECT_FALSE(Parse(sector, file_system_kind::kFat16, 16 << 20, g, l));
}

// A hand-made FAT32 boot sector of the worked example: 32 reserved sectors, two FATs of 1,000
// sectors, 8 sectors per cluster.
std::string Fat32Sector() {
    std::string s(512, '\0');
    auto put16 = [&](std::size_t at, std::uint16_t v) { std::memcpy(&s[at], &v, 2); };
    auto put32 = [&](std::size_t at, std::uint32_t v) { std::memcpy(&s[at], &v, 4); };
    put16(0x0B, 512);
    s[0x0D] = 8;
    put16(0x0E, 32);
    s[0x10] = 2;
    put32(0x20, 1000000);
    put32(0x24, 1000);
    put32(0x2C, 2);
    s[510] = '\x55';
    s[511] = '\xAA';
    return s;
}

TEST(BootSectorFields, Fat32WorkedExampleAndHostileFields) {
    VolumeGeometry g;
    VolumeLayout l;
    const std::uint64_t device = 1000000ull * 512;
    ASSERT_TRUE(Parse(Fat32Sector(), file_system_kind::kFat32, device, g, l));
    EXPECT_EQ(l.StartOffset, 1040384u);
    EXPECT_EQ(g.RootDirOffset, 1040384u);
    EXPECT_EQ(g.RootDirSize, 4096u);

    struct Hostile {
        const char* name;
        std::size_t at;
        std::string bytes;
    };
    const Hostile cases[] = {
        {"no signature", 510, std::string("\0\0", 2)},
        {"sector size 0", 0x0B, std::string("\0\0", 2)},
        {"sector size 513", 0x0B, std::string("\x01\x02", 2)},
        {"3 sectors per cluster", 0x0D, "\x03"},
        {"no reserved sectors", 0x0E, std::string("\0\0", 2)},
        {"no FAT", 0x10, std::string("\0", 1)},
        {"tables fill the volume", 0x20, std::string("\x10\x00\x00\x00", 4)},
        {"larger than the drive", 0x20, "\xFF\xFF\xFF\xFF"},
        {"FAT too small", 0x24, std::string("\x01\x00\x00\x00", 4)},
        {"root cluster 0", 0x2C, std::string("\0\0\0\0", 4)},
        {"root cluster past the end", 0x2C, "\xFF\xFF\xFF\x0F"},
        {"FAT size overflowing 32 bits", 0x24, "\xFF\xFF\xFF\xFF"},
    };
    for (const Hostile& h : cases) {
        std::string s = Fat32Sector();
        s.replace(h.at, h.bytes.size(), h.bytes);
        EXPECT_FALSE(Parse(s, file_system_kind::kFat32, device, g, l)) << h.name;
    }
}

TEST(BootSectorFields, NtfsFileRecordSize) {
    std::string s(512, '\0');
    std::memcpy(&s[3], "NTFS    ", 8);
    const std::uint16_t bps = 512;
    std::memcpy(&s[0x0B], &bps, 2);
    s[0x0D] = 8;
    const std::uint64_t total = 100000, mft = 4;
    std::memcpy(&s[0x28], &total, 8);
    std::memcpy(&s[0x30], &mft, 8);
    s[510] = '\x55';
    s[511] = '\xAA';
    const std::pair<std::uint32_t, std::uint32_t> cases[] = {
        {0xF6, 1024}, {2, 8192}, {0xF4, 4096}, {0xE0, 0}, {0, 0}, {0x80, 0}};
    for (auto [value, size] : cases) {
        std::memcpy(&s[0x40], &value, 4);
        VolumeGeometry g;
        VolumeLayout l;
        EXPECT_EQ(Parse(s, file_system_kind::kNtfs, total * 512, g, l), size != 0) << value;
        if (size != 0) {
            EXPECT_EQ(g.BytesPerFileRecord, size);
            EXPECT_EQ(g.MftOffset, 4u * 4096);
        }
    }
}

TEST(NtfsRunLists, DecodesRelativeClustersSparseRunsAndRefusesDamage) {
    std::vector<NtfsRun> runs;
    // 0x10 clusters at 0x100, 8 sparse clusters, 4 clusters 0x20 before the first run.
    const std::uint8_t list[] = {0x21, 0x10, 0x00, 0x01, 0x01, 0x08, 0x11, 0x04, 0xE0, 0x00};
    ASSERT_TRUE(DecodeRunList(list, sizeof list, runs));
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_EQ(runs[0].Lcn, 0x100u);
    EXPECT_EQ(runs[0].Clusters, 0x10u);
    EXPECT_TRUE(runs[1].Sparse);
    EXPECT_EQ(runs[2].Lcn, 0xE0u);
    EXPECT_EQ(runs[2].Clusters, 4u);

    const std::vector<std::vector<std::uint8_t>> damaged = {
        {0x21, 0x10, 0x00},                    // runs past its bytes
        {0x11, 0x04, 0x80, 0x00},              // before cluster 0
        {0x91, 0x01, 0, 0, 0, 0, 0, 0, 0, 0},  // a field of 9 bytes
        {0x01, 0x04},                          // no end marker
        {0x10, 0x04, 0x00},                    // a run of no length field
    };
    for (const auto& d : damaged) {
        EXPECT_FALSE(DecodeRunList(d.data(), d.size(), runs));
    }
}

TEST(NtfsFileRecords, UpdateSequenceIsAppliedAndTornRecordsRefused) {
    std::vector<std::uint8_t> record(1024, 0);
    std::memcpy(record.data(), "FILE", 4);
    record[0x04] = 0x30;  // update sequence at 0x30, 3 entries
    record[0x06] = 3;
    record[0x14] = 0x38;  // first attribute
    record[0x30] = 0x07;  // the sequence number
    record[0x32] = 0xAA;  // saved tail of sector 1
    record[0x34] = 0xBB;  // saved tail of sector 2
    record[510] = record[1022] = 0x07;
    // One non-resident data attribute (0x48 bytes), then the end marker.
    std::uint8_t* a = record.data() + 0x38;
    a[0] = 0x80;
    a[4] = 0x48;
    a[8] = 1;
    a[0x20] = 0x40;
    a[0x40] = 0x11;
    a[0x41] = 0x02;
    a[0x42] = 0x30;
    std::memset(record.data() + 0x38 + 0x48, 0xFF, 4);
    std::vector<std::uint8_t> copy = record;
    NtfsFileRecord parsed;
    ASSERT_TRUE(ParseFileRecord(copy.data(), copy.size(), 512, parsed));
    ASSERT_TRUE(parsed.IsFile);
    ASSERT_EQ(parsed.Attributes.size(), 1u);
    EXPECT_EQ(parsed.Attributes[0].Runs[0].Lcn, 0x30u);
    EXPECT_EQ(copy[510], 0xAA);
    EXPECT_EQ(copy[1022], 0xBB);

    copy = record;
    copy[1022] = 0x08;  // a torn sector
    EXPECT_FALSE(ParseFileRecord(copy.data(), copy.size(), 512, parsed));
    copy = record;
    copy[0x3C] = 0xF0;  // an attribute longer than the record
    EXPECT_FALSE(ParseFileRecord(copy.data(), copy.size(), 512, parsed));
    copy = record;
    copy[0] = 'B';
    EXPECT_TRUE(ParseFileRecord(copy.data(), copy.size(), 512, parsed));
    EXPECT_FALSE(parsed.IsFile);
}

TEST(SystemExtents, KeptSortedAndJoined) {
    std::vector<SystemExtent> e;
    InsertSystemExtent(e, {10, 100});
    InsertSystemExtent(e, {10, 50});
    InsertSystemExtent(e, {10, 110});  // touches the end of the first
    InsertSystemExtent(e, {5, 45});    // touches the start of one
    InsertSystemExtent(e, {100, 0});
    InsertSystemExtent(e, {30, 90});   // overlaps two
    ASSERT_EQ(e.size(), 1u);
    EXPECT_EQ(e[0].Start, 0u);
    EXPECT_EQ(e[0].Length, 120u);
    InsertSystemExtent(e, {10, 200});
    InsertSystemExtent(e, {10, 130});
    ASSERT_EQ(e.size(), 3u);
    EXPECT_EQ(e[1].Start, 130u);
    EXPECT_EQ(e[2].Start, 200u);
    const std::vector<SystemExtent> gaps = UncoveredRanges(16, 400, {{20, 200}, {10, 300}});
    ASSERT_EQ(gaps.size(), 3u);
    EXPECT_EQ(gaps[0].Start, 16u);
    EXPECT_EQ(gaps[0].Length, 184u);
    EXPECT_EQ(gaps[1].Start, 220u);
    EXPECT_EQ(gaps[1].Length, 80u);
    EXPECT_EQ(gaps[2].Start, 310u);
    EXPECT_EQ(gaps[2].End(), 400u);
}

}  // namespace
}  // namespace wipewell
