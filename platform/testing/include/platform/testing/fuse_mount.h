// A disk image mounted through a FUSE file system for as long as the object lives, as a
// desktop mounts a USB disk: NTFS with ntfs-3g, FAT with fusefat (the way to FAT where the
// kernel has no vfat). The tests of code that must work on such file systems mount one as a
// folder drive. The file system runs as a child of the test, so unmount() waits until it has
// written everything back to the image.
//
//     platform::testing::FuseMount mounted(FuseMount::Kind::Ntfs, image, folder);
//     if (!mounted) GTEST_SKIP() << mounted.problem();
#pragma once

#include <filesystem>
#include <string>

#include "platform/process.h"

namespace platform::testing {

class FuseMount {
  public:
    enum class Kind { Ntfs, Fat };

    // Mounts `image` on the folder `at` (created when missing). Mounting needs root and
    // /dev/fuse, and the file system's program (packages ntfs-3g, fusefat).
    FuseMount(Kind kind, const std::filesystem::path& image, const std::filesystem::path& at);
    ~FuseMount();
    FuseMount(const FuseMount&) = delete;
    FuseMount& operator=(const FuseMount&) = delete;

    // Whether the image is mounted; else why not.
    explicit operator bool() const { return mounted_; }
    const std::string& problem() const { return problem_; }

    // Unmounts and waits for the file system to end; true when it ended without an error.
    bool unmount();

  private:
    std::filesystem::path at_;
    std::filesystem::path log_;
    process::Process server_;
    bool mounted_ = false;
    std::string problem_;
};

}  // namespace platform::testing
