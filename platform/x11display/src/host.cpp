// The host of a program on the X11 display, and the display's offer to the window model.
#include <iostream>

#include "platform/x11display.h"

namespace platform::x11display {

X11Host::X11Host(X11Display& display) : ConsoleHost(std::cin, std::cout), display_(display) {}

unsigned X11Host::chooseMenuItem(const ui::MenuRequest& request) {
    return display_.chooseMenuItem(request);
}

bool X11Host::displayModal(ui::Window&) {
    // The window shows on the display; its user's input wakes the loop.
    return false;
}

namespace {

// When the model first needs a display: this one, when the program chooses it and it opens.
// Its host then serves the program (and the libraries it loads) for the rest of the process.
const bool offered = [] {
    ui::setDisplayFactory([]() -> std::unique_ptr<ui::Display> {
        if (!chosen()) {
            return nullptr;
        }
        std::unique_ptr<X11Display> display = X11Display::open();
        if (!display) {
            std::cerr << "The X display could not be opened; the console serves instead."
                      << std::endl;
            return nullptr;
        }
        static X11Host* host = new X11Host(*display);
        static ui::ScopedHost* installed = new ui::ScopedHost(*host);
        (void)installed;
        return display;
    });
    return true;
}();

}  // namespace

}  // namespace platform::x11display
