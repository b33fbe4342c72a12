// The connection to the X server, its event thread, and the X windows that mirror the model's
// top-level windows.
#include <cairo.h>
#include <xcb/shape.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>

#include "compose.h"
#include "display_impl.h"
#include "menu_bar.h"
#include "platform/ui/desktop.h"
#include "platform/ui/display.h"
#include "platform/ui/host.h"
#include "platform/ui/keyboard.h"
#include "platform/ui/window.h"
#include "platform/ui/window_table.h"
#include "text_layout.h"

namespace platform::x11display {

namespace {

// Size hints (ICCCM): the position and size the program asked for.
struct SizeHints {
    std::uint32_t flags;
    std::int32_t x, y, width, height, minWidth, minHeight, maxWidth, maxHeight;
    std::int32_t widthInc, heightInc, minAspectNum, minAspectDen, maxAspectNum, maxAspectDen;
    std::int32_t baseWidth, baseHeight;
    std::uint32_t gravity;
};
constexpr std::uint32_t kUserPosition = 1;
constexpr std::uint32_t kProgramPosition = 4;
constexpr std::uint32_t kProgramMinSize = 16;
constexpr std::uint32_t kProgramMaxSize = 32;
constexpr std::uint32_t kWindowGravity = 512;
constexpr std::uint32_t kStaticGravity = 10;  // a manager's frame goes around the window
// States a window manager gives a window in WM_STATE (ICCCM).
constexpr std::uint32_t kNormalState = 1;
constexpr std::uint32_t kIconicState = 3;
// Places asked for and not yet reported kept per window, at most.
constexpr std::size_t kPlacesRemembered = 32;

// Whether the model draws the window without a frame of the window manager's.
bool frameless(const ui::Window& w) {
    return (w.style() & ui::style::kCaption) != ui::style::kCaption;
}

// A top-most window without a frame (a notice in the corner of the screen) is placed by us
// alone, above everything.
bool placedByUs(const ui::Window& w) {
    return frameless(w) && w.isTopMost();
}

// Where the X window lies: the client area, with the menu bar's strip above it.
draw::Rect clientOnScreen(const ui::Window& w) {
    const draw::Point origin = w.clientToScreen({0, 0});
    const draw::Rect client = w.clientRect();
    const int bar = menuBarHeight(w);
    return draw::Rect::fromSize(origin.x, std::max(0, origin.y - bar), std::max(1, client.width()),
                                std::max(1, client.height() + bar));
}

}  // namespace

bool chosen() {
    const char* name = std::getenv("DISPLAY");
    const char* choice = std::getenv("QUORVANE_DISPLAY");
    return name != nullptr && *name != '\0' &&
           (choice == nullptr || std::strcmp(choice, "console") != 0);
}

// ---- the connection ----

X11Display::Impl::~Impl() {
    stopBalloons();
    if (events.joinable()) {
        stopping = true;
        xcb_client_message_event_t wake{};
        wake.response_type = XCB_CLIENT_MESSAGE;
        wake.format = 32;
        wake.window = control;
        wake.type = atoms.wakeUp;
        xcb_send_event(connection, 0, control, XCB_EVENT_MASK_NO_EVENT,
                       reinterpret_cast<const char*>(&wake));
        xcb_flush(connection);
        events.join();
    }
    if (connection != nullptr) {
        xcb_disconnect(connection);
    }
}

xcb_atom_t X11Display::Impl::atom(const char* name) {
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection,
        xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name),
        nullptr);
    if (reply == nullptr) {
        return XCB_ATOM_NONE;
    }
    const xcb_atom_t a = reply->atom;
    std::free(reply);
    return a;
}

