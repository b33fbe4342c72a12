// veilproxy: the anonymous surfer. It takes no command line. It runs hidden with its tray
// icon until the user chooses Exit from the tray menu; Ctrl+C (SIGINT), SIGTERM or SIGHUP end
// it as the end of the session does: the browsers are taken back and the options saved, the
// autostart value stays; a second Ctrl+C ends it at once. The program's pictures lie in the
// Bitmaps folder beside it.
#include <csignal>
#include <iostream>

#include "platform/displays.h"
#include "platform/ending_signals.h"
#include "platform/machine.h"
#include "platform/process.h"
#include "platform/session.h"
#include "platform/ui/resources.h"
#include "veilproxy/main_dialog.h"

namespace {

int Run() {
    platform::ui::resources().setImageFolder(platform::process::hostModulePath().parent_path() /
                                             "Bitmaps");
    veilproxy::CVeilproxyApp app;
    platform::process::EndingSignalWatch endings(
        [&app](int signal) {
            if (signal == SIGTERM) {
                // The host ends the logon: the windows hear of the end of the session first.
                platform::session::endOwnSession();
            }
            app.RequestEnd();
        },
        platform::process::endAtOnce);
    int code = 1;
    try {
        code = app.InitInstance();
    } catch (const platform::machine::MachineError& e) {
        std::cerr << "veilproxy: " << e.what() << std::endl;
    }
    return code;
}

}  // namespace

int main() {
    platform::displays::choose();
    // The ending signals are blocked in every thread; the watch in run() takes them.
    platform::process::blockEndingSignals();
    // The windows are published, so the end of the session reaches them.
    platform::session::ProgramSession session(false);
    try {
        return Run();
    } catch (const platform::machine::MachineError& e) {
        std::cerr << "veilproxy: " << e.what() << std::endl;
        return 1;
    }
}
