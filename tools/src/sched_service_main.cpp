// quorvane-schedsvc: the machine's task scheduler service (see tools/sched_service.h). It
// runs until it is sent SIGTERM or SIGINT; a second one on the same machine root ends at once
// with status 1 (tools/service_lock.h).
#include <signal.h>
#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/clock.h"
#include "platform/machine.h"
#include "platform/sched.h"
#include "tools/sched_service.h"
#include "tools/service_clock.h"
#include "tools/service_lock.h"

namespace {

namespace clock = platform::clock;
namespace sched = platform::sched;
using namespace tools::schedsvc;

std::atomic<bool> g_stop{false};

void OnSignal(int) {
    g_stop = true;
}

void Usage(std::ostream& out) {
    out << "usage: quorvane-schedsvc [--root DIR] [--now 'YYYY-MM-DD HH:MM[:SS]']\n"
           "                         [--idle-input FILE]...\n"
           "Runs the task scheduler service of the machine root ($QUORVANE_ROOT by default):\n"
           "starts each work item's program when one of its triggers fires, until SIGTERM or\n"
           "SIGINT. --now sets the local time the service's clock starts at; QUORVANE_TIME_SCALE\n"
           "(below 1) makes its time run faster. The machine counts as idle while none of the\n"
           "--idle-input files (default: this user's terminals) was read or written.\n"
           "One service runs per machine root: another one started there says so and ends\n"
           "with status 1.\n";
}

// The longest and shortest pause between two looks at the work items, in the service's time;
// the shortest is one that lasts at least 10 ms.
constexpr clock::Duration kLongestPause = std::chrono::seconds(1);

}  // namespace

int main(int argc, char** argv) {
    std::optional<clock::LocalTime> origin;
    std::vector<std::filesystem::path> inputs;
    bool inputsGiven = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            Usage(std::cout);
            return 0;
        }
        if (i + 1 >= argc) {
            std::cerr << "quorvane-schedsvc: " << arg << ": needs a value\n";
            Usage(std::cerr);
            return 2;
        }
        const std::string value = argv[++i];
        if (arg == "--root") {
            std::error_code ec;
            const auto root = std::filesystem::absolute(value, ec);
            if (ec || ::setenv("QUORVANE_ROOT", root.c_str(), 1) != 0) {
                std::cerr << "quorvane-schedsvc: cannot use the root " << value << "\n";
                return 1;
            }
        } else if (arg == "--now") {
            origin = ParseLocalTime(value);
            if (!origin) {
                std::cerr << "quorvane-schedsvc: \"" << value
                          << "\" is not a time of the form YYYY-MM-DD HH:MM[:SS]\n";
                return 2;
            }
        } else if (arg == "--idle-input") {
            inputs.emplace_back(value);
            inputsGiven = true;
        } else {
            std::cerr << "quorvane-schedsvc: unknown option " << arg << "\n";
            Usage(std::cerr);
            return 2;
        }
    }

    struct sigaction action {};
    action.sa_handler = OnSignal;
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);

    const double factor = TimeScale() > 0 ? TimeScale() : 1e-6;

    // The machine may still be being laid down when the service starts with the session.
    const auto machineFile = platform::machine::defaultRoot() / "machine.ini";
    while (!g_stop && !std::filesystem::exists(machineFile)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    // One service per machine: a second one would start every task a second time.
    std::unique_ptr<ServiceLock> lock;
    if (!g_stop) {
        const std::filesystem::path root = platform::machine::defaultRoot();
        lock = std::make_unique<ServiceLock>(root);
        if (!lock->Held()) {
            if (!lock->Error().empty()) {
                std::cerr << "quorvane-schedsvc: " << lock->File().string()
                          << " cannot be used: " << lock->Error() << "\n";
            } else {
                std::cerr << "quorvane-schedsvc: the task scheduler service of " << root.string()
                          << " runs already (process "
                          << (lock->Holder() > 0 ? std::to_string(lock->Holder())
                                                 : std::string("unknown"))
                          << ")\n";
            }
            return 1;
        }
    }
    platform::com::Ptr<sched::Scheduler> store;
    if (!g_stop) {
        if (const auto r = sched::connectLocal(store); platform::com::failed(r)) {
            std::cerr << "quorvane-schedsvc: the machine at " << platform::machine::defaultRoot()
                      << " has no task scheduler\n";
            return 1;
        }
    }
    if (!inputsGiven) {
        inputs = UserTerminals();
    }
    // The service's time starts with the service: on a fast clock the time it took to find
    // the machine would otherwise pass over the first starts after --now.
    std::unique_ptr<clock::ScopedSource> serviceTime;
    if (origin || factor != 1.0) {
        const clock::WallTime start = origin ? clock::fromLocal(*origin) : clock::now();
        serviceTime = std::make_unique<clock::ScopedSource>(
            std::make_unique<ServiceClock>(start, factor));
    }
    SchedulerService service(store, InputIdleProbe(std::move(inputs), factor), &std::cout);
    if (!g_stop) {
        service.Start();
    }
    const auto shortest =
        std::chrono::ceil<clock::Duration>(std::chrono::duration<double, std::milli>(10.0 / factor));
    while (!g_stop) {
        const std::optional<clock::WallTime> next = service.Poll();
        clock::Duration pause = kLongestPause;
        if (next) {
            pause = std::min(pause, std::chrono::ceil<clock::Duration>(*next - clock::now()));
        }
        clock::sleep(std::max(pause, shortest));
    }
    return 0;
}
