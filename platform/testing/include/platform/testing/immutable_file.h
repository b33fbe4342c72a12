// A host file made immutable for as long as the object lives (the file system's immutable
// flag, as `chattr +i` sets it): no process can replace, rename, delete or write it, as on a
// read-only disk. The tests of programs that must report such a failure use it on the file a
// program rewrites (a registry hive, a work item).
//
//     platform::testing::ImmutableFile locked(hive);
//     if (!locked) GTEST_SKIP() << locked.problem();
#pragma once

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

namespace platform::testing {

class ImmutableFile {
  public:
    explicit ImmutableFile(std::filesystem::path file) : file_(std::move(file)) {
        locked_ = change(true);
    }
    ~ImmutableFile() {
        if (locked_) {
            change(false);
        }
    }
    ImmutableFile(const ImmutableFile&) = delete;
    ImmutableFile& operator=(const ImmutableFile&) = delete;

    // Whether the flag is set; the file system or the test's rights may not allow it.
    explicit operator bool() const { return locked_; }
    const std::string& problem() const { return problem_; }

  private:
    bool change(bool immutable) {
        const int fd = ::open(file_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) {
            problem_ = file_.string() + ": " + std::strerror(errno);
            return false;
        }
        int flags = 0;
        bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        if (done) {
            flags = immutable ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
            done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        }
        if (!done) {
            problem_ = "the immutable flag cannot be set on " + file_.string() + ": " +
                       std::strerror(errno);
        }
        ::close(fd);
        return done;
    }

    std::filesystem::path file_;
    bool locked_ = false;
    std::string problem_;
};

}  // namespace platform::testing
