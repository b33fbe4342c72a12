#include "tab_strip.h"

#include <algorithm>

#include "platform/ui_display.h"
#include "text_layout.h"

namespace platform::x11display {

namespace {
constexpr int kTabHeight = 20;
constexpr int kTabPadding = 12;
constexpr int kFirstTab = 2;
constexpr int kTextInset = 4;
}  // namespace

std::vector<draw::Rect> tabRects(const ui::TabControl& tabs) {
    std::vector<int> texts;
    int total = 0;
    for (int i = 0; i < tabs.count(); ++i) {
        texts.push_back(measureLine(ui::plainCaption(tabs.itemText(i)), tabs.font()).width);
        total += texts.back();
    }
    const int n = static_cast<int>(texts.size());
    // A row wider than the control is narrowed to fit it, so that every tab shows and takes
    // clicks: first the padding beside the captions shrinks, then (when the captions alone are
    // too wide) every tab in proportion to its caption, which is then cut.
    const int room = tabs.clientRect().width() - 2 * kFirstTab;
    int padding = kTabPadding;
    if (n > 0 && total + 2 * kTabPadding * n > room) {
        padding = std::max(kTextInset, (room - total) / (2 * n));
    }
    const int natural = total + 2 * padding * n;
    std::vector<draw::Rect> rects;
    int left = kFirstTab;
    int before = 0;
    for (const int text : texts) {
        const int width = text + 2 * padding;
        // Rounded from the row's start, so that narrowed widths add up to the room exactly.
        const int fitted = natural > room && room > 0
                               ? (before + width) * room / natural - before * room / natural
                               : width;
        before += width;
        rects.push_back(draw::Rect::fromSize(left, 0, fitted, kTabHeight));
        left += fitted;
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
        // Centred, or from the left within the tab when it is too narrow for the whole caption.
        cairo_save(cr);
        cairo_rectangle(cr, r.left + 1, r.top + 1, std::max(0, r.width() - 2), r.height() - 1);
        cairo_clip(cr);
        drawLine(cr, text, tabs.font(), draw::rgb(0, 0, 0),
                 r.left + std::max(kTextInset, (r.width() - size.width) / 2),
                 r.top + (r.height() - size.height) / 2);
        cairo_restore(cr);
    }
}

}  // namespace platform::x11display
