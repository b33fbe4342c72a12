// adsentry: the popup blocker. It takes no command line; Ctrl+C (SIGINT), SIGTERM or SIGHUP
// end it in order, with its settings saved.
#include <pthread.h>
#include <signal.h>

#include <iostream>
#include <thread>

#include "adsentry/app.h"
#include "platform/machine.h"

namespace {

int report(const platform::machine::MachineError& e) {
    std::cerr << "adsentry: " << e.what() << std::endl;
    return 1;
}

int run(sigset_t& endings) {
    adsentry::CAdsentryApp app;
    std::thread waiter([&app, &endings] {
        int signal = 0;
        sigwait(&endings, &signal);
        app.RequestExit();
    });
    int code = 1;
    try {
        app.InitInstance();
        code = app.ExitInstance();
    } catch (const platform::machine::MachineError& e) {
        code = report(e);
    }
    // Wake the waiter when no signal came.
    pthread_kill(waiter.native_handle(), SIGTERM);
    waiter.join();
    return code;
}

}  // namespace

int main() {
    // The ending signals are blocked in every thread; one thread waits for them.
    sigset_t endings;
    sigemptyset(&endings);
    sigaddset(&endings, SIGINT);
    sigaddset(&endings, SIGTERM);
    sigaddset(&endings, SIGHUP);
    pthread_sigmask(SIG_BLOCK, &endings, nullptr);
    try {
        return run(endings);
    } catch (const platform::machine::MachineError& e) {
        return report(e);
    }
}
