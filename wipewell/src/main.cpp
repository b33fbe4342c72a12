// wipewell.exe: the shredder. The program's pictures lie in the Bitmaps folder beside it.
#include <cstdio>

#include "platform/displays.h"
#include "platform/machine.h"
#include "platform/process.h"
#include "platform/session.h"
#include "platform/ui/resources.h"
#include "wipewell/shredder_app.h"

int main() {
    // Made first, so that every thread leaves SIGTERM to it: the end of the session reaches
    // the program's windows, from the machine or from the host.
    platform::session::ProgramSession session(true);
    platform::displays::choose();
    try {
        platform::ui::resources().setImageFolder(platform::process::hostModulePath().parent_path() /
                                                 "Bitmaps");
        wipewell::CShredderApp app;
        return app.Run();
    } catch (const platform::machine::MachineError& error) {
        std::fprintf(stderr, "wipewell: %s\n", error.what());
        return 1;
    }
}
