#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <sstream>
#include <sys/mount.h>
#include <sys/stat.h>

#include "disk_images.h"
#include "engine_fixture.h"
#include "platform/machine.h"
#include "wipewell/pass_writer.h"

namespace wipewell {
namespace {

namespace fs = platform::fs;

constexpr std::uint64_t kCapacity = 3 << 20;

// A folder drive F: of 3 MiB holding live files.
class FreeSpace : public testing::EngineTest {
  protected:
    FreeSpace() {
        machine_.appendMachineIni(
            "[Drive F]\nFolder = drive_f\nCapacity = " + std::to_string(kCapacity) + "\n");
        machine_.appendMachineIni("[Drive E]\nImage = e.img\nType = fixed\nFileSystem = FAT\n");
        machine_.writeFile("F:\\keep\\a.bin", testing::Secret("a", 300000));
        machine_.writeFile("F:\\b.txt", "live");
        settings_.Scheduled = true;  // no questions: the confirmations are tested on their own
    }

    // The log of a scheduled run, as one text.
    std::string Logged() const {
        std::string all;
        for (const std::string& entry : observer_.logged) {
            all += entry + "\n";
        }
        return all;
    }

    std::vector<std::string> TempFiles() {
        std::vector<std::string> names;
        fs::Finder finder;
        fs::FindData entry;
        if (finder.first("F:\\SHREDTMP.$$$\\*.*", entry) == fs::Error::None) {
            do {
                if (entry.name != "." && entry.name != "..") {
                    names.push_back(entry.name);
                }
            } while (finder.next(entry) == fs::Error::None);
        }
        return names;
    }
};

// The temporary files fill the drive up to its limit, get every pass, and go with their
// folder; the live files stay as they were.
TEST_F(FreeSpace, FillsTheDriveOverwritesAndRemovesEverything) {
    UseAlgorithm(1);  // DoD: the zero fill, then three passes
    std::uint64_t filled = 0;
    std::atomic<int> writes{0};  // the passes write from several threads
    fs::ScopedFault fault([&](fs::Operation op, std::string_view path) {
        if (op == fs::Operation::Write && path.find("SHRED000.TMP") != std::string_view::npos) {
            ++writes;
        }
        if (op == fs::Operation::Delete && path.find("SHREDTMP.$$$") != std::string_view::npos) {
            filled += std::filesystem::file_size(machine_.host(path));
        }
        return fs::Error::None;
    });
    fs::FreeSpace space;
    ASSERT_EQ(fs::freeSpace("F:\\", space), fs::Error::None);
    Engine().ShredFreeSpace("F:\\");
    // Filled down to the last 512-byte write.
    EXPECT_LE(filled, space.availableToUser);
    EXPECT_GT(filled + 512, space.availableToUser);
    // The fill writes 64 KiB blocks, then halves down to 512 bytes at the end; each of the
    // three passes writes the file again in 64 KiB steps.
    EXPECT_GT(writes.load(), 4 * static_cast<int>(space.availableToUser / 65536));
    EXPECT_EQ(machine_.readFile("F:\\keep\\a.bin"), testing::Secret("a", 300000));
    EXPECT_EQ(machine_.readFile("F:\\b.txt"), "live");
    std::uint32_t bits = 0;
    EXPECT_EQ(fs::attributes("F:\\SHREDTMP.$$$", bits), fs::Error::FileNotFound);
    EXPECT_TRUE(observer_.logged.empty());
    EXPECT_FALSE(observer_.incomplete);
    EXPECT_FALSE(observer_.progressOpen) << "closed at the end";
    EXPECT_TRUE(observer_.focusReleased) << "no window keeps the keyboard focus";
}

// A fill write that fails among those in flight (the disk was full for a moment): the file
// keeps what reached the disk without a gap, and the fill goes on from there to the limit.
TEST_F(FreeSpace, AFillWriteFailingAmongThoseInFlightLeavesNoGap) {
    UseAlgorithm(0);
    std::atomic<int> writes{0};
    std::uint64_t filled = 0;
    bool sparse = false;
    fs::ScopedFault fault([&](fs::Operation op, std::string_view path) {
        if (op == fs::Operation::Write && path.find("SHRED000.TMP") != std::string_view::npos &&
            ++writes == 6) {
            return fs::Error::DiskFull;
        }
        if (op == fs::Operation::Delete && path.find("SHRED000.TMP") != std::string_view::npos) {
            struct stat st {};
            ::stat(machine_.host(path).c_str(), &st);
            filled = static_cast<std::uint64_t>(st.st_size);
            sparse = static_cast<std::uint64_t>(st.st_blocks) * 512 < filled;
        }
        return fs::Error::None;
    });
    fs::FreeSpace space;
    ASSERT_EQ(fs::freeSpace("F:\\", space), fs::Error::None);
    Engine().ShredFreeSpace("F:\\");
    EXPECT_GT(writes.load(), 6);
    EXPECT_LE(filled, space.availableToUser);
    EXPECT_GT(filled + 512, space.availableToUser);
    EXPECT_FALSE(sparse) << "a hole where the failed write was";
    EXPECT_TRUE(observer_.logged.empty());
}

// Cancel half-way through the fill: the files are closed and deleted and the folder goes;
// no write starts after the cancel (those in flight end).
TEST_F(FreeSpace, CancelHalfWayCleansUp) {
    UseAlgorithm(1);
    std::atomic<int> writes{0};
    fs::ScopedFault fault([&](fs::Operation op, std::string_view path) {
        if (op == fs::Operation::Write && path.find("SHREDTMP") != std::string_view::npos &&
            ++writes == 10) {
            observer_.cancelAtNextDispatch = true;
        }
        return fs::Error::None;
    });
    Engine().ShredFreeSpace("F:\\");
    EXPECT_GE(writes.load(), 10);
    EXPECT_LE(writes.load(), 10 + kPassWriters - 1);
    std::uint32_t bits = 0;
    EXPECT_EQ(fs::attributes("F:\\SHREDTMP.$$$", bits), fs::Error::FileNotFound);
    EXPECT_EQ(machine_.readFile("F:\\b.txt"), "live");
    EXPECT_TRUE(observer_.focusReleased) << "after a cancelled run too";
}

// A temporary folder left by an interrupted run is reused, and a link planted in it is
// removed, never written through.
TEST_F(FreeSpace, LeftoversAreReusedAndLinksNeverFollowed) {
    machine_.writeFile("C:\\victim.txt", "victim");
    machine_.writeFile("F:\\SHREDTMP.$$$\\SHRED001.TMP", "old");
    std::filesystem::create_symlink(machine_.host("C:\\victim.txt"),
                                    machine_.host("F:\\SHREDTMP.$$$") / "SHRED000.TMP");
    UseAlgorithm(0);
    Engine().ShredFreeSpace("F:\\");
    EXPECT_EQ(machine_.readFile("C:\\victim.txt"), "victim");
    std::uint32_t bits = 0;
    EXPECT_EQ(fs::attributes("F:\\SHREDTMP.$$$", bits), fs::Error::FileNotFound);
}

// A failed fill write other than a full disk is reported, and the files still go.
TEST_F(FreeSpace, AWriteFailureIsReportedAndCleanedUp) {
    std::atomic<int> writes{0};
    fs::ScopedFault fault([&](fs::Operation op, std::string_view path) {
        return op == fs::Operation::Write && path.find("SHREDTMP") != std::string_view::npos &&
                       ++writes > 3
                   ? fs::Error::WriteFault
                   : fs::Error::None;
    });
    Engine().ShredFreeSpace("F:\\");
    EXPECT_NE(Logged().find("Write failed due to unexpected error."), std::string::npos);
    EXPECT_TRUE(observer_.cancelDisabled) << "the clean-up cannot be cancelled";
    std::uint32_t bits = 0;
    EXPECT_EQ(fs::attributes("F:\\SHREDTMP.$$$", bits), fs::Error::FileNotFound);
}

// Interactively the two warnings come first; Cancel on either leaves the drive alone.
TEST_F(FreeSpace, WarningsAndQuota) {
    settings_.Scheduled = false;
    facts_.XpOrMe = true;
    observer_.Answer(answer::kOk, "System\nRestore feature");
    observer_.Answer(answer::kCancel, "allocates all available free space");
    Engine().ShredFreeSpace("F:\\");
    EXPECT_EQ(observer_.Pending(), 0u);
    std::uint32_t bits = 0;
    EXPECT_EQ(fs::attributes("F:\\SHREDTMP.$$$", bits), fs::Error::FileNotFound);

    // A quota below the free space: asked interactively, logged in a scheduled run.
    machine_.appendMachineIni("[Drive G]\nFolder = drive_g\nCapacity = 2097152\nQuota = 1048576\n");
    facts_.XpOrMe = false;
    observer_.Answer(answer::kOk, "allocates all available free space");
    observer_.Answer(answer::kNo, "disk space quota in effect");
    Engine().ShredFreeSpace("G:\\");
    EXPECT_EQ(observer_.Pending(), 0u);
    settings_.Scheduled = true;
    Engine().ShredFreeSpace("G:\\");
    EXPECT_NE(Logged().find("disk space quota in effect"), std::string::npos);
    EXPECT_EQ(fs::attributes("G:\\SHREDTMP.$$$", bits), fs::Error::FileNotFound);
}

// An image drive holds no files: nothing is filled there.
TEST_F(FreeSpace, AnImageDriveIsNotFilled) {
    const std::filesystem::path image = machine_.root() / "e.img";
    ASSERT_TRUE(testing::MakeImage(image, testing::ImageKind::Fat16, 16));
    const std::string before = testing::ReadHostFile(image);
    Engine().ShredFreeSpace("E:\\");
    EXPECT_TRUE(testing::ReadHostFile(image) == before);
    EXPECT_NE(Logged().find("Unable to create temporary folder."), std::string::npos);
}

// ext4 keeps a pool of free blocks (about 2% of a small volume) that no write may take, so a
// fill ends with those still free, whatever they held. The pool of the file system mounted at
// `mount` is emptied, so that every free block is one a fill can reach; false when it cannot be.
bool EmptyReservedPool(const std::filesystem::path& mount) {
    std::ifstream mounts("/proc/self/mounts");
    std::string line;
    while (std::getline(mounts, line)) {
        std::istringstream fields(line);
        std::string device;
        std::string at;
        fields >> device >> at;
        if (at == mount.string() && device.rfind("/dev/", 0) == 0) {
            const std::string name = std::filesystem::path(device).filename().string();
            std::ofstream pool("/sys/fs/ext4/" + name + "/reserved_clusters");
            pool << 0 << std::flush;
            return static_cast<bool>(pool);
        }
    }
    return false;
}

// On a real file system: an ext4 image loop-mounted as the folder of drive M:. The bytes of
// a file deleted before the run are gone from the image afterwards.
TEST_F(FreeSpace, DeletedFilesAreGoneFromARealFileSystem) {
    const std::filesystem::path image = machine_.root() / "m.img";
    const std::filesystem::path mount = machine_.root() / "mnt";
    std::filesystem::create_directories(mount);
    std::ofstream(image).close();
    std::filesystem::resize_file(image, 8 << 20);
    ASSERT_EQ(testing::RunTool(testing::Tool("mkfs.ext4"),
                               {"-q", "-F", "-m", "0", "-O", "^has_journal", image.string()}),
              0);
    if (testing::RunTool(testing::Tool("mount"), {"-o", "loop", image.string(), mount.string()}) !=
        0) {
        GTEST_SKIP() << "this machine does not allow loop mounts";
    }
    struct Unmount {
        std::filesystem::path at;
        ~Unmount() {
            if (!at.empty()) {
                testing::RunTool(testing::Tool("umount"), {at.string()});
            }
        }
    } unmount{mount};
    // Where the pool cannot be emptied, a secret block left in it may still show below.
    SCOPED_TRACE(EmptyReservedPool(mount) ? "the reserved pool is empty"
                                          : "the reserved pool could not be emptied");
    const std::string secret = testing::Secret("deleted", 1 << 20);
    std::ofstream(mount / "secret.bin", std::ios::binary) << secret;
    ::sync();
    std::filesystem::remove(mount / "secret.bin");
    ::sync();

    machine_.appendMachineIni("[Drive M]\nFolder = " + mount.string() + "\n");
    Engine().ShredFreeSpace("M:\\");
    EXPECT_FALSE(std::filesystem::exists(mount / "SHREDTMP.$$$"));
    ASSERT_EQ(testing::RunTool(testing::Tool("umount"), {mount.string()}), 0);
    unmount.at.clear();
    EXPECT_FALSE(testing::Leaks(testing::ReadHostFile(image), secret));
}

}  // namespace
}  // namespace wipewell
