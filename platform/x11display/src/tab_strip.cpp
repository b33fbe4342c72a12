#include "tab_strip.h"

#include <algorithm>

#include "platform/ui/controls/tab_control.h"
#include "platform/ui/display.h"
#include "text_layout.h"

namespace platform::x11display {

std::optional<int> tabAt(const ui::TabControl& tabs, draw::Point p) {
    const int tab = tabs.itemAt(p);
    return tab >= 0 ? std::optional<int>(tab) : std::nullopt;
}

namespace {

void drawTab(cairo_t* cr, const ui::TabControl& tabs, int index, bool selected) {
    // The selected tab stands out: a little wider, and down to the body, whose edge it hides.
    const draw::Rect item = tabs.itemRect(index);
    const draw::Rect r = selected ? item.inflate(2, 0) : item.offset(0, 2);
    cairo_set_source_rgb(cr, 212 / 255.0, 208 / 255.0, 200 / 255.0);
    cairo_rectangle(cr, r.left, r.top, r.width(), r.height() - (selected ? 0 : 1));
    cairo_fill(cr);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_rectangle(cr, r.left, r.top, 1, r.height() - 1);
    cairo_rectangle(cr, r.left, r.top, r.width() - 1, 1);
    cairo_fill(cr);
    cairo_set_source_rgb(cr, 0.5, 0.5, 0.5);
    cairo_rectangle(cr, r.right - 1, r.top + 1, 1, r.height() - 2);
    cairo_fill(cr);
    // The caption centred in the tab, which the model made wide enough for it.
    const std::string text = ui::plainCaption(tabs.itemText(index));
    const draw::Size size = measureLine(text, tabs.font());
    cairo_save(cr);
    cairo_rectangle(cr, r.left + 1, r.top + 1, std::max(0, r.width() - 2), r.height() - 1);
    cairo_clip(cr);
    drawLine(cr, text, tabs.font(), draw::rgb(0, 0, 0), r.left + (r.width() - size.width) / 2,
             r.top + (r.height() - size.height) / 2);
    cairo_restore(cr);
}

}  // namespace

void drawTabs(cairo_t* cr, const ui::TabControl& tabs) {
    const draw::Rect client = tabs.clientRect();
    const int body = tabs.rowCount() * tabs.rowHeight() - 1;
    // The face colour behind the tabs, then the body's edge below the rows.
    cairo_set_source_rgb(cr, 212 / 255.0, 208 / 255.0, 200 / 255.0);
    cairo_rectangle(cr, 0, 0, client.width(), body);
    cairo_fill(cr);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_rectangle(cr, 0, body, client.width(), 1);
    cairo_rectangle(cr, 0, body, 1, client.height() - body);
    cairo_fill(cr);
    cairo_set_source_rgb(cr, 0.5, 0.5, 0.5);
    cairo_rectangle(cr, client.width() - 1, body, 1, client.height() - body);
    cairo_rectangle(cr, 0, client.height() - 1, client.width(), 1);
    cairo_fill(cr);
    // The selected tab last, over its neighbours.
    const int selected = tabs.currentSelection();
    for (int i = 0; i < tabs.count(); ++i) {
        if (i != selected) {
            drawTab(cr, tabs, i, false);
        }
    }
    if (selected >= 0 && selected < tabs.count()) {
        drawTab(cr, tabs, selected, true);
    }
}

}  // namespace platform::x11display
