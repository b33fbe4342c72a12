// adsentry: the popup blocker. It takes no command line. Ctrl+C (SIGINT), SIGTERM or SIGHUP
// end it as the browser helper does, with its settings saved; a second one ends it at once.
// Its pictures lie in the Bitmaps folder beside it.
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <iostream>
#include <thread>

#include "adsentry/app.h"
#include "adsentry/proxy_wizard.h"
#include "platform/displays.h"
#include "platform/machine.h"
#include "platform/process.h"
#include "platform/session.h"
#include "platform/ui_dialog.h"

namespace {

int report(const platform::machine::MachineError& e) {
    std::cerr << "adsentry: " << e.what() << std::endl;
    return 1;
}

int run(sigset_t& endings) {
    platform::ui::resources().setImageFolder(platform::process::hostModulePath().parent_path() /
                                             "Bitmaps");
    adsentry::CAdsentryApp app;
    app.SetProxyWizard([&app](platform::ui::Window* owner, bool setMode) {
        adsentry::RunProxySettingSheet(app, owner, setMode);
    });
    std::atomic<bool> finished{false};
    std::thread waiter([&app, &endings, &finished] {
        int signal = 0;
        sigwait(&endings, &signal);
        if (finished) {
            return;
        }
        if (signal == SIGTERM) {
            // The host ends the logon: the windows hear of the end of the session first.
            platform::session::endOwnSession();
        }
        app.RequestExit();
        // A second signal while the program still ends (a message box waits for its answer,
        // say): it ends at once.
        sigwait(&endings, &signal);
        if (!finished) {
            std::cerr << "adsentry: ended at once" << std::endl;
            ::_exit(128 + signal);
        }
    });
    int code = 1;
    try {
        app.InitInstance();
        code = app.ExitInstance();
    } catch (const platform::machine::MachineError& e) {
        code = report(e);
    }
    // Wake the waiter, which waits for a signal that may never come.
    finished = true;
    pthread_kill(waiter.native_handle(), SIGTERM);
    waiter.join();
    return code;
}

// Standard input, output and error that were closed are opened on /dev/null, so that no file
// the program opens later takes their place (the console would read and write it).
void keepStandardStreams() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) == -1) {
            const int null = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
            if (null >= 0 && null != fd) {
                ::dup2(null, fd);
                ::close(null);
            }
        }
    }
}

}  // namespace

int main() {
    platform::displays::choose();
    keepStandardStreams();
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
