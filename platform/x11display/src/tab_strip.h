// The row of tabs of a tab control, which the model keeps as items and a selection only: where
// the display draws each tab, and which tab a point falls on.
#pragma once

#include <cairo.h>

#include <optional>
#include <vector>

#include "platform/ui_controls.h"

namespace platform::x11display {

// The tabs' rectangles in the control's client coordinates, in item order.
std::vector<draw::Rect> tabRects(const ui::TabControl& tabs);
std::optional<int> tabAt(const ui::TabControl& tabs, draw::Point p);
void drawTabs(cairo_t* cr, const ui::TabControl& tabs);

}  // namespace platform::x11display