bool X11Display::Impl::connect(const std::string& name) {
    connection = xcb_connect(name.empty() ? nullptr : name.c_str(), &screenNumber);
    if (connection == nullptr || xcb_connection_has_error(connection) != 0) {
        return false;
    }
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; i < screenNumber && it.rem > 0; ++i) {
        xcb_screen_next(&it);
    }
    if (it.rem == 0) {
        return false;
    }
    screen = it.data;
    atoms.wmProtocols = atom("WM_PROTOCOLS");
    atoms.wmDeleteWindow = atom("WM_DELETE_WINDOW");
    atoms.wmState = atom("WM_STATE");
    atoms.netWmName = atom("_NET_WM_NAME");
    atoms.utf8String = atom("UTF8_STRING");
    atoms.netWmState = atom("_NET_WM_STATE");
    atoms.netWmStateAbove = atom("_NET_WM_STATE_ABOVE");
    atoms.netWmWindowType = atom("_NET_WM_WINDOW_TYPE");
    atoms.netWmWindowTypeNotification = atom("_NET_WM_WINDOW_TYPE_NOTIFICATION");
    atoms.motifWmHints = atom("_MOTIF_WM_HINTS");
    atoms.netClientList = atom("_NET_CLIENT_LIST");
    atoms.netWmIcon = atom("_NET_WM_ICON");
    atoms.trayOpcode = atom("_NET_SYSTEM_TRAY_OPCODE");
    atoms.traySelection = atom(("_NET_SYSTEM_TRAY_S" + std::to_string(screenNumber)).c_str());
    atoms.xembedInfo = atom("_XEMBED_INFO");
    atoms.manager = atom("MANAGER");
    atoms.wakeUp = atom("_QUORVANE_WAKE_UP");
    atoms.xdndAware = atom("XdndAware");
    atoms.xdndEnter = atom("XdndEnter");
    atoms.xdndPosition = atom("XdndPosition");
    atoms.xdndStatus = atom("XdndStatus");
    atoms.xdndLeave = atom("XdndLeave");
    atoms.xdndDrop = atom("XdndDrop");
    atoms.xdndFinished = atom("XdndFinished");
    atoms.xdndSelection = atom("XdndSelection");
    atoms.xdndTypeList = atom("XdndTypeList");
    atoms.xdndActionCopy = atom("XdndActionCopy");
    atoms.textUriList = atom("text/uri-list");
    atoms.dropData = atom("_QUORVANE_DROP");
    keyboard.load(connection);
    maxRequestBytes = xcb_get_maximum_request_length(connection) * 4;

    control = xcb_generate_id(connection);
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, control, screen->root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
    // Other programs' windows come and go, and a tray announces itself, on the root window.
    const std::uint32_t rootMask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY |
                                   XCB_EVENT_MASK_STRUCTURE_NOTIFY |
                                   XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(connection, screen->root, XCB_CW_EVENT_MASK, &rootMask);
    xcb_flush(connection);
    ui::setScreenSize({screen->width_in_pixels, screen->height_in_pixels});
    const xcb_query_extension_reply_t* shape = xcb_get_extension_data(connection, &xcb_shape_id);
    hasShape = shape != nullptr && shape->present != 0;
    events = std::thread([this] { runEvents(); });
    return true;
}

void X11Display::Impl::setTitle(xcb_window_t xid, const std::string& title) {
    const auto length = static_cast<std::uint32_t>(title.size());
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, xid, atoms.netWmName,
                        atoms.utf8String, 8, length, title.data());
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, xid, XCB_ATOM_WM_NAME,
                        XCB_ATOM_STRING, 8, length, title.data());
    xcb_flush(connection);
}

std::string X11Display::Impl::title(xcb_window_t xid) {
    for (xcb_atom_t property : {atoms.netWmName, static_cast<xcb_atom_t>(XCB_ATOM_WM_NAME)}) {
        xcb_get_property_reply_t* reply = xcb_get_property_reply(
            connection,
            xcb_get_property(connection, 0, xid, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 4096),
            nullptr);
        if (reply == nullptr) {
            continue;
        }
        std::string value;
        const bool found = reply->format == 8 && reply->type != XCB_ATOM_NONE;
        if (found) {
            value.assign(static_cast<const char*>(xcb_get_property_value(reply)),
                         static_cast<std::size_t>(xcb_get_property_value_length(reply)));
        }
        std::free(reply);
        if (found) {
            return value;
        }
    }
    return {};
}

