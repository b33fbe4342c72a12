// A notification area for tests, speaking the freedesktop system-tray protocol.
#include <poll.h>
#include <xcb/xcb.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

#include "platform/testing/xvfb.h"

namespace platform::testing {

namespace {

constexpr int kTrayWidth = 200;
constexpr int kIconSize = 24;

}  // namespace

struct TestTray::State {
    std::string display;
    xcb_connection_t* connection = nullptr;
    xcb_window_t window = 0;
    xcb_atom_t opcode = 0;
    mutable std::mutex mutex;
    std::vector<std::uint32_t> icons;
    std::atomic<bool> stop{false};
    std::thread thread;

    void dock(xcb_window_t icon) {
        std::lock_guard lock(mutex);
        const auto x = static_cast<std::int16_t>(icons.size() * kIconSize);
        xcb_reparent_window(connection, icon, window, x, 0);
        const std::uint32_t size[] = {kIconSize, kIconSize};
        xcb_configure_window(connection, icon, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT,
                             size);
        xcb_map_window(connection, icon);
        xcb_flush(connection);
        icons.push_back(icon);
    }

    void run() {
        pollfd p{xcb_get_file_descriptor(connection), POLLIN, 0};
        while (!stop) {
            xcb_generic_event_t* event = xcb_poll_for_event(connection);
            if (event == nullptr) {
                if (xcb_connection_has_error(connection) != 0) {
                    return;
                }
                ::poll(&p, 1, 50);
                continue;
            }
            if ((event->response_type & 0x7F) == XCB_CLIENT_MESSAGE) {
                auto* e = reinterpret_cast<xcb_client_message_event_t*>(event);
                if (e->type == opcode && e->data.data32[1] == 0) {
                    dock(e->data.data32[2]);
                }
            }
            std::free(event);
        }
    }
};

TestTray::TestTray(const std::string& display) : state_(std::make_unique<State>()) {
    State& s = *state_;
    s.display = display;
    s.connection = xcb_connect(display.c_str(), nullptr);
    if (xcb_connection_has_error(s.connection) != 0) {
        return;
    }
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(s.connection)).data;
    s.opcode = internAtom(s.connection, "_NET_SYSTEM_TRAY_OPCODE");
    const xcb_atom_t selection = internAtom(s.connection, "_NET_SYSTEM_TRAY_S0");
    const xcb_atom_t manager = internAtom(s.connection, "MANAGER");
    s.window = xcb_generate_id(s.connection);
    // The screen's 24-bit pixels are red, green and blue from the high byte down.
    const std::uint32_t background =
        static_cast<std::uint32_t>(draw::redOf(kBackground)) << 16 |
        static_cast<std::uint32_t>(draw::greenOf(kBackground)) << 8 |
        static_cast<std::uint32_t>(draw::blueOf(kBackground));
    const std::uint32_t values[] = {background, 1, XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY};
    xcb_create_window(s.connection, XCB_COPY_FROM_PARENT, s.window, screen->root,
                      static_cast<std::int16_t>(screen->width_in_pixels - kTrayWidth),
                      static_cast<std::int16_t>(screen->height_in_pixels - kIconSize), kTrayWidth,
                      kIconSize, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                      XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK, values);
    xcb_map_window(s.connection, s.window);
    xcb_set_selection_owner(s.connection, s.window, selection, XCB_CURRENT_TIME);
    // The tray tells the screen's clients that it is there.
    xcb_client_message_event_t announce{};
    announce.response_type = XCB_CLIENT_MESSAGE;
    announce.format = 32;
    announce.window = screen->root;
    announce.type = manager;
    announce.data.data32[0] = XCB_CURRENT_TIME;
    announce.data.data32[1] = selection;
    announce.data.data32[2] = s.window;
    xcb_send_event(s.connection, 0, screen->root, XCB_EVENT_MASK_STRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&announce));
    xcb_flush(s.connection);
    s.thread = std::thread([&s] { s.run(); });
    running_ = true;
}

TestTray::~TestTray() {
    if (state_->thread.joinable()) {
        state_->stop = true;
        state_->thread.join();
    }
    if (state_->connection != nullptr) {
        xcb_disconnect(state_->connection);
    }
}

std::vector<std::uint32_t> TestTray::icons() const {
    std::lock_guard lock(state_->mutex);
    return state_->icons;
}

std::optional<draw::Bitmap> TestTray::iconPicture(std::size_t index) const {
    // The tray's window as it shows, with the icons in it: a clear part of an icon is no part
    // of its window, so the icon's window alone would not show what lies behind it.
    const std::optional<draw::Bitmap> whole = grabWindow(state_->display, state_->window);
    if (!whole) {
        return std::nullopt;
    }
    const int left = static_cast<int>(index) * kIconSize;
    return partOf(*whole, draw::Rect::fromSize(left, 0, kIconSize, kIconSize));
}

}  // namespace platform::testing
