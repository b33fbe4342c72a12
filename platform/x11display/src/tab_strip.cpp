#include "tab_strip.h"

#include "platform/ui_display.h"
#include "text_layout.h"

namespace platform::x11display {

namespace {
constexpr int kTabHeight = 20;
constexpr int kTabPadding = 12;
constexpr int kFirstTab = 2;
}  // namespace

std::vector<draw::Rect> tabRects(const ui::TabControl& tabs) {
    std::vector<draw::Rect> rects;
    int left = kFirstTab;
    for (int i = 0; i < tabs.count(); ++i) {
        const int width = measureLine(ui::plainCaption(tabs.itemText(i)), tabs.font()).width +
                          2 * kTabPadding;
        rects.push_back(draw::Rect::fromSize(left, 0, width, kTabHeight));
        left += width;
    }
    return rects;
}

std::optional<int> tabAt(const ui::TabControl& tabs, draw::Point p) {
    const std::vector<draw::Rect> rects = tabRects(tabs);
    for (std::size_t i = 0; i < rects.size(); ++i) {
        if (rects[i].contains(p)) {
            return static_cast<int>(i);
        }
    }
    return std::nullopt;
}

void drawTabs(cairo_t* cr, const ui::TabControl& tabs) {
    const std::vector<draw::Rect> rects = tabRects(tabs);
    const draw::Rect client = tabs.clientRect();
    // The body's edge below the row.
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_rectangle(cr, 0, kTabHeight - 1, client.width(), 1);
    cairo_rectangle(cr, 0, kTabHeight - 1, 1, client.height() - kTabHeight + 1);
    cairo_fill(cr);
    cairo_set_source_rgb(cr, 0.5, 0.5, 0.5);
    cairo_rectangle(cr, client.width() - 1, kTabHeight - 1, 1, client.height() - kTabHeight + 1);
    cairo_rectangle(cr, 0, client.height() - 1, client.width(), 1);
    cairo_fill(cr);
    for (std::size_t i = 0; i < rects.size(); ++i) {
        const bool selected = static_cast<int>(i) == tabs.currentSelection();
        const draw::Rect r = selected ? rects[i].inflate(2, 0) : rects[i].offset(0, 2);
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
        const std::string text = ui::plainCaption(tabs.itemText(static_cast<int>(i)));
        const draw::Size size = measureLine(text, tabs.font());
        drawLine(cr, text, tabs.font(), draw::rgb(0, 0, 0), r.left + (r.width() - size.width) / 2,
                 r.top + (r.height() - size.height) / 2);
    }
}

}  // namespace platform::x11display
