// The desktop shell of the machine, installed as explorer.exe: it hosts the plug-ins that the
// shell loads (the browser helper objects of its browser windows) and ends when its user
// closes it (the end of its standard input, or the line "quit").
//
// "explorer.exe /menu <item>..." is the shell's context menu on a selection instead: it lists
// the handlers it loaded, shows the menu (the item is chosen by its number on the console),
// carries out the chosen item, tells whether each handler's library may be unloaded, and
// ends. An item is a path in the system's syntax, or
// ::{645FF040-5081-101B-9F08-00AA002F954E} for the Recycle Bin.
#include <exception>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "context_menu_host.h"
#include "host_session.h"
#include "platform/displays.h"
#include "shell_browser_helpers.h"

namespace {

int RunShell() {
    tools::hosts::ShellBrowserHelpers browserHelpers;
    browserHelpers.Load();
    tools::hosts::ReportHelpers(browserHelpers.Helpers(), std::cout);
    std::cout << "shell ready" << std::endl;
    tools::hosts::WaitForClose();
    browserHelpers.Close();
    std::cout << "shell closed" << std::endl;
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    platform::displays::choose();
    try {
        if (argc >= 2 && std::string_view(argv[1]) == "/menu") {
            if (argc < 3) {
                std::cerr << "usage: explorer.exe /menu <item>...\n";
                return 2;
            }
            return tools::hosts::RunContextMenu(std::vector<std::string>(argv + 2, argv + argc),
                                                std::cout);
        }
        return RunShell();
    } catch (const std::exception& e) {
        std::cerr << "explorer: " << e.what() << std::endl;
        return 1;
    }
}
