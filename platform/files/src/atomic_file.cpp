#include "platform/atomic_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <mutex>
#include <random>

namespace platform {
namespace {

std::mutex g_faultMutex;
std::function<std::error_code(const std::filesystem::path&)> g_fault;

std::error_code lastError() { return std::error_code(errno, std::generic_category()); }

bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

std::string temporaryName(const std::filesystem::path& target) {
    static std::atomic<unsigned> serial{0};
    std::random_device rd;
    return "." + target.filename().string() + ".tmp" + std::to_string(::getpid()) + "." +
           std::to_string(serial.fetch_add(1)) + "." + std::to_string(rd() % 100000);
}

}  // namespace

void setReplaceFault(std::function<std::error_code(const std::filesystem::path&)> fault) {
    std::lock_guard lock(g_faultMutex);
    g_fault = std::move(fault);
}

std::error_code replaceFile(const std::filesystem::path& target, std::string_view bytes) {
    {
        std::lock_guard lock(g_faultMutex);
        if (g_fault) {
            if (auto ec = g_fault(target)) {
                return ec;
            }
        }
    }
    std::filesystem::path folder = target.parent_path();
    if (folder.empty()) {
        folder = ".";
    }
    std::filesystem::path temp = folder / temporaryName(target);
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
        return lastError();
    }
    std::error_code ec;
    if (!writeAll(fd, bytes) || ::fsync(fd) != 0) {
        ec = lastError();
    }
    if (::close(fd) != 0 && !ec) {
        ec = lastError();
    }
    if (!ec && ::rename(temp.c_str(), target.c_str()) != 0) {
        ec = lastError();
    }
    if (ec) {
        ::unlink(temp.c_str());
        return ec;
    }
    // Make the rename itself durable.
    int dfd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return {};
}

bool readFile(const std::filesystem::path& path, std::string& bytes, std::error_code& error) {
    bytes.clear();
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = lastError();
        return false;
    }
    char buffer[65536];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            error = lastError();
            ::close(fd);
            return false;
        }
        if (n == 0) {
            break;
        }
        bytes.append(buffer, static_cast<size_t>(n));
    }
    ::close(fd);
    error.clear();
    return true;
}

FileLock::FileLock(const std::filesystem::path& lockFile, Mode mode) {
    fd_ = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd_ < 0) {
        return;
    }
    int op = mode == Mode::Exclusive ? LOCK_EX : LOCK_SH;
    while (::flock(fd_, op) != 0) {
        if (errno != EINTR) {
            ::close(fd_);
            fd_ = -1;
            return;
        }
    }
}

FileLock::~FileLock() {
    if (fd_ >= 0) {
        ::flock(fd_, LOCK_UN);
        ::close(fd_);
    }
}

}  // namespace platform
