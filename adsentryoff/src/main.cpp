// adsentryoff.exe: the popup blocker's uninstall helper. It has no window and no command
// line; the product's uninstallation runs it once.
#include <exception>
#include <iostream>

#include "adsentryoff/uninstall_app.h"
#include "platform/displays.h"

int main() {
    platform::displays::choose();
    try {
        adsentryoff::CUninstallApp app;
        app.InitInstance();
    } catch (const std::exception& e) {
        std::cerr << "adsentryoff: " << e.what() << std::endl;
        return 1;
    }
    return 0;
}
