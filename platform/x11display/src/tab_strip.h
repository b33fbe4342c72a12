// The rows of tabs of a tab control, which the model lays out: drawn, and which tab a point
// falls on.
#pragma once

#include <cairo.h>

#include <optional>

#include "platform/ui/controls/tab_control.h"

namespace platform::x11display {

std::optional<int> tabAt(const ui::TabControl& tabs, draw::Point p);
void drawTabs(cairo_t* cr, const ui::TabControl& tabs);

}  // namespace platform::x11display