void X11Display::Impl::putPicture(xcb_window_t xid, cairo_surface_t* picture) {
    const int width = cairo_image_surface_get_width(picture);
    const int height = cairo_image_surface_get_height(picture);
    const int stride = cairo_image_surface_get_stride(picture);
    const unsigned char* data = cairo_image_surface_get_data(picture);
    xcb_gcontext_t gc = xcb_generate_id(connection);
    xcb_create_gc(connection, gc, xid, 0, nullptr);
    // Rows in pieces that fit one request.
    const int rowsPerPiece =
        std::max(1, static_cast<int>((maxRequestBytes - 64) / static_cast<std::uint32_t>(stride)));
    for (int top = 0; top < height; top += rowsPerPiece) {
        const int rows = std::min(rowsPerPiece, height - top);
        xcb_put_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, xid, gc,
                      static_cast<std::uint16_t>(width), static_cast<std::uint16_t>(rows), 0,
                      static_cast<std::int16_t>(top), 0, screen->root_depth,
                      static_cast<std::uint32_t>(rows * stride),
                      data + static_cast<std::ptrdiff_t>(top) * stride);
    }
    xcb_free_gc(connection, gc);
    xcb_flush(connection);
}

void X11Display::Impl::schedule(std::thread::id thread, std::function<void()> fn) {
    ui::WindowHandle wake;
    {
        std::lock_guard lock(mutex);
        work.emplace_back(thread, std::move(fn));
        for (const auto& [value, mirror] : mirrors) {
            if (mirror.thread == thread) {
                wake = mirror.handle;
                break;
            }
        }
        if (!wake && thread == anchorThread) {
            for (const Foreign& f : foreign) {
                if (f.proxy) {
                    wake = f.proxy;
                    break;
                }
            }
        }
    }
    // An empty message makes the thread's loop look at its queue, and so flush.
    if (wake) {
        ui::post(wake, ui::msg::kNull);
    }
}

// ---- events ----

void X11Display::Impl::runEvents() {
    while (!stopping) {
        xcb_generic_event_t* event = xcb_wait_for_event(connection);
        if (event == nullptr) {
            return;  // the connection is gone
        }
        if (!stopping) {
            handleEvent(event);
        }
        std::free(event);
    }
}

