// adsentry: the popup blocker. It takes no command line. Ctrl+C (SIGINT), SIGTERM or SIGHUP
// end it as the browser helper does, with its settings saved; a second Ctrl+C ends it at once.
// Its pictures lie in the Bitmaps folder beside it.
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

#include <iostream>

#include "adsentry/app.h"
#include "adsentry/proxy_wizard.h"
#include "platform/displays.h"
#include "platform/ending_signals.h"
#include "platform/machine.h"
#include "platform/process.h"
#include "platform/session.h"
#include "platform/ui/resources.h"

namespace {

int Report(const platform::machine::MachineError& e) {
    std::cerr << "adsentry: " << e.what() << std::endl;
    return 1;
}

int Run() {
    platform::ui::resources().setImageFolder(platform::process::hostModulePath().parent_path() /
                                             "Bitmaps");
    adsentry::CAdsentryApp app;
    app.SetProxyWizard([&app](platform::ui::Window* owner, bool setMode) {
        adsentry::RunProxySettingSheet(app, owner, setMode);
    });
    platform::process::EndingSignalWatch endings(
        [&app](int signal) {
            if (signal == SIGTERM) {
                // The host ends the logon: the windows hear of the end of the session first.
                platform::session::endOwnSession();
            }
            app.RequestExit();
        },
        platform::process::endAtOnce);
    int code = 1;
    try {
        app.InitInstance();
        code = app.ExitInstance();
    } catch (const platform::machine::MachineError& e) {
        code = Report(e);
    }
    return code;
}

// Standard input, output and error that were closed are opened on /dev/null, so that no file
// the program opens later takes their place (the console would read and write it).
void KeepStandardStreams() {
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
    KeepStandardStreams();
    // The ending signals are blocked in every thread; the watch in run() takes them.
    platform::process::blockEndingSignals();
    try {
        return Run();
    } catch (const platform::machine::MachineError& e) {
        return Report(e);
    }
}
