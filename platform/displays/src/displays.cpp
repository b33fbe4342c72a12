// The choice between the displays of the window model.
#include "platform/displays.h"

#include "platform/x11display.h"

namespace platform::displays {

void choose() {
    if (x11display::chosen()) {
        x11display::offer();
    }
    // Otherwise the console serves: it is the window model's host when no display opened.
}

}  // namespace platform::displays
