#include "compose.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "menu_bar.h"
#include "platform/ui/controls/button.h"
#include "platform/ui/controls/static.h"
#include "platform/ui/controls/tab_control.h"
#include "tab_strip.h"
#include "text_layout.h"

namespace platform::x11display {

namespace {

void setColor(cairo_t* cr, draw::Color c) {
    cairo_set_source_rgb(cr, draw::redOf(c) / 255.0, draw::greenOf(c) / 255.0,
                         draw::blueOf(c) / 255.0);
}

// A sunken edge of `width` pixels around `outer`, as the desktop draws client and static edges.
void sunkenEdge(cairo_t* cr, const draw::Rect& outer, int width) {
    for (int i = 0; i < width; ++i) {
        const draw::Rect r = outer.inflate(-i, -i);
        setColor(cr, i == 0 ? draw::rgb(128, 128, 128) : draw::rgb(64, 64, 64));
        cairo_rectangle(cr, r.left, r.top, r.width(), 1);
        cairo_rectangle(cr, r.left, r.top, 1, r.height());
        cairo_fill(cr);
        setColor(cr, i == 0 ? draw::rgb(255, 255, 255) : draw::rgb(212, 208, 200));
        cairo_rectangle(cr, r.left, r.bottom - 1, r.width(), 1);
        cairo_rectangle(cr, r.right - 1, r.top, 1, r.height());
        cairo_fill(cr);
    }
}

bool showsAccessKeys(const ui::Window& w) {
    return dynamic_cast<const ui::Button*>(&w) != nullptr ||
           dynamic_cast<const ui::Static*>(&w) != nullptr;
}

bool isGroupBox(const ui::Window& w) {
    const auto* button = dynamic_cast<const ui::Button*>(&w);
    return button != nullptr && button->kind() == ui::bs::kGroupBox;
}

// Draws `w` with its client area's top left at (x, y) of `cr`, then its children on top.
void drawClient(cairo_t* cr, ui::Window& w, int x, int y) {
    const draw::Rect client = w.clientRect();
    cairo_save(cr);
    cairo_translate(cr, x, y);
    cairo_rectangle(cr, 0, 0, client.width(), client.height());
    cairo_clip(cr);
    if (!w.surface().empty()) {
        Surface image = imageOf(w.surface());
        cairo_save(cr);
        if (isGroupBox(w)) {
            // Its frame and caption strip only: like the desktop's, a group box leaves its
            // inside to the controls it groups, whatever their order.
            const int strip = std::min(client.height(), w.font().height);
            cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
            cairo_rectangle(cr, 0, 0, client.width(), client.height());
            cairo_rectangle(cr, 1, strip, std::max(0, client.width() - 2),
                            std::max(0, client.height() - strip - 1));
            cairo_clip(cr);
        }
        cairo_set_source_surface(cr, image.get(), 0, 0);
        cairo_paint(cr);
        cairo_restore(cr);
    }
    if (const auto* tabs = dynamic_cast<const ui::TabControl*>(&w)) {
        drawTabs(cr, *tabs);
    }
    const bool prefixes = showsAccessKeys(w);
    // Buttons write their captions on their face, as the desktop's own button drawing does.
    const bool onFace = dynamic_cast<const ui::Button*>(&w) != nullptr;
    for (const draw::DrawRecord& record : w.lastPaint()) {
        if (record.op == draw::DrawRecord::Op::FocusRect) {
            drawFocusRecord(cr, record, prefixes);
            continue;
        }
        if (record.op != draw::DrawRecord::Op::Text) {
            continue;
        }
        if (onFace && record.background == draw::BackgroundMode::Opaque) {
            draw::DrawRecord transparent = record;
            transparent.background = draw::BackgroundMode::Transparent;
            drawTextRecord(cr, transparent, prefixes);
        } else {
            drawTextRecord(cr, record, prefixes);
        }
    }
    for (ui::Window* child : w.children()) {
        if (!child->isShown() || !child->exists()) {
            continue;
        }
        const draw::Rect outer = child->rect();
        const draw::Rect insets = child->nonClientInsets();
        if (insets.left > 0 && outer.width() > 0 && outer.height() > 0) {
            sunkenEdge(cr, outer, std::min(2, insets.left));
        }
        drawClient(cr, *child, outer.left + insets.left, outer.top + insets.top);
    }
    cairo_restore(cr);
}

}  // namespace

Surface imageOf(const draw::Bitmap& raster) {
    Surface image(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, raster.width(), raster.height()));
    cairo_surface_flush(image.get());
    unsigned char* data = cairo_image_surface_get_data(image.get());
    const int stride = cairo_image_surface_get_stride(image.get());
    for (int y = 0; y < raster.height(); ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
        for (int x = 0; x < raster.width(); ++x) {
            const draw::Color c = raster.pixel(x, y);
            row[x] = (c & draw::kTransparentPixel) == draw::kTransparentPixel
                         ? 0
                         : 0xFF000000u | static_cast<std::uint32_t>(draw::redOf(c)) << 16 |
                               static_cast<std::uint32_t>(draw::greenOf(c)) << 8 |
                               static_cast<std::uint32_t>(draw::blueOf(c));
        }
    }
    cairo_surface_mark_dirty(image.get());
    return image;
}

std::vector<std::uint32_t> iconProperty(const ui::Icon& big, const ui::Icon& small) {
    std::vector<std::uint32_t> property;
    for (const ui::Icon& icon : {big, small == big ? ui::Icon() : small}) {
        if (!icon || icon->empty()) {
            continue;
        }
        property.push_back(static_cast<std::uint32_t>(icon->width()));
        property.push_back(static_cast<std::uint32_t>(icon->height()));
        for (int y = 0; y < icon->height(); ++y) {
            for (int x = 0; x < icon->width(); ++x) {
                const draw::Color c = icon->pixel(x, y);
                property.push_back(
                    (c & draw::kTransparentPixel) == draw::kTransparentPixel
                        ? 0
                        : 0xFF000000u | static_cast<std::uint32_t>(draw::redOf(c)) << 16 |
                              static_cast<std::uint32_t>(draw::greenOf(c)) << 8 |
                              static_cast<std::uint32_t>(draw::blueOf(c)));
            }
        }
    }
    return property;
}

Surface composeWindow(ui::Window& window) {
    const draw::Rect client = window.clientRect();
    const int bar = menuBarHeight(window);
    Surface picture(cairo_image_surface_create(CAIRO_FORMAT_RGB24, std::max(1, client.width()),
                                               std::max(1, client.height() + bar)));
    cairo_t* cr = cairo_create(picture.get());
    setColor(cr, window.classBackground().value_or(draw::rgb(212, 208, 200)));
    cairo_paint(cr);
    drawMenuBar(cr, window, client.width());
    drawClient(cr, window, 0, bar);
    cairo_destroy(cr);
    cairo_surface_flush(picture.get());
    return picture;
}

}  // namespace platform::x11display
