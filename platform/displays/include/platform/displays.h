// The display a program's windows show on, chosen by the program itself at start-up.
//
// The X11 display (platform/x11display.h) when `DISPLAY` is set and `QUORVANE_DISPLAY` is not
// `console`, else the console (platform/console.h). The X11 display is opened when the window
// model first needs a display; a program that cannot open it says so once on standard error and
// goes on with the console. A process that does not choose runs headless
// (platform/ui/headless_host.h).
//
// Every program calls choose() first thing in main, and every in-process library when a host
// loads it, so that a host that did not choose gets the display as well. Being a call, not a
// side effect of loading a library, it keeps both display libraries among what every program and
// library needs, whatever the linker drops.
#pragma once

namespace platform::displays {

// Chooses the display of the process; once chosen, later calls change nothing. Call it only
// from code that stays loaded for the rest of the process.
void choose();

}  // namespace platform::displays
