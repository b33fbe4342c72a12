// bootlister.exe: the startup manager. It takes no command line; it shows its main form and
// ends when the form is unloaded. The program's pictures lie in the Bitmaps folder beside it.
#include <iostream>

#include "bootlister/language.h"
#include "bootlister/main_form.h"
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
        const std::string folder = bootlister::ProgramFolderOfProcess();
        if (folder.empty()) {
            std::cerr << "bootlister: the program does not lie on a drive of the machine"
                      << std::endl;
            return 1;
        }
        platform::ui::resources().setImageFolder(platform::process::hostModulePath().parent_path() /
                                                 "Bitmaps");
        bootlister::frmMain form(folder);
        form.showModal();
        return 0;
    } catch (const platform::machine::MachineError& e) {
        std::cerr << "bootlister: " << e.what() << std::endl;
        return 1;
    }
}
