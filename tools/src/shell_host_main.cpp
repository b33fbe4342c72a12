// The desktop shell of the machine, installed as explorer.exe: it hosts the plug-ins that the
// shell loads (the browser helper objects of its browser windows) and ends when its user
// closes it (the end of its standard input, or the line "quit").
#include <exception>
#include <iostream>

#include "host_session.h"
#include "shell_browser_helpers.h"

int main() {
    try {
        tools::hosts::ShellBrowserHelpers browserHelpers;
        browserHelpers.load();
        tools::hosts::reportHelpers(browserHelpers.helpers(), std::cout);
        std::cout << "shell ready" << std::endl;
        tools::hosts::waitForClose();
        browserHelpers.close();
        std::cout << "shell closed" << std::endl;
    } catch (const std::exception& e) {
        std::cerr << "explorer: " << e.what() << std::endl;
        return 1;
    }
    return 0;
}
