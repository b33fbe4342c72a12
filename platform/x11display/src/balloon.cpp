// Balloon tips of tray icons: a small window of ours above everything, next to the icon it
// belongs to, with the tip's title in bold and its text below. It goes when the tip's time is
// up (the record's time-out, held between the desktop's bounds of 10 and 30 seconds), when it
// is clicked, when the icon shows another balloon and when the icon is removed.
#include <cairo.h>

#include <algorithm>
#include <cstdlib>

#include "compose.h"
#include "display_impl.h"
#include "platform/clock.h"
#include "text_layout.h"

namespace platform::x11display {

namespace {

constexpr int kPadding = 8;
constexpr int kTextWidth = 260;  // the text is broken into lines this wide at most
constexpr int kMinWidth = 120;
constexpr int kGap = 4;          // between the icon and the balloon
constexpr unsigned kShortestMs = 10000;
constexpr unsigned kLongestMs = 30000;
const draw::Color kBackground = draw::rgb(255, 255, 225);

draw::Font titleFont() {
    draw::Font font;
    font.weight = 700;
    return font;
}

// Where the title and the text go in the balloon.
draw::Rect titleRect(const Balloon& b) {
    const int height = b.title.empty() ? 0 : measureLine(b.title, titleFont()).height;
    return draw::Rect::fromSize(kPadding, kPadding, b.width - 2 * kPadding, height);
}
draw::Rect textRect(const Balloon& b) {
    const draw::Rect title = titleRect(b);
    const int top = title.bottom + (b.title.empty() ? 0 : kPadding / 2);
    return {kPadding, top, b.width - kPadding, b.height - kPadding};
}

void drawBalloon(X11Display::Impl& impl, const Balloon& b) {
    Surface picture(cairo_image_surface_create(CAIRO_FORMAT_RGB24, b.width, b.height));
    cairo_t* cr = cairo_create(picture.get());
    cairo_set_source_rgb(cr, draw::redOf(kBackground) / 255.0, draw::greenOf(kBackground) / 255.0,
                         draw::blueOf(kBackground) / 255.0);
    cairo_paint(cr);
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_set_line_width(cr, 1);
    cairo_rectangle(cr, 0.5, 0.5, b.width - 1, b.height - 1);
    cairo_stroke(cr);
    draw::DrawRecord record;
    record.op = draw::DrawRecord::Op::Text;
    record.background = draw::BackgroundMode::Transparent;
    record.color = draw::rgb(0, 0, 0);
    if (!b.title.empty()) {
        record.text = b.title;
        record.font = titleFont();
        record.dest = titleRect(b);
        record.flags = draw::text::kSingleLine | draw::text::kNoClip;
        drawTextRecord(cr, record, false);
    }
    record.text = b.text;
    record.font = draw::Font{};
    record.dest = textRect(b);
    record.flags = draw::text::kWordBreak;
    drawTextRecord(cr, record, false);
    cairo_destroy(cr);
    cairo_surface_flush(picture.get());
    impl.putPicture(b.xid, picture.get());
}

}  // namespace

void X11Display::Impl::showBalloon(const ui::TrayIconRecord& record) {
    Balloon b;
    b.window = record.window;
    b.id = record.id;
    b.title = record.balloonTitle;
    b.text = record.balloonText;
    const draw::Size text = measureWrapped(b.text, draw::Font{}, kTextWidth);
    const draw::Size title = b.title.empty() ? draw::Size{} : measureLine(b.title, titleFont());
    b.width = std::max({kMinWidth, text.width, title.width}) + 2 * kPadding;
    b.height = title.height + (b.title.empty() ? 0 : kPadding / 2) + text.height + 2 * kPadding;
    const unsigned ms = std::clamp(record.balloonTimeout, kShortestMs, kLongestMs);
    b.until = std::chrono::steady_clock::now() +
              clock::current().scale(std::chrono::milliseconds(ms));

    // Next to the icon where it is docked (above it, or below when there is no room), else in
    // the corner of the screen where notification areas lie.
    xcb_window_t dock = XCB_NONE;
    {
        std::lock_guard lock(mutex);
        for (const TrayDock& d : docks) {
            if (d.window == record.window && d.id == record.id) {
                dock = d.xid;
            }
        }
    }
    const int screenWidth = screen->width_in_pixels;
    const int screenHeight = screen->height_in_pixels;
    draw::Rect icon = draw::Rect::fromSize(screenWidth - 24, screenHeight - 24, 24, 24);
    if (dock != XCB_NONE) {
        xcb_get_window_attributes_reply_t* attributes = xcb_get_window_attributes_reply(
            connection, xcb_get_window_attributes(connection, dock), nullptr);
        const bool viewable =
            attributes != nullptr && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
        std::free(attributes);
        xcb_translate_coordinates_reply_t* where = xcb_translate_coordinates_reply(
            connection, xcb_translate_coordinates(connection, dock, screen->root, 0, 0), nullptr);
        if (viewable && where != nullptr) {
            icon = draw::Rect::fromSize(where->dst_x, where->dst_y, 24, 24);
        }
        std::free(where);
    }
    const int x = std::clamp(icon.center().x + 24 - b.width, 0, std::max(0, screenWidth - b.width));
    int y = icon.top - kGap - b.height;
    if (y < 0) {
        y = std::min(icon.bottom + kGap, std::max(0, screenHeight - b.height));
    }

    b.xid = xcb_generate_id(connection);
    const std::uint32_t values[] = {screen->white_pixel, 1,
                                    XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_BUTTON_PRESS};
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, b.xid, screen->root,
                      static_cast<std::int16_t>(x), static_cast<std::int16_t>(y),
                      static_cast<std::uint16_t>(b.width), static_cast<std::uint16_t>(b.height),
                      0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                      XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK, values);
    const std::string wmClass = std::string("quorvane-balloon") + '\0' + "Quorvane" + '\0';
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, b.xid, XCB_ATOM_WM_CLASS,
                        XCB_ATOM_STRING, 8, static_cast<std::uint32_t>(wmClass.size()),
                        wmClass.data());
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, b.xid, atoms.netWmWindowType,
                        XCB_ATOM_ATOM, 32, 1, &atoms.netWmWindowTypeNotification);

    closeBalloon(record.window, record.id);  // the icon's earlier balloon makes way
    {
        std::lock_guard lock(mutex);
        balloons.push_back(b);
        if (!balloonTimer.joinable() && !balloonsStopping) {
            balloonTimer = std::thread([this] { runBalloonTimer(); });
        }
    }
    balloonsChanged.notify_all();
    xcb_map_window(connection, b.xid);
    xcb_flush(connection);
    drawBalloon(*this, b);
}

