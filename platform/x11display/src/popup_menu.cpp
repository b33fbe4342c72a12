// Popup menus (a tray icon's, a window's) on the display: a frameless window with the menu's
// items that holds the pointer and the keyboard until an item is picked (a click, Return, its
// access letter) or the menu is dismissed (a click elsewhere, Esc).
#include <cairo.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <string>
#include <utility>

#include "compose.h"
#include "display_impl.h"
#include "platform/ui/host.h"
#include "platform/ui/menu.h"
#include "platform/ui/message_queue.h"
#include "platform/ui/window_table.h"
#include "text_layout.h"

namespace platform::x11display {

namespace {

constexpr int kItemHeight = 20;
constexpr int kSeparatorHeight = 8;
constexpr int kMargin = 3;
constexpr int kTextIndent = 22;
constexpr int kShortcutGap = 24;  // between an item's caption and its shortcut

int heightOf(const ui::MenuItem& item) {
    return item.separator ? kSeparatorHeight : kItemHeight;
}

// The font of an item: bold for the menu's default item.
draw::Font fontOf(const OpenMenu& menu, const ui::MenuItem* item) {
    draw::Font font;
    if (item == menu.defaultItem) {
        font.weight = 700;
    }
    return font;
}

// The key an item is picked by: the letter after its '&' ("&&" is one '&'), in lower case.
char accessKey(const ui::MenuItem& item) {
    const std::string& text = item.text;
    for (std::size_t i = 0; i + 1 < text.size() && text[i] != '\t'; ++i) {
        if (text[i] == '&') {
            if (text[i + 1] != '&') {
                return static_cast<char>(std::tolower(static_cast<unsigned char>(text[i + 1])));
            }
            ++i;
        }
    }
    return 0;
}

bool pickable(const ui::MenuItem& item) {
    return !item.separator && !item.grayed;
}

// A key pressed while the menu holds the keyboard: Up and Down light the next item that can be
// picked, Return picks the lit one, Esc dismisses the menu, and a letter picks the item whose
// access key it is. True when the menu must be drawn again.
bool menuKey(OpenMenu& menu, std::uint32_t symbol) {
    const auto& items = menu.items;
    switch (symbol) {
        case 0xFF1B:  // Escape
            menu.chosen = 0;
            return false;
        case 0xFF0D:  // Return, and Enter of the keypad
        case 0xFF8D:
            if (menu.hot != nullptr && pickable(*menu.hot)) {
                menu.chosen = menu.hot->id;
            }
            return false;
        case 0xFF52:  // Up
        case 0xFF54: {  // Down
            const int n = static_cast<int>(items.size());
            const int step = symbol == 0xFF54 ? 1 : n - 1;
            int at = static_cast<int>(std::find(items.begin(), items.end(), menu.hot) - items.begin());
            if (at == n) {
                at = symbol == 0xFF54 ? n - 1 : 0;
            }
            for (int i = 1; i <= n; ++i) {
                const ui::MenuItem* next = items[static_cast<std::size_t>((at + i * step) % n)];
                if (pickable(*next)) {
                    menu.hot = next;
                    return true;
                }
            }
            return false;
        }
        default:
            break;
    }
    if (symbol < 0x20 || symbol > 0x7E) {
        return false;
    }
    const char letter = static_cast<char>(std::tolower(static_cast<int>(symbol)));
    for (const ui::MenuItem* item : items) {
        if (pickable(*item) && accessKey(*item) == letter) {
            menu.chosen = item->id;
            break;
        }
    }
    return false;
}

// The item under a point of the menu window, or null.
const ui::MenuItem* itemAt(const OpenMenu& menu, int x, int y) {
    if (x < 0 || x >= menu.width) {
        return nullptr;
    }
    int top = kMargin;
    for (const ui::MenuItem* item : menu.items) {
        if (y >= top && y < top + heightOf(*item)) {
            return item;
        }
        top += heightOf(*item);
    }
    return nullptr;
}

void drawMenu(X11Display::Impl& impl, const OpenMenu& menu) {
    int height = 2 * kMargin;
    for (const ui::MenuItem* item : menu.items) {
        height += heightOf(*item);
    }
    Surface picture(cairo_image_surface_create(CAIRO_FORMAT_RGB24, menu.width, height));
    cairo_t* cr = cairo_create(picture.get());
    cairo_set_source_rgb(cr, 212 / 255.0, 208 / 255.0, 200 / 255.0);
    cairo_paint(cr);
    cairo_set_source_rgb(cr, 0.5, 0.5, 0.5);
    cairo_rectangle(cr, 0.5, 0.5, menu.width - 1, height - 1);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
    int top = kMargin;
    for (const ui::MenuItem* item : menu.items) {
        const draw::Font font = fontOf(menu, item);
        if (item->separator) {
            cairo_set_source_rgb(cr, 0.5, 0.5, 0.5);
            cairo_rectangle(cr, kMargin, top + kSeparatorHeight / 2 - 1, menu.width - 2 * kMargin, 1);
            cairo_fill(cr);
        } else {
            const bool hot = menu.hot == item && !item->grayed;
            if (hot) {
                cairo_set_source_rgb(cr, 10 / 255.0, 36 / 255.0, 106 / 255.0);
                cairo_rectangle(cr, kMargin, top, menu.width - 2 * kMargin, kItemHeight);
                cairo_fill(cr);
            }
            const draw::Color color = item->grayed ? draw::rgb(128, 128, 128)
                                      : hot        ? draw::rgb(255, 255, 255)
                                                   : draw::rgb(0, 0, 0);
            const auto [text, shortcut] = ui::menuItemText(*item);
            const draw::Size size = measureLine(text, font);
            drawLine(cr, text, font, color, kTextIndent, top + (kItemHeight - size.height) / 2);
            if (!shortcut.empty()) {
                const int width = measureLine(shortcut, font).width;
                drawLine(cr, shortcut, font, color, menu.width - kTextIndent - width,
                         top + (kItemHeight - size.height) / 2);
            }
            if (item->checked) {
                drawLine(cr, "\u2713", font, color, 6, top + (kItemHeight - size.height) / 2);
            }
        }
        top += heightOf(*item);
    }
    cairo_destroy(cr);
    cairo_surface_flush(picture.get());
    impl.putPicture(menu.xid, picture.get());
}

}  // namespace

unsigned X11Display::Impl::chooseMenuItem(const ui::MenuRequest& request) {
    if (request.menu == nullptr) {
        return 0;
    }
    OpenMenu open;
    open.defaultItem = request.menu->defaultItem();
    int height = 2 * kMargin;
    int width = 120;
    for (int i = 0; i < request.menu->count(); ++i) {
        const ui::MenuItem* item = request.menu->itemAt(i);
        if (item->submenu) {
            continue;  // a popup menu of ours has command items and separators only
        }
        const draw::Font font = fontOf(open, item);
        open.items.push_back(item);
        height += heightOf(*item);
        const auto [text, shortcut] = ui::menuItemText(*item);
        const int shortcutWidth =
            shortcut.empty() ? 0 : measureLine(shortcut, font).width + kShortcutGap;
        width = std::max(width, measureLine(text, font).width + shortcutWidth + kTextIndent + 24);
    }
    if (open.items.empty()) {
        return 0;
    }
    open.width = width;
    // At the point asked for, else at the pointer; kept on the screen.
    draw::Point at = request.at;
    if (at.x == 0 && at.y == 0) {
        xcb_query_pointer_reply_t* pointer =
            xcb_query_pointer_reply(connection, xcb_query_pointer(connection, screen->root), nullptr);
        if (pointer != nullptr) {
            at = {pointer->root_x, pointer->root_y};
            std::free(pointer);
        }
    }
    // Right-aligned: the menu's right edge at the point. A menu that does not fit on the
    // screen on its side of the point opens on the other side, so it still starts at the
    // point (a tray's menu above and left of the pointer at the screen's bottom right).
    const int screenWidth = screen->width_in_pixels;
    const int screenHeight = screen->height_in_pixels;
    if (request.flags & ui::popup::kRightAlign) {
        at.x = at.x - width >= 0 ? at.x - width : at.x;
    } else if (at.x + width > screenWidth && at.x - width >= 0) {
        at.x -= width;
    }
    if (at.y + height > screenHeight && at.y - height >= 0) {
        at.y -= height;
    }
    at.x = std::clamp(at.x, 0, std::max(0, screenWidth - width));
    at.y = std::clamp(at.y, 0, std::max(0, screenHeight - height));

    open.xid = xcb_generate_id(connection);
    const std::uint32_t values[] = {screen->white_pixel, 1,
                                    XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_BUTTON_PRESS |
                                        XCB_EVENT_MASK_BUTTON_RELEASE |
                                        XCB_EVENT_MASK_POINTER_MOTION};
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, open.xid, screen->root,
                      static_cast<std::int16_t>(at.x), static_cast<std::int16_t>(at.y),
                      static_cast<std::uint16_t>(width), static_cast<std::uint16_t>(height), 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                      XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK, values);
    const std::string wmClass = std::string("quorvane-menu") + '\0' + "Quorvane" + '\0';
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, open.xid, XCB_ATOM_WM_CLASS,
                        XCB_ATOM_STRING, 8, static_cast<std::uint32_t>(wmClass.size()),
                        wmClass.data());
    open.wake = ui::isWindow(request.owner) ? request.owner : ui::WindowHandle{};
    {
        std::lock_guard lock(mutex);
        menu = &open;
    }
    xcb_map_window(connection, open.xid);
    // The menu holds the pointer: a click outside it dismisses it. It holds the keyboard too,
    // so a menu opened from the keyboard is driven from it.
    xcb_grab_pointer(connection, 1, open.xid,
                     XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE |
                         XCB_EVENT_MASK_POINTER_MOTION,
                     XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC, XCB_NONE, XCB_NONE,
                     XCB_CURRENT_TIME);
    xcb_grab_keyboard(connection, 0, open.xid, XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC,
                      XCB_GRAB_MODE_ASYNC);
    xcb_flush(connection);
    {
        std::lock_guard lock(mutex);
        drawMenu(*this, open);
    }
    auto done = [&] {
        std::lock_guard lock(mutex);
        return open.chosen.has_value();
    };
    // The owner's loop keeps running its timers and messages meanwhile.
    if (open.wake) {
        if (!ui::runUntil(done)) {
            std::lock_guard lock(mutex);
            open.chosen = open.chosen.value_or(0);
        }
    } else {
        std::unique_lock lock(mutex);
        menuDone.wait(lock, [&] { return open.chosen.has_value(); });
    }
    xcb_ungrab_keyboard(connection, XCB_CURRENT_TIME);
    xcb_ungrab_pointer(connection, XCB_CURRENT_TIME);
    xcb_destroy_window(connection, open.xid);
    xcb_flush(connection);
    std::lock_guard lock(mutex);
    menu = nullptr;
    return *open.chosen;
}

