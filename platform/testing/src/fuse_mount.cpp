#include "platform/testing/fuse_mount.h"

#include <unistd.h>

#include <chrono>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <thread>
#include <vector>

namespace platform::testing {
namespace {

using std::chrono::steady_clock;

std::filesystem::path firstPresent(std::initializer_list<const char*> candidates) {
    for (const char* candidate : candidates) {
        if (::access(candidate, X_OK) == 0) {
            return candidate;
        }
    }
    return {};
}

// Whether `folder` is a mount point, as the kernel's table of this process's mounts says.
bool isMountPoint(const std::filesystem::path& folder) {
    std::ifstream table("/proc/self/mountinfo");
    std::string line;
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string id, parent, device, root, point;
        fields >> id >> parent >> device >> root >> point;
        if (point == folder.string()) {
            return true;
        }
    }
    return false;
}

// Waits, within a bound, for a program to end; its exit code, or -1 when it went on.
int ended(process::Process& program, std::chrono::seconds bound) {
    const auto deadline = steady_clock::now() + bound;
    while (program.running()) {
        if (steady_clock::now() > deadline) {
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return program.wait();
}

int run(const std::filesystem::path& program, const std::vector<std::string>& args) {
    process::StartOptions quiet;
    quiet.standardOutput = "/dev/null";
    quiet.standardError = "/dev/null";
    std::error_code error;
    process::Process p = process::start(program, args, error, quiet);
    return p ? ended(p, std::chrono::seconds(30)) : -1;
}

}  // namespace

FuseMount::FuseMount(Kind kind, const std::filesystem::path& image,
                     const std::filesystem::path& at) {
    const std::string name = kind == Kind::Ntfs ? "ntfs-3g" : "fusefat";
    const std::filesystem::path program = kind == Kind::Ntfs
                                              ? firstPresent({"/usr/bin/ntfs-3g", "/bin/ntfs-3g"})
                                              : firstPresent({"/usr/bin/fusefat", "/bin/fusefat"});
    if (::access("/dev/fuse", R_OK | W_OK) != 0) {
        problem_ = "/dev/fuse is missing or closed to this user: no FUSE file system mounts here";
        return;
    }
    if (::geteuid() != 0) {
        problem_ = "mounting a FUSE file system needs root";
        return;
    }
    if (program.empty()) {
        problem_ = name + " is not installed (Debian package " + name + ")";
        return;
    }
    std::error_code error;
    std::filesystem::create_directories(at, error);
    at_ = std::filesystem::weakly_canonical(at, error);
    log_ = at_.parent_path() / (at_.filename().string() + ".log");
    process::StartOptions options;
    options.standardInput = "/dev/null";
    options.standardOutput = log_;
    options.standardError = log_;
    // Both stay in the foreground, as children of the test.
    const std::vector<std::string> args =
        kind == Kind::Ntfs
            ? std::vector<std::string>{"-o", "no_detach", image.string(), at_.string()}
            : std::vector<std::string>{"-f", "-o", "rw+", image.string(), at_.string()};
    server_ = process::start(program, args, error, options);
    if (!server_) {
        problem_ = name + " cannot start: " + error.message();
        return;
    }
    const auto deadline = steady_clock::now() + std::chrono::seconds(20);
    while (!isMountPoint(at_)) {
        if (!server_.running() || steady_clock::now() > deadline) {
            server_.terminate();
            std::ostringstream said;
            said << std::ifstream(log_).rdbuf();
            problem_ = name + " did not mount " + image.string() + ": " + said.str();
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    mounted_ = true;
}

FuseMount::~FuseMount() {
    unmount();
}

bool FuseMount::unmount() {
    if (!mounted_) {
        return false;
    }
    mounted_ = false;
    if (run(firstPresent({"/usr/bin/umount", "/bin/umount"}), {at_.string()}) != 0) {
        run(firstPresent({"/usr/bin/fusermount", "/bin/fusermount"}), {"-u", "-z", at_.string()});
    }
    // The kernel lets go of the folder at once; the file system still writes back what it
    // holds and ends after that.
    if (ended(server_, std::chrono::seconds(30)) < 0) {
        server_.terminate();
        return false;
    }
    return true;
}

}  // namespace platform::testing