void X11Display::Impl::handleEvent(xcb_generic_event_t* event) {
    if (menuEvent(event) || trayEvent(event) || dropEvent(event)) {
        return;
    }
    const std::uint8_t type = event->response_type & 0x7F;
    auto onMirror = [this](xcb_window_t xid, std::function<void(Impl&)> fn) {
        std::thread::id thread;
        {
            std::lock_guard lock(mutex);
            auto at = mirrorOfXid.find(xid);
            if (at == mirrorOfXid.end()) {
                return false;
            }
            thread = mirrors[at->second].thread;
        }
        schedule(thread, [this, fn] { fn(*this); });
        return true;
    };
    switch (type) {
        case XCB_EXPOSE: {
            auto* e = reinterpret_cast<xcb_expose_event_t*>(event);
            if (e->count == 0) {
                const xcb_window_t xid = e->window;
                std::lock_guard lock(mutex);
                auto at = mirrorOfXid.find(xid);
                if (at != mirrorOfXid.end()) {
                    mirrors[at->second].dirty = true;
                }
            }
            // The server lost the picture: the window's thread puts it again from what the
            // model last painted.
            onMirror(e->window, [](Impl&) {});
            return;
        }
        case XCB_CONFIGURE_NOTIFY: {
            auto* e = reinterpret_cast<xcb_configure_notify_event_t*>(event);
            if (e->event != e->window || !mirrorAt(e->window)) {
                return;  // the copy the root window gets, or not one of ours
            }
            // A window manager tells where the window lies on the screen in an event of its
            // own. The server's event gives the place within the parent: the screen's when no
            // manager framed the window, else the frame's, which says nothing of the screen.
            const bool fromManager = (event->response_type & 0x80) != 0;
            if (!fromManager) {
                xcb_query_tree_reply_t* tree = xcb_query_tree_reply(
                    connection, xcb_query_tree(connection, e->window), nullptr);
                const bool framed = tree == nullptr || tree->parent != screen->root;
                std::free(tree);
                if (framed) {
                    return;
                }
            }
            const int x = e->x;
            const int y = e->y;
            const xcb_window_t xid = e->window;
            onMirror(xid, [xid, x, y](Impl& impl) { impl.movedOnServer(xid, x, y); });
            return;
        }
        case XCB_BUTTON_PRESS:
        case XCB_BUTTON_RELEASE: {
            auto* e = reinterpret_cast<xcb_button_press_event_t*>(event);
            if (e->detail != 1 && e->detail != 3) {
                return;  // the wheel and middle button mean nothing to the model
            }
            const bool down = type == XCB_BUTTON_PRESS;
            const auto button = e->detail == 1 ? ui::MouseButton::Left : ui::MouseButton::Right;
            const int x = e->event_x;
            const int y = e->event_y;
            const xcb_window_t xid = e->event;
            if (down) {
                xcb_set_input_focus(connection, XCB_INPUT_FOCUS_PARENT, xid, XCB_CURRENT_TIME);
                xcb_flush(connection);
            }
            onMirror(xid, [xid, down, button, x, y](Impl& impl) {
                impl.pointerEvent(xid,
                                  down ? ui::InputEvent::Kind::ButtonDown
                                       : ui::InputEvent::Kind::ButtonUp,
                                  x, y, button);
            });
            return;
        }
        case XCB_MOTION_NOTIFY: {
            auto* e = reinterpret_cast<xcb_motion_notify_event_t*>(event);
            const int x = e->event_x;
            const int y = e->event_y;
            const xcb_window_t xid = e->event;
            onMirror(xid, [xid, x, y](Impl& impl) {
                impl.pointerEvent(xid, ui::InputEvent::Kind::MouseMove, x, y,
                                  ui::MouseButton::Left);
            });
            return;
        }
        case XCB_KEY_PRESS:
        case XCB_KEY_RELEASE: {
            auto* e = reinterpret_cast<xcb_key_press_event_t*>(event);
            const bool down = type == XCB_KEY_PRESS;
            const std::uint32_t symbol = keyboard.symbol(e->detail, e->state);
            const std::uint16_t state = e->state;
            const xcb_window_t xid = e->event;
            onMirror(xid, [xid, down, symbol, state](Impl& impl) {
                impl.keyEvent(xid, down, symbol, state);
            });
            return;
        }
        case XCB_FOCUS_OUT: {
            // The focus left one of our windows. When it went to another program's, the keys
            // held here are released there, where the model never hears of it.
            auto* e = reinterpret_cast<xcb_focus_out_event_t*>(event);
            if (e->mode == XCB_NOTIFY_MODE_GRAB || e->mode == XCB_NOTIFY_MODE_UNGRAB ||
                e->detail == XCB_NOTIFY_DETAIL_INFERIOR) {
                return;  // a popup menu holds the keyboard, or the focus stays inside
            }
            xcb_get_input_focus_reply_t* focus =
                xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr);
            const xcb_window_t now = focus != nullptr ? focus->focus : XCB_NONE;
            std::free(focus);
            bool ours = false;
            {
                std::lock_guard lock(mutex);
                ours = mirrorOfXid.count(now) != 0 || (menu != nullptr && menu->xid == now);
            }
            if (!ours) {
                ui::releaseHeldKeys();
            }
            return;
        }
        case XCB_MAPPING_NOTIFY:
            // Tools that type remap spare keys on the fly.
            keyboard.load(connection);
            return;
        case XCB_CLIENT_MESSAGE: {
            auto* e = reinterpret_cast<xcb_client_message_event_t*>(event);
            if (e->type == atoms.wmProtocols && e->data.data32[0] == atoms.wmDeleteWindow) {
                const xcb_window_t xid = e->window;
                onMirror(xid, [xid](Impl& impl) {
                    if (auto handle = impl.mirrorAt(xid)) {
                        ui::InputEvent close;
                        close.kind = ui::InputEvent::Kind::SystemCommand;
                        close.window = *handle;
                        close.key = ui::syscmd::kClose;
                        ui::inject(close);
                    }
                });
            }
            return;
        }
        case XCB_MAP_NOTIFY: {
            auto* e = reinterpret_cast<xcb_map_notify_event_t*>(event);
            if (e->event == screen->root) {
                foreignAppeared(e->window);
            }
            return;
        }
        case XCB_UNMAP_NOTIFY: {
            auto* e = reinterpret_cast<xcb_unmap_notify_event_t*>(event);
            if (e->event == screen->root || e->event == e->window) {
                foreignGone(e->window);
            }
            return;
        }
        case XCB_DESTROY_NOTIFY: {
            auto* e = reinterpret_cast<xcb_destroy_notify_event_t*>(event);
            foreignGone(e->window);
            return;
        }
        case XCB_PROPERTY_NOTIFY: {
            auto* e = reinterpret_cast<xcb_property_notify_event_t*>(event);
            if (e->window == screen->root && e->atom == atoms.netClientList) {
                watchForeignWindows();
            } else if (e->atom == atoms.wmState && mirrorAt(e->window)) {
                const xcb_window_t xid = e->window;
                std::uint32_t state = 0;  // withdrawn
                xcb_get_property_reply_t* reply = xcb_get_property_reply(
                    connection,
                    xcb_get_property(connection, 0, xid, atoms.wmState, atoms.wmState, 0, 1),
                    nullptr);
                if (reply != nullptr && reply->format == 32 &&
                    xcb_get_property_value_length(reply) >= 4) {
                    state = *static_cast<const std::uint32_t*>(xcb_get_property_value(reply));
                }
                std::free(reply);
                onMirror(xid, [xid, state](Impl& impl) { impl.managerStateChanged(xid, state); });
            } else if (e->atom == atoms.netWmName || e->atom == XCB_ATOM_WM_NAME) {
                foreignRetitled(e->window);
            }
            return;
        }
        default:
            return;
    }
}

