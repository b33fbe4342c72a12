// Whether the texts of a window's static texts and buttons fit their controls as the X11 display
// lays them out: each text the controls drew in their last paint, measured with the display's
// font (Pango with the DejaVu fonts) against the part of the control it was drawn into.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/testing/xvfb.h"
#include "platform/ui/display.h"
#include "platform/ui/window.h"
#include "platform/x11display.h"

namespace platform::testing {

// One line for each text of the window's shown static texts and buttons (its own, and those of
// its shown children, down the tree) that the display cannot show whole: a line, or a word of a
// wrapped text, wider than its room, or more lines than its room is high. A push button keeps
// three pixels at each side for its edge. A control with a caption that drew no text at all is
// told too: its window was not painted. Empty when every text fits.
std::vector<std::string> cutTexts(const ui::Window& window);

// Shows the window, lets it paint, and fails the test with a line for each text cutTexts finds.
void expectTextsFit(ui::Window& window);

// The X11 display, on an X server of the test's own, as the display of the process while this
// lives: the windows the test makes are sized as on a desktop (their dialog units follow the
// display's font) and shown there. available() is false when Xvfb is not installed.
class OnX11Display {
  public:
    OnX11Display();
    ~OnX11Display();
    OnX11Display(const OnX11Display&) = delete;
    OnX11Display& operator=(const OnX11Display&) = delete;

    bool available() const { return scoped_ != nullptr; }

  private:
    Xvfb server_;
    std::unique_ptr<x11display::X11Display> display_;
    std::unique_ptr<ui::ScopedDisplay> scoped_;
};

}  // namespace platform::testing
