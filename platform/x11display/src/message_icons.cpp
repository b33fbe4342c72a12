#include "message_icons.h"

#include <cairo.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <string>

#include "compose.h"
#include "platform/ui/message_box.h"
#include "text_layout.h"

namespace platform::x11display {

namespace {

void setColor(cairo_t* cr, draw::Color c) {
    cairo_set_source_rgb(cr, draw::redOf(c) / 255.0, draw::greenOf(c) / 255.0,
                         draw::blueOf(c) / 255.0);
}

// A disc filling the picture, with a darker rim.
void disc(cairo_t* cr, draw::Color fill, draw::Color rim) {
    const double centre = kMessageIconSize / 2.0;
    cairo_arc(cr, centre, centre, centre - 1.5, 0, 2 * std::numbers::pi);
    setColor(cr, fill);
    cairo_fill_preserve(cr);
    cairo_set_line_width(cr, 1.5);
    setColor(cr, rim);
    cairo_stroke(cr);
}

// One bold character centred on the picture, `lift` pixels above its middle.
void sign(cairo_t* cr, const char* character, draw::Color color, int height, double lift = 0) {
    draw::Font font;
    font.face = "Sans";
    font.height = height;
    font.weight = 700;
    const draw::Size size = measureLine(character, font);
    drawLine(cr, character, font, color, std::floor((kMessageIconSize - size.width) / 2.0),
             std::floor((kMessageIconSize - size.height) / 2.0 - lift));
}

void drawError(cairo_t* cr) {
    disc(cr, draw::rgb(210, 40, 40), draw::rgb(120, 0, 0));
    cairo_set_line_width(cr, 3.5);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    setColor(cr, draw::rgb(255, 255, 255));
    cairo_move_to(cr, 11, 11);
    cairo_line_to(cr, 21, 21);
    cairo_move_to(cr, 21, 11);
    cairo_line_to(cr, 11, 21);
    cairo_stroke(cr);
}

void drawQuestion(cairo_t* cr) {
    disc(cr, draw::rgb(255, 255, 255), draw::rgb(40, 80, 170));
    sign(cr, "?", draw::rgb(40, 80, 170), 28);
}

void drawWarning(cairo_t* cr) {
    cairo_move_to(cr, kMessageIconSize / 2.0, 2);
    cairo_line_to(cr, kMessageIconSize - 1.5, kMessageIconSize - 3);
    cairo_line_to(cr, 1.5, kMessageIconSize - 3);
    cairo_close_path(cr);
    setColor(cr, draw::rgb(250, 205, 40));
    cairo_fill_preserve(cr);
    cairo_set_line_width(cr, 1.5);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    setColor(cr, draw::rgb(130, 90, 0));
    cairo_stroke(cr);
    sign(cr, "!", draw::rgb(0, 0, 0), 24, -3);
}

void drawInformation(cairo_t* cr) {
    disc(cr, draw::rgb(40, 100, 210), draw::rgb(20, 50, 120));
    sign(cr, "i", draw::rgb(255, 255, 255), 28);
}

}  // namespace

std::optional<draw::Bitmap> messageIcon(unsigned style, draw::Color background) {
    void (*drawing)(cairo_t*) = nullptr;
    switch (style & ui::mb::kIconMask) {
        case ui::mb::kIconError:
            drawing = drawError;
            break;
        case ui::mb::kIconQuestion:
            drawing = drawQuestion;
            break;
        case ui::mb::kIconWarning:
            drawing = drawWarning;
            break;
        case ui::mb::kIconInformation:
            drawing = drawInformation;
            break;
        default:
            return std::nullopt;
    }
    Surface picture(
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kMessageIconSize, kMessageIconSize));
    cairo_t* cr = cairo_create(picture.get());
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_GRAY);
    drawing(cr);
    cairo_destroy(cr);
    cairo_surface_flush(picture.get());
    // Blended into the background where the drawing is partly there; not drawn where it is
    // not there at all.
    draw::Bitmap icon(kMessageIconSize, kMessageIconSize, draw::kTransparentPixel, "message icon");
    const unsigned char* data = cairo_image_surface_get_data(picture.get());
    const int stride = cairo_image_surface_get_stride(picture.get());
    for (int y = 0; y < kMessageIconSize; ++y) {
        const auto* row =
            reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
        for (int x = 0; x < kMessageIconSize; ++x) {
            const std::uint32_t p = row[x];
            const unsigned alpha = p >> 24;
            if (alpha == 0) {
                continue;
            }
            // Premultiplied: the drawing's part plus the background's share of what is left.
            const auto blend = [&](unsigned drawn, int behind) {
                return static_cast<int>(drawn + (static_cast<unsigned>(behind) * (255 - alpha) + 127) / 255);
            };
            icon.setPixel(x, y,
                          draw::rgb(blend((p >> 16) & 0xFF, draw::redOf(background)),
                                    blend((p >> 8) & 0xFF, draw::greenOf(background)),
                                    blend(p & 0xFF, draw::blueOf(background))));
        }
    }
    return icon;
}

}  // namespace platform::x11display