// ---- mirrors ----

void X11Display::Impl::place(Mirror& m, const ui::Window& w) {
    const draw::Rect r = clientOnScreen(w);
    // The window manager keeps it where and as large as the model has it.
    SizeHints hints{};
    hints.flags = kUserPosition | kProgramPosition | kProgramMinSize | kProgramMaxSize | kWindowGravity;
    hints.x = r.left;
    hints.y = r.top;
    hints.width = hints.minWidth = hints.maxWidth = r.width();
    hints.height = hints.minHeight = hints.maxHeight = r.height();
    hints.gravity = kStaticGravity;
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, m.xid, XCB_ATOM_WM_NORMAL_HINTS,
                        XCB_ATOM_WM_SIZE_HINTS, 32, sizeof(hints) / 4, &hints);
    const std::uint32_t values[] = {static_cast<std::uint32_t>(r.left),
                                    static_cast<std::uint32_t>(r.top),
                                    static_cast<std::uint32_t>(r.width()),
                                    static_cast<std::uint32_t>(r.height())};
    xcb_configure_window(connection, m.xid,
                         XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH |
                             XCB_CONFIG_WINDOW_HEIGHT,
                         values);
    if (m.placedAt.size() == kPlacesRemembered) {
        m.placedAt.erase(m.placedAt.begin());
    }
    m.placedAt.push_back(r.topLeft());
}

