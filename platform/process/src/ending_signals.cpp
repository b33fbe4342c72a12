#include "platform/ending_signals.h"

#include <pthread.h>
#include <signal.h>

namespace platform::process {

namespace {

sigset_t endingSignals() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGHUP);
    return set;
}

}  // namespace

void blockEndingSignals() {
    const sigset_t set = endingSignals();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

EndingSignalWatch::EndingSignalWatch(std::function<void()> onFirst,
                                     std::function<void(int)> onSecond) {
    waiter_ = std::thread([this, onFirst = std::move(onFirst), onSecond = std::move(onSecond)] {
        const sigset_t set = endingSignals();
        // Only this thread takes them, even where the program did not block them first.
        pthread_sigmask(SIG_BLOCK, &set, nullptr);
        int signal = 0;
        sigwait(&set, &signal);
        if (finished_) {
            return;
        }
        onFirst();
        if (!onSecond) {
            return;
        }
        sigwait(&set, &signal);
        if (!finished_) {
            onSecond(signal);
        }
    });
}

EndingSignalWatch::~EndingSignalWatch() {
    // Wakes the waiter, which waits for a signal that may never come.
    finished_ = true;
    pthread_kill(waiter_.native_handle(), SIGTERM);
    waiter_.join();
}

}  // namespace platform::process
