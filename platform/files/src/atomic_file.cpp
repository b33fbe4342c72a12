/*
 * Replaces and reads whole files and holds flock locks, using POSIX calls. A replace asks the
 * fault hook, sweeps temporaries of ended writers, writes and flushes its own, calls the
 * interruption hook, renames, then syncs the folder. The code that names temporaries and the code
 * that recognises them share one prefix and must agree on the three numbers after it. The two
 * hooks are process-wide state behind one mutex. FileLock stands apart: replaceFile takes no lock
 * of its own.
 */
#include "platform/atomic_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <mutex>
#include <optional>
#include <random>

namespace platform {
namespace {

std::mutex g_faultMutex;
std::function<std::error_code(const std::filesystem::path&)> g_fault;
std::function<void(const std::filesystem::path&)> g_interruption;

// Call it straight after the failing call, before another one can overwrite errno.
std::error_code lastError() { return std::error_code(errno, std::generic_category()); }

bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        // write may accept only part: if it takes 4 of 10 bytes, the loop goes on with the
        // remaining 6. On failure errno is left for the caller to read.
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

// Every temporary file of `target` starts with this; the writer's process id, a serial and a
// random number follow, each in decimal digits, separated by dots.
std::string temporaryPrefix(const std::filesystem::path& target) {
    return "." + target.filename().string() + ".tmp";
}

std::string temporaryName(const std::filesystem::path& target) {
    // The serial separates calls within this process, also from several threads; the process id
    // separates running processes.
    static std::atomic<unsigned> serial{0};
    std::random_device rd;
    return temporaryPrefix(target) + std::to_string(::getpid()) + "." +
           std::to_string(serial.fetch_add(1)) + "." + std::to_string(rd() % 100000);
}

// The writer's process id when `name` is exactly a temporary file name of the file whose
// prefix is given (so never one of another file whose name merely starts the same way).
std::optional<pid_t> temporaryWriter(std::string_view name, std::string_view prefix) {
    if (name.size() <= prefix.size() || name.substr(0, prefix.size()) != prefix) {
        return std::nullopt;
    }
    std::string_view rest = name.substr(prefix.size());
    pid_t pid = 0;
    for (int field = 0; field < 3; ++field) {
        std::size_t end = rest.find('.');
        if ((field < 2) != (end != std::string_view::npos)) {
            return std::nullopt;
        }
        std::string_view digits = rest.substr(0, end);
        if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos) {
            return std::nullopt;
        }
        if (field == 0) {
            auto [at, error] = std::from_chars(digits.data(), digits.data() + digits.size(), pid);
            // Refuses numbers too large for pid_t, and zero, which kill would take as the caller's
            // whole process group.
            if (error != std::errc() || pid <= 0) {
                return std::nullopt;
            }
        }
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    }
    return pid;
}

bool processRuns(pid_t pid) {
    // Signal 0 sends nothing and only checks that the process exists. EPERM means it exists but
    // belongs to someone else. A reused id counts as running, so that file waits for a later
    // sweep.
    return ::kill(pid, 0) == 0 || errno == EPERM;
}

// Removes the temporary files of `target` whose writers no longer run: a process ended (or
// was killed) between writing one and putting it in place.
void removeStaleTemporaries(const std::filesystem::path& folder,
                            const std::filesystem::path& target) {
    const std::string prefix = temporaryPrefix(target);
    // An error here just ends the sweep; it never makes the replace fail.
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end;
         it.increment(ec)) {
        const std::string name = it->path().filename().string();
        std::optional<pid_t> writer = temporaryWriter(name, prefix);
        // Files with this process's own id are skipped because another thread may be writing one
        // now.
        if (!writer || *writer == ::getpid() || processRuns(*writer)) {
            continue;
        }
        // lstat does not follow links, so a link or folder with a matching name stays.
        struct stat st {};
        if (::lstat(it->path().c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
            ::unlink(it->path().c_str());
        }
    }
}

}  // namespace

void setReplaceFault(std::function<std::error_code(const std::filesystem::path&)> fault) {
    std::lock_guard lock(g_faultMutex);
    g_fault = std::move(fault);
}

void setReplaceInterruption(std::function<void(const std::filesystem::path&)> hook) {
    std::lock_guard lock(g_faultMutex);
    g_interruption = std::move(hook);
}

std::error_code replaceFile(const std::filesystem::path& target, std::string_view bytes) {
    {
        // The mutex is held while the fault runs, so a fault must not call replaceFile or either
        // setter.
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
    removeStaleTemporaries(folder, target);
    std::filesystem::path temp = folder / temporaryName(target);
    // O_EXCL makes a name that already exists an error instead of writing into that file.
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
        return lastError();
    }
    std::error_code ec;
    // The data must reach the disk before the rename, or a crash could leave the target's name on
    // incomplete content.
    if (!writeAll(fd, bytes) || ::fsync(fd) != 0) {
        ec = lastError();
    }
    // The descriptor is closed in every case, but an earlier error takes precedence over one from
    // close.
    if (::close(fd) != 0 && !ec) {
        ec = lastError();
    }
    if (!ec) {
        // Copied under the mutex and called outside it, so the hook may itself use the setters.
        std::function<void(const std::filesystem::path&)> interruption;
        {
            std::lock_guard lock(g_faultMutex);
            interruption = g_interruption;
        }
        if (interruption) {
            interruption(temp);
        }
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
    // A failure here is not reported: the new file is already in place, and an error would tell
    // the caller that the old one remained.
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return {};
}

bool readFile(const std::filesystem::path& path, std::string& bytes, std::error_code& error) {
    // Old content is dropped even when the open fails; after a failed read, the part read so far
    // remains.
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
    // Waits until the lock is granted; a signal only restarts the wait.
    while (::flock(fd_, op) != 0) {
        if (errno != EINTR) {
            ::close(fd_);
            // Makes locked() return false and the destructor skip the closed descriptor.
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
