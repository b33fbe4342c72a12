// linktuner: the connection tuner. It takes no command line; it runs its main window until
// the window is closed. The program's pictures lie in the Bitmaps folder beside it.
#include <iostream>

#include "linktuner/tuner_app.h"
#include "platform/displays.h"
#include "platform/machine.h"
#include "platform/process.h"
#include "platform/session.h"
#include "platform/ui/resources.h"

int main() {
    // Made first, so that every thread leaves SIGTERM to it: the end of the session reaches
    // the program's windows, from the machine or from the host.
    platform::session::ProgramSession session(true);
    platform::displays::choose();
    try {
        platform::ui::resources().setImageFolder(platform::process::hostModulePath().parent_path() /
                                                 "Bitmaps");
        linktuner::CTunerApp app;
        app.InitInstance();
        return 0;
    } catch (const platform::machine::MachineError& e) {
        std::cerr << "linktuner: " << e.what() << std::endl;
        return 1;
    }
}
