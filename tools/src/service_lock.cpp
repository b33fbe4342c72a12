#include "tools/service_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstring>
#include <thread>

namespace tools::schedsvc {

namespace {

// The process id in the lock file; 0 when there is none (yet).
int ReadHolder(int fd) {
    char buffer[32] = {};
    const ssize_t n = ::pread(fd, buffer, sizeof buffer - 1, 0);
    if (n <= 0) {
        return 0;
    }
    int pid = 0;
    const auto [end, error] = std::from_chars(buffer, buffer + n, pid);
    return error == std::errc() && end != buffer && pid > 0 ? pid : 0;
}

}  // namespace

ServiceLock::ServiceLock(const std::filesystem::path& root) : file_(root / "locks" / "schedsvc.lock") {
    std::error_code ec;
    std::filesystem::create_directories(file_.parent_path(), ec);
    fd_ = ::open(file_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd_ < 0) {
        error_ = std::strerror(errno);
        return;
    }
    int status = 0;
    while ((status = ::flock(fd_, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
    }
    if (status == 0) {
        held_ = true;
        // The id only tells a second service who holds the lock; the lock does the work, so a
        // full disk that keeps the id out changes nothing else.
        const std::string pid = std::to_string(::getpid()) + "\n";
        if (::ftruncate(fd_, 0) == 0) {
            [[maybe_unused]] const ssize_t written = ::pwrite(fd_, pid.data(), pid.size(), 0);
        }
        return;
    }
    if (errno != EWOULDBLOCK) {
        error_ = std::strerror(errno);
        return;
    }
    // The holder writes its id just after it took the lock: give it a moment to do so.
    for (int i = 0; i < 50 && (holder_ = ReadHolder(fd_)) == 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

ServiceLock::~ServiceLock() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

}  // namespace tools::schedsvc
