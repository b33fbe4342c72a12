// The main of test programs that serve on a fixed port of the loopback (the surfer's 8100): the
// program first moves into a network of its own, so the programs it starts serve there and a
// main job serving on the host's 127.0.0.1:8100 at the same time is neither disturbed nor in
// the way. Every process the tests start (the installed programs, the X server, the browsers,
// the clients) inherits that network; the file system, the users and the processes stay the
// host's.
#include <fcntl.h>
#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

namespace {

bool writeFile(const char* path, const std::string& text) {
    const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ::close(fd);
    return written;
}

// A new network namespace holds only a loopback device, and that one is down.
bool raiseLoopback() {
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return false;
    }
    ifreq request{};
    std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
    bool up = ::ioctl(fd, SIOCGIFFLAGS, &request) == 0;
    if (up) {
        request.ifr_flags = static_cast<short>(request.ifr_flags | IFF_UP | IFF_RUNNING);
        up = ::ioctl(fd, SIOCSIFFLAGS, &request) == 0;
    }
    ::close(fd);
    return up;
}

// Root (as in CI) makes the namespace directly. Another user makes it inside a user namespace
// of its own in which it keeps its own user and group ids, so the files the tests write are
// owned as before; this must happen before the program starts any thread.
bool enterOwnNetwork(std::string& why) {
    if (::unshare(CLONE_NEWNET) == 0) {
        return raiseLoopback() || (why = "the loopback device could not be raised", false);
    }
    const uid_t uid = ::geteuid();
    const gid_t gid = ::getegid();
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNET) != 0) {
        why = std::string("no network namespace can be made here: ") + std::strerror(errno);
        return false;
    }
    if (!writeFile("/proc/self/setgroups", "deny") ||
        !writeFile("/proc/self/uid_map", std::to_string(uid) + " " + std::to_string(uid) + " 1") ||
        !writeFile("/proc/self/gid_map", std::to_string(gid) + " " + std::to_string(gid) + " 1")) {
        why = "the user namespace's ids could not be mapped";
        return false;
    }
    return raiseLoopback() || (why = "the loopback device could not be raised", false);
}

}  // namespace

int main(int argc, char** argv) {
    std::string why;
    if (!enterOwnNetwork(why)) {
        // The tests still run, on the host's loopback, taking turns for the port (CTest's
        // resource lock); they fail if another program holds it.
        std::fprintf(stderr, "note: the tests use the host's network: %s\n", why.c_str());
    }
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
