// The menu bar of a top-level window, which the display draws in a strip above the client area:
// its popups' titles in a row; a press on one opens that popup, and the command picked there
// reaches the window as the model's menu command.
#pragma once

#include <cairo.h>

#include <optional>
#include <vector>

#include "platform/ui/window.h"

namespace platform::x11display {

// The strip's height: 0 for a window without a menu bar.
int menuBarHeight(const ui::Window& window);
// The titles' rectangles in the strip, in the order of the bar's popups.
std::vector<draw::Rect> menuBarItems(const ui::Window& window);
void drawMenuBar(cairo_t* cr, const ui::Window& window, int width);

}  // namespace platform::x11display
