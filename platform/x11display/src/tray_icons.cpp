// Tray icons in the desktop's notification area, by the freedesktop system-tray protocol: each
// icon is a small window of ours that the tray embeds; clicks on it go to the icon's window as
// its callback message, and the balloon text its record carries shows beside it.
#include <cairo.h>

#include <xcb/shape.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "compose.h"
#include "display_impl.h"
#include "platform/ui/tray.h"
#include "platform/ui/window_table.h"

namespace platform::x11display {

namespace {

constexpr int kIconSize = 24;
constexpr std::uint32_t kDoubleClickMs = 500;
constexpr std::uint32_t kRequestDock = 0;

}  // namespace

void X11Display::Impl::paintDock(const TrayDock& dock) {
    xcb_get_geometry_reply_t* geometry =
        xcb_get_geometry_reply(connection, xcb_get_geometry(connection, dock.xid), nullptr);
    if (geometry == nullptr) {
        return;
    }
    const int width = std::max<int>(1, geometry->width);
    const int height = std::max<int>(1, geometry->height);
    std::free(geometry);
    const bool hasIcon = dock.icon && !dock.icon->empty();
    // The icon over the face colour, and alone, whose clear pixels are where the tray's own
    // background is to show.
    Surface icon(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height));
    if (hasIcon) {
        cairo_t* cr = cairo_create(icon.get());
        Surface image = imageOf(*dock.icon);
        // Whole steps up, so the picture stays sharp; any size down.
        double scale = std::min(static_cast<double>(width) / dock.icon->width(),
                                static_cast<double>(height) / dock.icon->height());
        if (scale >= 1) {
            scale = std::floor(scale);
        }
        cairo_translate(cr, std::floor((width - dock.icon->width() * scale) / 2),
                        std::floor((height - dock.icon->height() * scale) / 2));
        cairo_scale(cr, scale, scale);
        cairo_set_source_surface(cr, image.get(), 0, 0);
        if (scale >= 1) {
            cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
        }
        cairo_paint(cr);
        cairo_destroy(cr);
    }
    cairo_surface_flush(icon.get());
    Surface picture(cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height));
    cairo_t* cr = cairo_create(picture.get());
    cairo_set_source_rgb(cr, 212 / 255.0, 208 / 255.0, 200 / 255.0);
    cairo_paint(cr);
    cairo_set_source_surface(cr, icon.get(), 0, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_flush(picture.get());
    shapeToIcon(dock.xid, hasIcon ? icon.get() : nullptr);
    putPicture(dock.xid, picture.get());
}

void X11Display::Impl::shapeToIcon(xcb_window_t xid, cairo_surface_t* icon) {
    if (!hasShape) {
        return;  // the icon shows on the face colour
    }
    if (icon == nullptr) {
        xcb_shape_mask(connection, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_BOUNDING, xid, 0, 0, XCB_NONE);
        return;
    }
    // The window keeps the pixels the icon covers (more than half opaque), row by row in runs;
    // where it is clear the tray behind it shows.
    const int width = cairo_image_surface_get_width(icon);
    const int height = cairo_image_surface_get_height(icon);
    const int stride = cairo_image_surface_get_stride(icon);
    const unsigned char* data = cairo_image_surface_get_data(icon);
    std::vector<xcb_rectangle_t> runs;
    for (int y = 0; y < height; ++y) {
        const auto* row =
            reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
        for (int x = 0; x < width;) {
            if ((row[x] >> 24) < 128) {
                ++x;
                continue;
            }
            const int start = x;
            while (x < width && (row[x] >> 24) >= 128) {
                ++x;
            }
            runs.push_back({static_cast<std::int16_t>(start), static_cast<std::int16_t>(y),
                            static_cast<std::uint16_t>(x - start), 1});
        }
    }
    xcb_shape_rectangles(connection, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_BOUNDING,
                         XCB_CLIP_ORDERING_UNSORTED, xid, 0, 0,
                         static_cast<std::uint32_t>(runs.size()), runs.data());
}

void X11Display::Impl::dockAll() {
    xcb_get_selection_owner_reply_t* reply = xcb_get_selection_owner_reply(
        connection, xcb_get_selection_owner(connection, atoms.traySelection), nullptr);
    const xcb_window_t tray = reply != nullptr ? reply->owner : XCB_NONE;
    std::free(reply);
    if (tray == XCB_NONE) {
        return;  // docked when a tray announces itself
    }
    std::lock_guard lock(mutex);
    for (TrayDock& dock : docks) {
        if (dock.docked) {
            continue;
        }
        xcb_client_message_event_t request{};
        request.response_type = XCB_CLIENT_MESSAGE;
        request.format = 32;
        request.window = tray;
        request.type = atoms.trayOpcode;
        request.data.data32[0] = XCB_CURRENT_TIME;
        request.data.data32[1] = kRequestDock;
        request.data.data32[2] = dock.xid;
        xcb_send_event(connection, 0, tray, XCB_EVENT_MASK_NO_EVENT,
                       reinterpret_cast<const char*>(&request));
        dock.docked = true;
    }
    xcb_flush(connection);
}