void X11Display::Impl::movedOnServer(xcb_window_t xid, int x, int y) {
    const std::optional<ui::WindowHandle> handle = mirrorAt(xid);
    ui::Window* w = handle ? ui::fromHandle(*handle) : nullptr;
    if (w == nullptr) {
        return;
    }
    {
        // The server answering our own places: the latest one is where the window is meant to
        // be; an earlier one is out of date, and following it would pull the window back.
        std::lock_guard lock(mutex);
        auto m = mirrors.find(handle->value);
        if (m == mirrors.end()) {
            return;
        }
        std::vector<draw::Point>& placed = m->second.placedAt;
        const auto at = std::find(placed.begin(), placed.end(), draw::Point{x, y});
        if (at != placed.end()) {
            if (at + 1 == placed.end()) {
                placed.clear();
            }
            return;
        }
        placed.clear();
    }
    // Only the place follows: the size stays the model's (the size hints fix it).
    const draw::Rect now = clientOnScreen(*w);
    if (now.left == x && now.top == y) {
        return;
    }
    const draw::Rect r = w->rect();
    w->moveTo({r.left + x - now.left, r.top + y - now.top});
}

void X11Display::Impl::managerStateChanged(xcb_window_t xid, std::uint32_t state) {
    const std::optional<ui::WindowHandle> handle = mirrorAt(xid);
    ui::Window* w = handle ? ui::fromHandle(*handle) : nullptr;
    if (w == nullptr) {
        return;
    }
    // As the desktop delivers its caption's minimize button: a window-menu command.
    ui::InputEvent command;
    command.kind = ui::InputEvent::Kind::SystemCommand;
    command.window = *handle;
    if (state == kIconicState && w->isShown() && !w->isMinimized()) {
        command.key = ui::syscmd::kMinimize;
    } else if (state == kNormalState && w->isMinimized()) {
        command.key = ui::syscmd::kRestore;
    } else {
        return;
    }
    ui::inject(command);
}

std::optional<ui::WindowHandle> X11Display::Impl::mirrorAt(xcb_window_t xid) const {
    std::lock_guard lock(mutex);
    auto at = mirrorOfXid.find(xid);
    if (at == mirrorOfXid.end()) {
        return std::nullopt;
    }
    return mirrors.at(at->second).handle;
}