void X11Display::Impl::closeBalloon(ui::WindowHandle window, unsigned id) {
    std::lock_guard lock(mutex);
    auto gone = std::remove_if(balloons.begin(), balloons.end(), [&](const Balloon& b) {
        return b.window == window && b.id == id;
    });
    for (auto it = gone; it != balloons.end(); ++it) {
        xcb_destroy_window(connection, it->xid);
    }
    balloons.erase(gone, balloons.end());
    xcb_flush(connection);
}

bool X11Display::Impl::balloonEvent(xcb_generic_event_t* event) {
    const std::uint8_t type = event->response_type & 0x7F;
    xcb_window_t xid = 0;
    if (type == XCB_EXPOSE) {
        xid = reinterpret_cast<xcb_expose_event_t*>(event)->window;
    } else if (type == XCB_BUTTON_PRESS) {
        xid = reinterpret_cast<xcb_button_press_event_t*>(event)->event;
    } else {
        return false;
    }
    std::unique_lock lock(mutex);
    auto found = std::find_if(balloons.begin(), balloons.end(),
                              [&](const Balloon& b) { return b.xid == xid; });
    if (found == balloons.end()) {
        return false;
    }
    const Balloon b = *found;
    lock.unlock();
    if (type == XCB_EXPOSE) {
        drawBalloon(*this, b);
    } else {
        closeBalloon(b.window, b.id);  // a click puts it away
    }
    return true;
}

void X11Display::Impl::runBalloonTimer() {
    std::unique_lock lock(mutex);
    while (!balloonsStopping) {
        if (balloons.empty()) {
            balloonsChanged.wait(lock);
            continue;
        }
        const auto next = std::min_element(balloons.begin(), balloons.end(),
                                           [](const Balloon& a, const Balloon& b) {
                                               return a.until < b.until;
                                           });
        const auto until = next->until;
        if (std::chrono::steady_clock::now() < until) {
            balloonsChanged.wait_until(lock, until);
            continue;
        }
        xcb_destroy_window(connection, next->xid);
        xcb_flush(connection);
        balloons.erase(next);
    }
}

void X11Display::Impl::stopBalloons() {
    {
        std::lock_guard lock(mutex);
        balloonsStopping = true;
    }
    balloonsChanged.notify_all();
    if (balloonTimer.joinable()) {
        balloonTimer.join();
    }
}

}  // namespace platform::x11display
