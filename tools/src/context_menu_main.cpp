// context-menu-host: the desktop shell's context menu on a selection, for the machine's user
// at a console: "context-menu-host <item>..." lists the handlers it loaded, shows the menu
// (the item is chosen by its number on the console), carries out the chosen item, and tells
// whether each handler's library may be unloaded. An item is a path in the system's syntax,
// or ::{645FF040-5081-101B-9F08-00AA002F954E} for the Recycle Bin.
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "context_menu_host.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::cerr << "usage: context-menu-host <item>...\n";
        return 2;
    }
    try {
        return tools::hosts::runContextMenu(std::vector<std::string>(argv + 1, argv + argc),
                                            std::cout);
    } catch (const std::exception& e) {
        std::cerr << "context-menu-host: " << e.what() << std::endl;
        return 1;
    }
}
