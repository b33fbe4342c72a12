// The web browser of the machine, installed as iexplore.exe: it shows one page, loads the
// registered browser helper objects and gives them itself as their site, and when its user
// closes it (the end of its standard input, or the line "quit") it fires its quit event,
// takes the sites back and ends. A web address it is given is shown by the desktop's own
// browser: it goes to the desktop's URL handler, as the shell's open verb hands it on.
//
//     iexplore.exe [URL]
#include <exception>
#include <iostream>
#include <string>

#include "host_session.h"
#include "platform/displays.h"
#include "platform/shell_open.h"
#include "platform/webhost.h"

namespace {

// Hands a web address to the desktop's browser; says so when nothing could take it.
void ShowOnDesktop(const std::string& address) {
    platform::ui::ShellRequest request;
    request.verb = "open";
    request.file = address;
    request.show = platform::ui::showmode::kNormal;
    if (platform::shell::open(request) <= 32) {
        std::cerr << "iexplore: " << address
                  << " cannot be shown: the desktop has no URL handler (xdg-open)" << std::endl;
    }
}

}  // namespace

int main(int argc, char** argv) {
    platform::displays::choose();
    namespace webhost = platform::webhost;
    try {
        const std::string address = argc > 1 ? argv[1] : "about:blank";
        auto browser = platform::com::make<webhost::Browser>(address);
        auto helpers = webhost::loadHelperObjects(static_cast<webhost::WebBrowser*>(browser.get()));
        tools::hosts::ReportHelpers(helpers, std::cout);
        if (platform::shell::isWebAddress(address)) {
            ShowOnDesktop(address);
        }
        std::cout << "browser ready" << std::endl;
        tools::hosts::WaitForClose();
        browser->fireQuit();
        webhost::releaseHelperObjects(helpers);
        std::cout << "browser closed" << std::endl;
    } catch (const std::exception& e) {
        std::cerr << "iexplore: " << e.what() << std::endl;
        return 1;
    }
    return 0;
}
