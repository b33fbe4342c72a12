/*
 * Checks what the volume calls report and refuse on a temporary machine: names, types and free
 * space of drives, and raw sectors of an image drive. The fixture writes an image and two drive
 * sections into that machine, and every test then works through drive letters. Results come back
 * in out-parameters and failures as Error values, so a refused write is checked both by its code
 * and by a byte count of 0. Each test gets its own machine, but inside a test the steps build on
 * each other: space used or sectors written earlier decide later results.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "platform/fs.h"
#include "platform/testing/temp_machine.h"

namespace fs = platform::fs;
using fs::Error;
using platform::machine::DriveType;
using platform::testing::TempMachine;

namespace {

// A machine with an image drive E: (64 sectors, FAT32 boot sector) and a folder drive F:
// of 64 KiB of which the user may fill 32 KiB.
class Volumes : public ::testing::Test {
  protected:
    TempMachine m_;
    void SetUp() override {
        std::string image(64 * 512, '\0');
        // The drive section gives E: no file system, while DescribeDrives expects FAT32. These
        // eight bytes, padded with spaces, lie where a FAT32 boot sector keeps its type name.
        image.replace(0x52, 8, "FAT32   ");
        image[510] = '\x55';
        image[511] = '\xAA';
        // The temporary stream closes at the end of the statement, so the image is complete on
        // disk before a test opens the drive.
        std::ofstream(m_.root() / "e.img", std::ios::binary) << image;
        m_.appendMachineIni(
            "[Drive E]\nImage=e.img\nType=removable\nLabel=STICK\nSerial=0BAD-F00D\n"
            "[Drive F]\nFolder=f\nCapacity=65536\nQuota=32768\n");
    }
};

}  // namespace

TEST_F(Volumes, DescribeDrives) {
    fs::VolumeInfo info;
    ASSERT_EQ(fs::volumeInformation("E:\\", info), Error::None);
    EXPECT_EQ(info.label, "STICK");
    // The two halves of the serial in machine.ini are hexadecimal and join into one number, 0BAD
    // above F00D.
    EXPECT_EQ(info.serial, 0x0BADF00Du);
    EXPECT_EQ(info.fileSystem, "FAT32");
    ASSERT_EQ(fs::volumeInformation("c:", info), Error::None);
    EXPECT_EQ(info.fileSystem, "NTFS");
    EXPECT_EQ(info.label, "");
    EXPECT_EQ(fs::volumeInformation("Q:\\", info), Error::PathNotFound);

    struct Case {
        const char* root;
        DriveType type;
    };
    // Only a root counts: a folder below an existing drive gives the same answer as an unknown
    // drive.
    const Case cases[] = {
        {"C:\\", DriveType::Fixed},        {"E:\\", DriveType::Removable},
        {"f:\\", DriveType::Fixed},        {"Z:\\", DriveType::Remote},
        {"Q:\\", DriveType::NoRootFolder}, {"C:\\WINDOWS", DriveType::NoRootFolder}};
    for (const Case& c : cases) {
        EXPECT_EQ(fs::driveType(c.root), c.type) << c.root;
    }
    // One bit per drive letter, counted from A as bit 0: C, E, F and Z give 0x02000034.
    EXPECT_EQ(fs::logicalDrives(), (1u << 2) | (1u << 4) | (1u << 5) | (1u << 25));

    // E: stays in the drive table without its image, so the error is NotReady and not the
    // PathNotFound of the unknown Q:.
    std::filesystem::remove(m_.root() / "e.img");
    EXPECT_EQ(fs::volumeInformation("E:\\", info), Error::NotReady);
}

TEST_F(Volumes, FreeSpaceFollowsCapacityAndQuota) {
    fs::FreeSpace space;
    ASSERT_EQ(fs::freeSpace("F:\\", space), Error::None);
    EXPECT_EQ(space.total, 65536u);
    EXPECT_EQ(space.free, 65536u);
    EXPECT_EQ(space.availableToUser, 32768u);

    // The file counts against both limits: 57344 bytes stay free on the drive and 24576 for the
    // user.
    m_.writeFile("F:\\used.bin", std::string(8192, 'x'));
    ASSERT_EQ(fs::freeSpace("F:\\", space), Error::None);
    EXPECT_EQ(space.free, 65536u - 8192u);
    EXPECT_EQ(space.availableToUser, 32768u - 8192u);

    // Writing past what the user may fill fails with a full disk and writes nothing.
    fs::File f;
    ASSERT_EQ(f.open("F:\\fill.bin", {fs::access::kWrite, 0, fs::Disposition::CreateNew}),
              Error::None);
    std::string block(16384, 'z');
    std::size_t done = 0;
    // Of the user's 24576 bytes the first block takes 16384 and leaves 8192. The second block does
    // not fit and is refused whole, not cut to the 8192 that would.
    EXPECT_EQ(f.write(block.data(), block.size(), done), Error::None);
    EXPECT_EQ(f.write(block.data(), block.size(), done), Error::DiskFull);
    EXPECT_EQ(done, 0u);
    std::uint64_t size = 0;
    ASSERT_EQ(f.size(size), Error::None);
    EXPECT_EQ(size, 16384u);
    // Overwriting in place needs no room; a write at an offset past the room is refused too.
    ASSERT_EQ(f.seek(0, fs::Origin::Begin), Error::None);
    EXPECT_EQ(f.write(block.data(), block.size(), done), Error::None);
    EXPECT_EQ(f.writeAt(0, block.data(), block.size(), done), Error::None);
    // This would grow the file from 16384 to 32768 bytes, again 16384 more with 8192 left.
    EXPECT_EQ(f.writeAt(16384, block.data(), block.size(), done), Error::DiskFull);
    EXPECT_EQ(done, 0u);
    // Seeking past the end succeeds and takes no room; the limit applies when setEnd would make
    // the file 1 MiB long.
    ASSERT_EQ(f.seek(1 << 20, fs::Origin::Begin), Error::None);
    EXPECT_EQ(f.setEnd(), Error::DiskFull);
    f.close();
    EXPECT_EQ(fs::copyFile("F:\\fill.bin", "F:\\copy.bin", true), Error::DiskFull);

    // The host's own numbers for a drive without limits; the image's size for an image.
    ASSERT_EQ(fs::freeSpace("C:\\", space), Error::None);
    // The host's figures differ from machine to machine, so only their relations can be checked.
    EXPECT_GT(space.total, 0u);
    EXPECT_LE(space.availableToUser, space.free);
    ASSERT_EQ(fs::freeSpace("E:\\", space), Error::None);
    EXPECT_EQ(space.total, 64u * 512u);
    EXPECT_EQ(space.free, 0u);
    EXPECT_EQ(fs::freeSpace("Q:\\", space), Error::PathNotFound);
}

TEST_F(Volumes, RawSectorsOnImageDrivesOnly) {
    char sector[512];
    ASSERT_EQ(fs::readSectors('e', 0, 1, sector), Error::None);
    EXPECT_EQ(std::string(sector + 0x52, 5), "FAT32");
    EXPECT_EQ(static_cast<unsigned char>(sector[510]), 0x55);

    std::string pattern(1024, '\xAA');
    // Sectors 62 and 63 are the last two of 64. Starting at 63, the same count would need sector
    // 64, which does not exist.
    ASSERT_EQ(fs::writeSectors('E', 62, 2, pattern.data()), Error::None);
    EXPECT_EQ(fs::writeSectors('E', 63, 2, pattern.data()), Error::SectorNotFound);
    EXPECT_EQ(fs::writeSectors('C', 0, 1, pattern.data()), Error::AccessDenied);
    EXPECT_EQ(fs::readSectors('Q', 0, 1, sector), Error::FileNotFound);

    // The volume as a file: whole sectors at sector offsets.
    fs::File volume;
    ASSERT_EQ(volume.open("\\\\.\\E:", {fs::access::kRead | fs::access::kWrite,
                                        fs::share::kRead | fs::share::kWrite}),
              Error::None);
    std::uint64_t size = 0;
    ASSERT_EQ(volume.size(size), Error::None);
    EXPECT_EQ(size, 64u * 512u);
    // Reads through the handle what writeSectors stored at sector 62, so both ways must reach the
    // same bytes.
    ASSERT_EQ(volume.seek(62 * 512, fs::Origin::Begin), Error::None);
    std::size_t done = 0;
    char back[1024];
    ASSERT_EQ(volume.read(back, sizeof back, done), Error::None);
    EXPECT_EQ(std::string(back, done), pattern);
    // The seek to an unaligned offset is accepted; the read that follows is what fails. The write
    // below starts aligned but has an unaligned length.
    ASSERT_EQ(volume.seek(100, fs::Origin::Begin), Error::None);
    EXPECT_EQ(volume.read(back, 512, done), Error::InvalidParameter);
    ASSERT_EQ(volume.seek(0, fs::Origin::Begin), Error::None);
    EXPECT_EQ(volume.write(back, 100, done), Error::InvalidParameter);
    // At an offset: the same bounds, and the bytes land there.
    EXPECT_EQ(volume.writeAt(100, back, 512, done), Error::InvalidParameter);
    // Aligned, but it would end at byte 33280 of 32768.
    EXPECT_EQ(volume.writeAt(63 * 512, back, 1024, done), Error::SectorNotFound);
    ASSERT_EQ(volume.writeAt(61 * 512, std::string(512, 'w').data(), 512, done), Error::None);
    ASSERT_EQ(fs::readSectors('E', 61, 1, sector), Error::None);
    EXPECT_EQ(std::string(sector, 512), std::string(512, 'w'));
    EXPECT_EQ(volume.setEnd(), Error::AccessDenied);

    // A second handle that shares nothing cannot get in meanwhile.
    fs::File exclusive;
    // The first handle must still be open here, since its access is what conflicts with sharing
    // nothing.
    EXPECT_EQ(exclusive.open("\\\\.\\E:", {fs::access::kRead, fs::share::kNone}),
              Error::SharingViolation);
}