void X11Display::Impl::mirrorChanged(ui::Window& w, ui::DisplayChange change) {
    std::unique_lock lock(mutex);
    auto found = mirrors.find(w.handle().value);
    if (found == mirrors.end()) {
        const draw::Rect r = clientOnScreen(w);
        Mirror m;
        m.handle = w.handle();
        m.thread = std::this_thread::get_id();
        m.xid = xcb_generate_id(connection);
        const std::uint32_t mask = XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK;
        const std::uint32_t values[] = {
            screen->white_pixel, placedByUs(w) ? 1u : 0u,
            XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_BUTTON_PRESS |
                XCB_EVENT_MASK_BUTTON_RELEASE | XCB_EVENT_MASK_POINTER_MOTION |
                XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_KEY_RELEASE |
                XCB_EVENT_MASK_FOCUS_CHANGE | XCB_EVENT_MASK_STRUCTURE_NOTIFY |
                XCB_EVENT_MASK_PROPERTY_CHANGE};
        xcb_create_window(connection, XCB_COPY_FROM_PARENT, m.xid, screen->root,
                          static_cast<std::int16_t>(r.left), static_cast<std::int16_t>(r.top),
                          static_cast<std::uint16_t>(r.width()),
                          static_cast<std::uint16_t>(r.height()), 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, mask, values);
        // WM_CLASS: instance and class, each ended by a zero.
        const std::string wmClass = "quorvane" + std::string(1, '\0') + "Quorvane" + '\0';
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, m.xid, XCB_ATOM_WM_CLASS,
                            XCB_ATOM_STRING, 8, static_cast<std::uint32_t>(wmClass.size()),
                            wmClass.data());
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, m.xid, atoms.wmProtocols,
                            XCB_ATOM_ATOM, 32, 1, &atoms.wmDeleteWindow);
        // Other programs may drag files onto it (XDND, the protocol's version 5).
        const std::uint32_t xdndVersion = kXdndVersion;
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, m.xid, atoms.xdndAware,
                            XCB_ATOM_ATOM, 32, 1, &xdndVersion);
        place(m, w);
        if (frameless(w)) {
            const std::uint32_t motif[5] = {2, 0, 0, 0, 0};  // decorations: none
            xcb_change_property(connection, XCB_PROP_MODE_REPLACE, m.xid, atoms.motifWmHints,
                                atoms.motifWmHints, 32, 5, motif);
        }
        if (w.isTopMost()) {
            xcb_change_property(connection, XCB_PROP_MODE_REPLACE, m.xid, atoms.netWmState,
                                XCB_ATOM_ATOM, 32, 1, &atoms.netWmStateAbove);
            xcb_change_property(connection, XCB_PROP_MODE_REPLACE, m.xid,
                                atoms.netWmWindowType, XCB_ATOM_ATOM, 32, 1,
                                &atoms.netWmWindowTypeNotification);
        }
        found = mirrors.emplace(m.handle.value, m).first;
        mirrorOfXid[m.xid] = m.handle.value;
        const bool firstMirror = !watchingForeign;
        if (firstMirror) {
            watchingForeign = true;
            anchorThread = m.thread;
        }
        lock.unlock();
        setTitle(m.xid, w.text());
        if (firstMirror) {
            watchForeignWindows();
        }
        lock.lock();
        found = mirrors.find(w.handle().value);
        if (found == mirrors.end()) {
            return;
        }
        change = ui::DisplayChange::Shown;  // a window met late shows as it is now
    }
    Mirror& m = found->second;
    switch (change) {
        case ui::DisplayChange::Created:
            break;
        case ui::DisplayChange::Shown:
            if (w.isShown() && !w.isMinimized() && !m.mapped) {
                m.mapped = true;
                m.dirty = true;
                // Where and how large it is now (a menu bar may have come since it was made),
                // with the icons it has now for the window manager's frame and task list.
                place(m, w);
                const std::vector<std::uint32_t> icons = iconProperty(w.icon(true), w.icon(false));
                xcb_change_property(connection, XCB_PROP_MODE_REPLACE, m.xid, atoms.netWmIcon,
                                    XCB_ATOM_CARDINAL, 32, static_cast<std::uint32_t>(icons.size()),
                                    icons.data());
                xcb_map_window(connection, m.xid);
                if (w.isTopMost()) {
                    const std::uint32_t above = XCB_STACK_MODE_ABOVE;
                    xcb_configure_window(connection, m.xid, XCB_CONFIG_WINDOW_STACK_MODE, &above);
                }
            } else if ((!w.isShown() || w.isMinimized()) && m.mapped) {
                m.mapped = false;
                xcb_unmap_window(connection, m.xid);
                if (!w.isShown()) {
                    // Hidden, not minimized: a window manager lets it go, also when it holds
                    // the window iconified (ICCCM: the unmap, and an UnmapNotify sent to the
                    // root window).
                    std::array<char, 32> gone{};
                    xcb_unmap_notify_event_t notify{};
                    notify.response_type = XCB_UNMAP_NOTIFY;
                    notify.event = screen->root;
                    notify.window = m.xid;
                    std::memcpy(gone.data(), &notify, sizeof notify);
                    xcb_send_event(connection, 0, screen->root,
                                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT |
                                       XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                                   gone.data());
                }
            }
            break;
        case ui::DisplayChange::Moved:
            place(m, w);
            m.dirty = true;
            break;
        case ui::DisplayChange::Retitled: {
            const xcb_window_t xid = m.xid;
            lock.unlock();
            setTitle(xid, w.text());
            return;
        }
        case ui::DisplayChange::Painted:
            m.dirty = true;
            break;
    }
    xcb_flush(connection);
}

void X11Display::Impl::mirrorGone(ui::Window& w) {
    std::lock_guard lock(mutex);
    auto found = mirrors.find(w.handle().value);
    if (found == mirrors.end()) {
        return;
    }
    xcb_destroy_window(connection, found->second.xid);
    xcb_flush(connection);
    mirrorOfXid.erase(found->second.xid);
    shownCursor.erase(found->second.xid);
    mirrors.erase(found);
}

