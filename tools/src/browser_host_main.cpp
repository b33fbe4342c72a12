// The web browser of the machine, installed as iexplore.exe: it shows one page, loads the
// registered browser helper objects and gives them itself as their site, and when its user
// closes it (the end of its standard input, or the line "quit") it fires its quit event,
// takes the sites back and ends.
//
//     iexplore.exe [URL]
#include <exception>
#include <iostream>
#include <string>

#include "host_session.h"
#include "platform/displays.h"
#include "platform/webhost.h"

int main(int argc, char** argv) {
    platform::displays::choose();
    namespace webhost = platform::webhost;
    try {
        auto browser = platform::com::make<webhost::Browser>(argc > 1 ? argv[1] : "about:blank");
        auto helpers = webhost::loadHelperObjects(static_cast<webhost::WebBrowser*>(browser.get()));
        tools::hosts::ReportHelpers(helpers, std::cout);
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
