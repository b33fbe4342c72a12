#include "platform/ending_signals.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>

#include "platform/process.h"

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

void endAtOnce(int signal) {
    std::fprintf(stderr, "%s: ended at once\n", hostModulePath().stem().c_str());
    std::fflush(stderr);
    ::_exit(128 + signal);
}

void blockEndingSignals() {
    const sigset_t set = endingSignals();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

EndingSignalWatch::EndingSignalWatch(std::function<void(int)> onFirst,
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
        onFirst(signal);
        if (!onSecond) {
            return;
        }
        for (;;) {
            sigwait(&set, &signal);
            if (finished_) {
                return;
            }
            if (signal == SIGINT) {
                onSecond(signal);
                return;
            }
            // SIGTERM or SIGHUP finds the end under way: the terminal goes away after a Ctrl+C
            // ended the shell that started the program, or the host ends the logon as well.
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