bool X11Display::Impl::menuEvent(xcb_generic_event_t* event) {
    const std::uint8_t type = event->response_type & 0x7F;
    std::unique_lock lock(mutex);
    if (menu == nullptr || menu->chosen) {
        return false;
    }
    OpenMenu& open = *menu;
    switch (type) {
        case XCB_EXPOSE:
            if (reinterpret_cast<xcb_expose_event_t*>(event)->window != open.xid) {
                return false;
            }
            drawMenu(*this, open);
            return true;
        case XCB_MOTION_NOTIFY: {
            auto* e = reinterpret_cast<xcb_motion_notify_event_t*>(event);
            if (e->event != open.xid) {
                return false;
            }
            const ui::MenuItem* hot = itemAt(open, e->event_x, e->event_y);
            if (hot != open.hot) {
                open.hot = hot;
                drawMenu(*this, open);
            }
            return true;
        }
        case XCB_BUTTON_PRESS:
        case XCB_BUTTON_RELEASE: {
            auto* e = reinterpret_cast<xcb_button_press_event_t*>(event);
            // While the pointer is held every click comes here, in the menu's coordinates when
            // it is over the menu.
            const bool inside = e->event == open.xid && e->event_x >= 0 && e->event_y >= 0 &&
                                e->event_x < open.width &&
                                itemAt(open, e->event_x, e->event_y) != nullptr;
            if (type == XCB_BUTTON_PRESS) {
                if (!inside) {
                    open.chosen = 0;
                } else {
                    open.pressed = true;
                }
            } else if (inside && open.pressed) {
                // An item is picked on the release of a press made in the menu.
                const ui::MenuItem* item = itemAt(open, e->event_x, e->event_y);
                if (!item->separator && !item->grayed) {
                    open.chosen = item->id;
                }
            }
            if (!open.chosen) {
                return true;
            }
            break;
        }
        case XCB_KEY_PRESS:
        case XCB_KEY_RELEASE: {
            auto* e = reinterpret_cast<xcb_key_press_event_t*>(event);
            if (e->event != open.xid) {
                return false;
            }
            if (type == XCB_KEY_PRESS && menuKey(open, keyboard.symbol(e->detail, e->state))) {
                drawMenu(*this, open);
            }
            if (!open.chosen) {
                return true;
            }
            break;
        }
        default:
            return false;
    }
    const ui::WindowHandle wake = open.wake;
    lock.unlock();
    menuDone.notify_all();
    if (wake) {
        ui::post(wake, ui::msg::kNull);
    }
    return true;
}

}  // namespace platform::x11display
