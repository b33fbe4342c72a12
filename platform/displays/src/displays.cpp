// The choice between the displays of the window model.
#include "platform/displays.h"

#include "platform/console.h"
#include "platform/x11display.h"

namespace platform::displays {

void choose() {
    // The console serves unless the X11 display is chosen and opens: its host then takes over.
    console::install();
    if (x11display::chosen()) {
        x11display::offer();
    }
}

}  // namespace platform::displays
