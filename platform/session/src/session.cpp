#include "platform/session.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <system_error>
#include <thread>

#include "platform/bus.h"
#include "platform/ending_signals.h"
#include "platform/machine.h"
#include "platform/ui.h"

namespace platform::session {
namespace {

constexpr std::uint32_t kKnownFlags =
    flags::kShutdown | flags::kReboot | flags::kForce | flags::kPowerOff | flags::kForceIfHung;

// The privilege belongs to the process's logon on its machine: a new machine starts
// without it.
std::atomic<bool>& privilege() {
    static std::atomic<bool> enabled{false};
    static const int hook = machine::addResetHook([] { enabled = false; });
    (void)hook;
    return enabled;
}

const char* actionOf(std::uint32_t f) {
    if (f & flags::kPowerOff) {
        return "power off";
    }
    if (f & flags::kReboot) {
        return "restart";
    }
    if (f & flags::kShutdown) {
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

std::string numbersOf(std::uint32_t f, std::uint32_t reason) {
    char numbers[32];
    std::snprintf(numbers, sizeof numbers, "0x%X\t0x%X", f, reason);
    return numbers;
}

// A window as the record names it: its title on one line, and its process.
std::string windowName(const ui::WindowSummary& w) {
    std::string title = w.title;
    for (char& c : title) {
        if (c == '\t' || c == '\n' || c == '\r') {
            c = ' ';
        }
    }
    return "\"" + title + "\" (process " + std::to_string(w.handle.process()) + ")";
}

void recordRefusal(std::uint32_t f, std::uint32_t reason, const ui::WindowSummary& w) {
    const machine::Machine& m = machine::current();
    record(formatTime(clock::localNow()) + "\t" + m.userName() + "\trefused " + actionOf(f) +
           "\t" + numbersOf(f, reason) + "\t" + windowName(w) + "\n");
}

ui::LParam endParam(std::uint32_t f) {
    return (f & (flags::kShutdown | flags::kReboot | flags::kPowerOff)) == 0 ? kLogOffBit : 0;
}

std::atomic<bool> g_ownEnded{false};

}  // namespace

bool endSession(std::uint32_t f, std::uint32_t reason) {
    const std::filesystem::path root = machine::current().root();
    const ui::LParam l = endParam(f);
    const std::vector<ui::WindowSummary> windows = bus::listWindows(root);
    // Each window is asked in turn. A window that is gone or does not answer does not refuse.
    // Without force the first refusal stops the asking; a forced end asks every window all
    // the same, so each program can stop what it does.
    std::vector<ui::WindowHandle> agreed;
    bool refused = false;
    for (const ui::WindowSummary& w : windows) {
        const auto answer = bus::sendMessage(w.handle, kQueryEndSession, 0, l, root);
        if (answer && *answer == 0) {
            refused = true;
            recordRefusal(f, reason, w);
            if ((f & flags::kForce) == 0) {
                break;
            }
        } else {
            agreed.push_back(w.handle);
        }
    }
    if (refused && (f & flags::kForce) == 0) {
        for (const ui::WindowHandle h : agreed) {
            bus::sendMessage(h, kEndSession, 0, l, root);
        }
        return false;
    }
    std::set<std::uint32_t> processes;
    for (const ui::WindowSummary& w : windows) {
        bus::sendMessage(w.handle, kEndSession, 1, l, root);
        processes.insert(w.handle.process());
    }
    // This process, when it is one of them, ends last.
    const auto self = static_cast<std::uint32_t>(::getpid());
    for (const std::uint32_t process : processes) {
        if (process != self) {
            bus::endProcess(process, root);
        }
    }
    if (processes.count(self) != 0) {
        g_ownEnded = true;
        bus::endProcess(self, root);
    }
    return true;
}

void endOwnSession() {
    if (bus::endRequested() || g_ownEnded.exchange(true)) {
        return;
    }
    const std::vector<ui::WindowSummary> windows = ui::topLevelSummaries();
    for (const ui::WindowSummary& w : windows) {
        if (ui::isWindow(w.handle) && ui::send(w.handle, kQueryEndSession, 0, kLogOffBit) == 0) {
            recordRefusal(flags::kLogOff, 0, w);
        }
    }
    for (const ui::WindowSummary& w : windows) {
        if (ui::isWindow(w.handle)) {
            ui::send(w.handle, kEndSession, 1, kLogOffBit);
        }
    }
}

struct ProgramSession::Impl {
    std::unique_ptr<bus::Endpoint> endpoint;
    std::unique_ptr<process::EndingSignalWatch> watch;
    // The exit code of the end an ending signal started; -1 while none has.
    std::atomic<int> endCode{-1};
};

namespace {

// The windows hear of the end of the session, then the program ends with `code`.
void endOnSignal(int code) {
    try {
        endOwnSession();
    } catch (const std::exception&) {
        // The windows went with the program's own end meanwhile.
    }
    std::_Exit(code);
}

}  // namespace

ProgramSession::ProgramSession(bool endOnSignals) : impl_(std::make_unique<Impl>()) {
    if (endOnSignals) {
        process::blockEndingSignals();
        impl_->watch = std::make_unique<process::EndingSignalWatch>(
            [impl = impl_.get()](int signal) {
                // Ended by the end of the machine's session, the program ends as it ends by
                // itself; else as the signal would have ended it.
                const int code = bus::endRequested() ? 0 : 128 + signal;
                impl->endCode = code;
                // The windows answer on their own threads, a job of theirs first clearing up;
                // meanwhile the watch still takes a second Ctrl+C.
                try {
                    std::thread(endOnSignal, code).detach();
                } catch (const std::system_error&) {
                    endOnSignal(code);
                }
            },
            process::endAtOnce);
    }
    try {
        impl_->endpoint = std::make_unique<bus::Endpoint>();
    } catch (const machine::MachineError&) {
        // A damaged machine: the program reports it itself; its windows stay unpublished.
    }
}

ProgramSession::~ProgramSession() {
    impl_->endpoint.reset();
    if (const int code = impl_->endCode.load(); code >= 0) {
        // The program finished by itself (a job it stopped, then its run) while the end a
        // signal started still waited for its windows: it ends as that end would have.
        std::fflush(nullptr);
        std::_Exit(code);
    }
    impl_->watch.reset();
}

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
    const bool endsSystem = (f & (flags::kShutdown | flags::kReboot | flags::kPowerOff)) != 0;
    if (endsSystem && m.osVersion().isNtFamily() && !privilege()) {
        return Status::PrivilegeNotHeld;
    }
    const std::string line = formatTime(clock::localNow()) + "\t" + m.userName() + "\t" +
                             actionOf(f) + "\t" + numbersOf(f, reason) + "\n";
    if (!record(line)) {
        return Status::GeneralFailure;
    }
    endSession(f, reason);
    return Status::Success;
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
        if (fields.size() != 5 && fields.size() != 6) {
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
        if (fields.size() == 6) {
            r.refusedBy = fields[5];
        }
        requests.push_back(std::move(r));
    }
    return requests;
}

}  // namespace platform::session
