// The model's cursors on the X server. The standard cursors are the server's own shapes from
// its cursor font; a cursor picture of a program (the help program's hand, a skin's cursor)
// becomes a two-colour X cursor: its dark pixels black, its light ones white, its
// transparent ones not drawn, with the picture's hot spot.
#include <cstring>

#include "display_impl.h"
#include "platform/draw.h"

namespace platform::x11display {

namespace {

// Glyphs of the X cursor font.
constexpr std::uint16_t kLeftPointer = 68;
constexpr std::uint16_t kHand = 60;
constexpr std::uint16_t kWatch = 150;
constexpr std::uint16_t kTextBeam = 152;

std::optional<std::uint16_t> glyphOf(const ui::CursorShape& shape) {
    const std::pair<ui::StandardCursor, std::uint16_t> standard[] = {
        {ui::StandardCursor::Arrow, kLeftPointer},
        {ui::StandardCursor::Hand, kHand},
        {ui::StandardCursor::Wait, kWatch},
        {ui::StandardCursor::IBeam, kTextBeam},
    };
    for (const auto& [which, glyph] : standard) {
        if (ui::standardCursor(which).get() == &shape) {
            return glyph;
        }
    }
    return std::nullopt;
}

// A depth-1 pixmap of `bits` (one byte a pixel, 0 or 1) in the server's bitmap layout.
xcb_pixmap_t bitmapPixmap(xcb_connection_t* c, xcb_window_t root, int width, int height,
                          const std::vector<std::uint8_t>& bits) {
    const xcb_setup_t* setup = xcb_get_setup(c);
    const int pad = setup->bitmap_format_scanline_pad;
    const int stride = (width + pad - 1) / pad * pad / 8;
    const bool lsbFirst = setup->bitmap_format_bit_order == XCB_IMAGE_ORDER_LSB_FIRST;
    std::vector<std::uint8_t> data(static_cast<std::size_t>(stride * height), 0);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            if (bits[static_cast<std::size_t>(y * width + x)] != 0) {
                data[static_cast<std::size_t>(y * stride + x / 8)] |=
                    static_cast<std::uint8_t>(lsbFirst ? 1u << (x % 8) : 0x80u >> (x % 8));
            }
        }
    }
    const xcb_pixmap_t pixmap = xcb_generate_id(c);
    xcb_create_pixmap(c, 1, pixmap, root, static_cast<std::uint16_t>(width),
                      static_cast<std::uint16_t>(height));
    const xcb_gcontext_t gc = xcb_generate_id(c);
    xcb_create_gc(c, gc, pixmap, 0, nullptr);
    xcb_put_image(c, XCB_IMAGE_FORMAT_XY_PIXMAP, pixmap, gc, static_cast<std::uint16_t>(width),
                  static_cast<std::uint16_t>(height), 0, 0, 0, 1,
                  static_cast<std::uint32_t>(data.size()), data.data());
    xcb_free_gc(c, gc);
    return pixmap;
}

}  // namespace

xcb_cursor_t X11Display::Impl::makeCursor(const ui::CursorShape& shape) {
    const xcb_cursor_t id = xcb_generate_id(connection);
    if (const auto glyph = glyphOf(shape); glyph || shape.image.empty()) {
        const xcb_font_t font = xcb_generate_id(connection);
        xcb_open_font(connection, font, 6, "cursor");
        const std::uint16_t g = glyph.value_or(kLeftPointer);
        xcb_create_glyph_cursor(connection, id, font, font, g, static_cast<std::uint16_t>(g + 1),
                                0, 0, 0, 0xFFFF, 0xFFFF, 0xFFFF);
        xcb_close_font(connection, font);
        return id;
    }
    const int width = shape.image.width();
    const int height = shape.image.height();
    std::vector<std::uint8_t> dark(static_cast<std::size_t>(width * height));
    std::vector<std::uint8_t> shown(dark.size());
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const ui::Color c = shape.image.pixel(x, y);
            const std::size_t at = static_cast<std::size_t>(y * width + x);
            shown[at] = (c & draw::kTransparentPixel) == draw::kTransparentPixel ? 0 : 1;
            const int light = (draw::redOf(c) * 30 + draw::greenOf(c) * 59 + draw::blueOf(c) * 11) / 100;
            dark[at] = light < 128 ? 1 : 0;
        }
    }
    const xcb_pixmap_t source = bitmapPixmap(connection, screen->root, width, height, dark);
    const xcb_pixmap_t mask = bitmapPixmap(connection, screen->root, width, height, shown);
    xcb_create_cursor(connection, id, source, mask, 0, 0, 0, 0xFFFF, 0xFFFF, 0xFFFF,
                      static_cast<std::uint16_t>(shape.hotSpot.x),
                      static_cast<std::uint16_t>(shape.hotSpot.y));
    xcb_free_pixmap(connection, source);
    xcb_free_pixmap(connection, mask);
    return id;
}

void X11Display::Impl::showCursor(xcb_window_t xid, const ui::Cursor& cursor) {
    if (!cursor) {
        return;
    }
    std::lock_guard lock(mutex);
    // Only a live picture matches, so a new picture at the address of a gone one is never
    // taken for it.
    xcb_cursor_t id = 0;
    for (const MadeCursor& made : cursors) {
        if (made.picture == cursor.get() && !made.shape.expired()) {
            id = made.id;
        }
    }
    if (id == 0) {
        // Cursors whose pictures are gone are freed before another is made.
        std::erase_if(cursors, [this](const MadeCursor& made) {
            if (!made.shape.expired()) {
                return false;
            }
            xcb_free_cursor(connection, made.id);
            return true;
        });
        id = makeCursor(*cursor);
        cursors.push_back({cursor, cursor.get(), id});
    }
    if (auto at = shownCursor.find(xid); at != shownCursor.end() && at->second == id) {
        return;
    }
    shownCursor[xid] = id;
    xcb_change_window_attributes(connection, xid, XCB_CW_CURSOR, &id);
    xcb_flush(connection);
}

}  // namespace platform::x11display
