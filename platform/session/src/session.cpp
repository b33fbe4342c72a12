#include "platform/session.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/machine.h"

namespace platform::session {
namespace {

constexpr std::uint32_t kKnownFlags =
    flags::shutdown | flags::reboot | flags::force | flags::powerOff | flags::forceIfHung;

// The privilege belongs to the process's logon on its machine: a new machine starts
// without it.
std::atomic<bool>& privilege() {
    static std::atomic<bool> enabled{false};
    static const int hook = machine::addResetHook([] { enabled = false; });
    (void)hook;
    return enabled;
}

const char* actionOf(std::uint32_t f) {
    if (f & flags::powerOff) {
        return "power off";
    }
    if (f & flags::reboot) {
        return "restart";
    }
    if (f & flags::shutdown) {
        return "shut down";
    }
    return "log off";
}

std::string formatTime(const clock::LocalTime& t) {
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day,
                  t.hour, t.minute, t.second);
    return text;
}

bool record(const std::string& line) {
    const std::filesystem::path log = requestLog();
    std::error_code ec;
    std::filesystem::create_directories(log.parent_path(), ec);
    const int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) {
        return false;
    }
    // One write, so lines of several processes never mix.
    const bool ok = ::write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
    ::close(fd);
    return ok;
}

}  // namespace

Status enableShutdownPrivilege() {
    if (!machine::current().osVersion().isNtFamily()) {
        return Status::CallNotImplemented;
    }
    privilege() = true;
    return Status::Success;
}

bool shutdownPrivilegeEnabled() {
    return privilege();
}

Status requestEnd(std::uint32_t f, std::uint32_t reason) {
    if ((f & ~kKnownFlags) != 0) {
        return Status::InvalidParameter;
    }
    const machine::Machine& m = machine::current();
    const bool endsSystem = (f & (flags::shutdown | flags::reboot | flags::powerOff)) != 0;
    if (endsSystem && m.osVersion().isNtFamily() && !privilege()) {
        return Status::PrivilegeNotHeld;
    }
    char numbers[32];
    std::snprintf(numbers, sizeof numbers, "0x%X\t0x%X", f, reason);
    const std::string line = formatTime(clock::localNow()) + "\t" + m.userName() + "\t" +
                             actionOf(f) + "\t" + numbers + "\n";
    return record(line) ? Status::Success : Status::GeneralFailure;
}

std::filesystem::path requestLog() {
    return machine::current().root() / "session" / "requests.log";
}

std::vector<Request> recordedRequests() {
    std::vector<Request> requests;
    std::ifstream in(requestLog());
    std::string line;
    while (std::getline(in, line)) {
        std::vector<std::string> fields;
        std::stringstream split(line);
        for (std::string field; std::getline(split, field, '\t');) {
            fields.push_back(field);
        }
        if (fields.size() != 5) {
            continue;
        }
        Request r;
        if (std::sscanf(fields[0].c_str(), "%d-%d-%d %d:%d:%d", &r.time.year, &r.time.month,
                        &r.time.day, &r.time.hour, &r.time.minute, &r.time.second) != 6) {
            continue;
        }
        r.user = fields[1];
        r.action = fields[2];
        r.flags = static_cast<std::uint32_t>(std::strtoul(fields[3].c_str(), nullptr, 16));
        r.reason = static_cast<std::uint32_t>(std::strtoul(fields[4].c_str(), nullptr, 16));
        requests.push_back(std::move(r));
    }
    return requests;
}

}  // namespace platform::session