void X11Display::Impl::trayChanged(ui::TrayAction action, const ui::TrayIconRecord& record) {
    std::unique_lock lock(mutex);
    auto found = std::find_if(docks.begin(), docks.end(), [&](const TrayDock& d) {
        return d.window == record.window && d.id == record.id;
    });
    if (action == ui::TrayAction::Delete) {
        if (found != docks.end()) {
            xcb_destroy_window(connection, found->xid);
            xcb_flush(connection);
            docks.erase(found);
        }
        lock.unlock();
        closeBalloon(record.window, record.id);
        return;
    }
    if (found == docks.end()) {
        TrayDock dock;
        dock.window = record.window;
        dock.id = record.id;
        dock.xid = xcb_generate_id(connection);
        const std::uint32_t values[] = {screen->white_pixel,
                                        XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_BUTTON_PRESS |
                                            XCB_EVENT_MASK_BUTTON_RELEASE |
                                            XCB_EVENT_MASK_STRUCTURE_NOTIFY};
        xcb_create_window(connection, XCB_COPY_FROM_PARENT, dock.xid, screen->root, 0, 0,
                          kIconSize, kIconSize, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                          screen->root_visual, XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, values);
        const std::uint32_t xembed[2] = {0, 1};  // version 0, mapped
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, dock.xid, atoms.xembedInfo,
                            atoms.xembedInfo, 32, 2, xembed);
        const std::string wmClass = std::string("quorvane-tray") + '\0' + "Quorvane" + '\0';
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, dock.xid, XCB_ATOM_WM_CLASS,
                            XCB_ATOM_STRING, 8, static_cast<std::uint32_t>(wmClass.size()),
                            wmClass.data());
        docks.push_back(dock);
        found = docks.end() - 1;
    }
    found->callback = record.callbackMessage;
    found->icon = record.icon;
    const xcb_window_t xid = found->xid;
    const TrayDock copy = *found;
    lock.unlock();
    setTitle(xid, record.tip);
    dockAll();
    paintDock(copy);
    // A record that carries balloon text shows it, each time it is sent.
    if ((record.flags & ui::trayflag::kBalloon) != 0 && !record.balloonText.empty()) {
        showBalloon(record);
    }
}

bool X11Display::Impl::trayEvent(xcb_generic_event_t* event) {
    if (balloonEvent(event)) {
        return true;
    }
    const std::uint8_t type = event->response_type & 0x7F;
    if (type == XCB_CLIENT_MESSAGE) {
        auto* e = reinterpret_cast<xcb_client_message_event_t*>(event);
        if (e->type == atoms.manager && e->data.data32[1] == atoms.traySelection) {
            // A tray started (or started again): every icon asks it for a place.
            {
                std::lock_guard lock(mutex);
                for (TrayDock& dock : docks) {
                    dock.docked = false;
                }
            }
            dockAll();
            return true;
        }
        return false;
    }
    xcb_window_t xid = 0;
    if (type == XCB_EXPOSE) {
        xid = reinterpret_cast<xcb_expose_event_t*>(event)->window;
    } else if (type == XCB_BUTTON_PRESS || type == XCB_BUTTON_RELEASE) {
        xid = reinterpret_cast<xcb_button_press_event_t*>(event)->event;
    } else if (type == XCB_CONFIGURE_NOTIFY) {
        xid = reinterpret_cast<xcb_configure_notify_event_t*>(event)->window;
    } else {
        return false;
    }
    std::unique_lock lock(mutex);
    auto found = std::find_if(docks.begin(), docks.end(),
                              [&](const TrayDock& d) { return d.xid == xid; });
    if (found == docks.end()) {
        return false;
    }
    if (type == XCB_EXPOSE || type == XCB_CONFIGURE_NOTIFY) {
        const TrayDock copy = *found;
        lock.unlock();
        paintDock(copy);
        return true;
    }
    auto* e = reinterpret_cast<xcb_button_press_event_t*>(event);
    if (e->detail != 1 && e->detail != 3) {
        return true;
    }
    const bool left = e->detail == 1;
    ui::MessageId mouse = 0;
    if (type == XCB_BUTTON_PRESS) {
        if (left) {
            const bool twice = found->lastPress != 0 && e->time - found->lastPress <= kDoubleClickMs;
            found->lastPress = twice ? 0 : e->time;
            mouse = twice ? ui::msg::kLeftButtonDoubleClick : ui::msg::kLeftButtonDown;
        } else {
            mouse = ui::msg::kRightButtonDown;
        }
    } else {
        mouse = left ? ui::msg::kLeftButtonUp : ui::msg::kRightButtonUp;
    }
    const TrayDock copy = *found;
    lock.unlock();
    if (copy.callback != 0) {
        ui::post(copy.window, copy.callback, copy.id, static_cast<ui::LParam>(mouse));
    }
    return true;
}

}  // namespace platform::x11display
