// The signals that end a program from its terminal or its session (SIGINT, SIGTERM, SIGHUP),
// taken by a thread of the program's own so that the program can end in its own way.
//
// Block them first thing in main, before any thread starts (every thread started later
// inherits the block), then watch them while the program runs.
#pragma once

#include <atomic>
#include <functional>
#include <thread>

namespace platform::process {

// Blocks the ending signals in the calling thread and in every thread it starts from now on.
void blockEndingSignals();

// Ends the process at once, as a second Ctrl+C does while it still ends (a message box waits
// for its answer, say): a line on standard error names the program, and the exit code is
// 128 + `signal`.
[[noreturn]] void endAtOnce(int signal);

// Waits for the ending signals on a thread of its own while it lives. The first runs
// `onFirst` there; with `onSecond`, a Ctrl+C (SIGINT) after it runs that (a SIGTERM or SIGHUP
// after the first finds the end under way and is taken without effect), else later ones stay
// blocked. Each is given the signal's number. Destroying the watch ends its thread without
// calling either.
class EndingSignalWatch {
  public:
    explicit EndingSignalWatch(std::function<void(int signal)> onFirst,
                               std::function<void(int signal)> onSecond = {});
    ~EndingSignalWatch();
    EndingSignalWatch(const EndingSignalWatch&) = delete;
    EndingSignalWatch& operator=(const EndingSignalWatch&) = delete;

  private:
    std::atomic<bool> finished_{false};
    std::thread waiter_;
};

}  // namespace platform::process