void X11Display::Impl::redrawMirror(ui::Window& w) {
    xcb_window_t xid = 0;
    {
        std::lock_guard lock(mutex);
        auto found = mirrors.find(w.handle().value);
        if (found == mirrors.end() || !found->second.mapped) {
            return;
        }
        found->second.dirty = false;
        xid = found->second.xid;
    }
    Surface picture = composeWindow(w);
    putPicture(xid, picture.get());
}

bool X11Display::Impl::flushThread() {
    const std::thread::id me = std::this_thread::get_id();
    // One piece of work at a time: what an action causes runs before the next action, as the
    // focus and capture it sets decide where the next one goes.
    std::function<void()> next;
    {
        std::lock_guard lock(mutex);
        auto mine = std::find_if(work.begin(), work.end(),
                                 [&](const auto& item) { return item.first == me; });
        if (mine != work.end()) {
            next = std::move(mine->second);
            work.erase(mine);
        }
    }
    if (next) {
        next();
        return true;
    }
    std::vector<ui::WindowHandle> dirty;
    {
        std::lock_guard lock(mutex);
        for (const auto& [value, m] : mirrors) {
            if (m.thread == me && m.dirty && m.mapped) {
                dirty.push_back(m.handle);
            }
        }
    }
    for (ui::WindowHandle h : dirty) {
        if (ui::Window* w = ui::fromHandle(h)) {
            redrawMirror(*w);
        }
    }
    return false;
}

// ---- the display ----

std::unique_ptr<X11Display> X11Display::open(const std::string& name) {
    auto impl = std::make_unique<Impl>();
    if (!impl->connect(name)) {
        return nullptr;
    }
    return std::unique_ptr<X11Display>(new X11Display(std::move(impl)));
}

X11Display::X11Display(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

X11Display::~X11Display() = default;

void X11Display::windowChanged(ui::Window& window, ui::DisplayChange change) {
    if (Impl::isProxy(window)) {
        return;
    }
    impl_->mirrorChanged(window, change);
}

void X11Display::windowDestroyed(ui::Window& window) {
    impl_->mirrorGone(window);
}

void X11Display::trayChanged(ui::TrayAction action, const ui::TrayIconRecord& record) {
    impl_->trayChanged(action, record);
}

bool X11Display::flush() {
    return impl_->flushThread();
}

std::uint32_t X11Display::windowOf(ui::WindowHandle window) const {
    std::lock_guard lock(impl_->mutex);
    auto found = impl_->mirrors.find(window.value);
    return found == impl_->mirrors.end() ? 0 : found->second.xid;
}

std::uint32_t X11Display::trayWindowOf(ui::WindowHandle window, unsigned id) const {
    std::lock_guard lock(impl_->mutex);
    for (const TrayDock& d : impl_->docks) {
        if (d.window == window && d.id == id) {
            return d.xid;
        }
    }
    return 0;
}

std::optional<bool> X11Display::keyDown(unsigned key) {
    xcb_query_keymap_reply_t* reply =
        xcb_query_keymap_reply(impl_->connection, xcb_query_keymap(impl_->connection), nullptr);
    if (reply == nullptr) {
        return std::nullopt;
    }
    std::array<std::uint8_t, 32> keys{};
    std::copy(std::begin(reply->keys), std::end(reply->keys), keys.begin());
    std::free(reply);
    return impl_->keyboard.anyDown(key, keys);
}

std::optional<ui::Point> X11Display::pointerPosition() {
    xcb_query_pointer_reply_t* reply = xcb_query_pointer_reply(
        impl_->connection, xcb_query_pointer(impl_->connection, impl_->screen->root), nullptr);
    if (reply == nullptr) {
        return std::nullopt;
    }
    const ui::Point at{reply->root_x, reply->root_y};
    std::free(reply);
    return at;
}

std::optional<ui::BaseUnits> X11Display::baseUnits(const ui::Font& font) {
    return x11display::baseUnits(font);
}

unsigned X11Display::chooseMenuItem(const ui::MenuRequest& request) {
    return impl_->chooseMenuItem(request);
}

}  // namespace platform::x11display
