// Files dragged from other programs (a file manager) onto our windows, by the freedesktop
// drag-and-drop protocol (XDND, version 5): the window under the pointer that accepts files,
// or its nearest ancestor that does, takes them as the desktop's drop message. The list comes
// as text/uri-list; a host path reaches the program through the drive of the machine that maps
// it (Z: holds the host's /).
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "display_impl.h"
#include "platform/machine.h"
#include "platform/ui/input.h"
#include "platform/ui/window_table.h"
#include "uri_list.h"

namespace platform::x11display {

namespace {

// The longest list fetched, in 32-bit units: far more paths than a drop holds.
constexpr std::uint32_t kLongestList = 1 << 20;

std::string hostName() {
    std::array<char, 256> name{};
    if (gethostname(name.data(), name.size() - 1) != 0) {
        return {};
    }
    return name.data();
}

// The host path in the machine's syntax, through the drive that maps it; nothing when no drive
// maps it or a name on the way cannot be one of the desktop system.
std::optional<std::string> machinePath(const std::string& host) {
    const std::optional<std::string> mapped = machine::current().toWindows(host);
    if (!mapped) {
        return std::nullopt;
    }
    const std::optional<machine::WindowsPath> parts = machine::parsePath(*mapped);
    if (!parts || parts->isDevice()) {
        return std::nullopt;
    }
    for (const std::string& name : parts->parts) {
        if (!machine::isValidName(name)) {
            return std::nullopt;
        }
    }
    return mapped;
}

}  // namespace

void X11Display::Impl::tellSource(xcb_window_t ours, xcb_window_t source, xcb_atom_t type,
                                  std::uint32_t detail1, std::uint32_t detail2,
                                  std::uint32_t detail4) {
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = source;
    message.type = type;
    message.data.data32[0] = ours;
    message.data.data32[1] = detail1;
    message.data.data32[2] = detail2;
    message.data.data32[4] = detail4;
    xcb_send_event(connection, 0, source, XCB_EVENT_MASK_NO_EVENT,
                   reinterpret_cast<const char*>(&message));
    xcb_flush(connection);
}

void X11Display::Impl::finishDrop(xcb_window_t ours, xcb_window_t source, bool accepted) {
    tellSource(ours, source, atoms.xdndFinished, accepted ? 1 : 0,
               accepted ? atoms.xdndActionCopy : xcb_atom_t{XCB_ATOM_NONE}, 0);
    std::lock_guard lock(mutex);
    if (drag.source == source) {
        drag = {};
    }
}

bool X11Display::Impl::dropEvent(xcb_generic_event_t* event) {
    const std::uint8_t type = event->response_type & 0x7F;
    if (type == XCB_SELECTION_NOTIFY) {
        auto* e = reinterpret_cast<xcb_selection_notify_event_t*>(event);
        if (e->selection != atoms.xdndSelection) {
            return false;
        }
        xcb_window_t source = 0;
        {
            std::lock_guard lock(mutex);
            if (!drag.dropped || e->requestor != drag.target) {
                return true;
            }
            source = drag.source;
        }
        std::vector<std::string> paths;
        if (e->property != XCB_ATOM_NONE) {
            xcb_get_property_reply_t* reply = xcb_get_property_reply(
                connection,
                xcb_get_property(connection, 1, e->requestor, e->property,
                                 XCB_GET_PROPERTY_TYPE_ANY, 0, kLongestList),
                nullptr);
            // A list handed over in pieces (INCR) or cut short is refused rather than taken in
            // part.
            if (reply != nullptr && reply->format == 8 && reply->bytes_after == 0 &&
                reply->type != XCB_ATOM_NONE) {
                const std::string_view list(static_cast<const char*>(xcb_get_property_value(reply)),
                                            static_cast<std::size_t>(xcb_get_property_value_length(reply)));
                paths = readUriList(list, hostName());
            }
            std::free(reply);
        }
        const xcb_window_t xid = e->requestor;
        std::thread::id thread;
        {
            std::lock_guard lock(mutex);
            const auto at = mirrorOfXid.find(xid);
            if (at != mirrorOfXid.end()) {
                thread = mirrors[at->second].thread;
            }
        }
        if (paths.empty() || thread == std::thread::id()) {
            finishDrop(xid, source, false);
            return true;
        }
        schedule(thread, [this, xid, source, paths] { filesDropped(xid, source, paths); });
        return true;
    }
    if (type != XCB_CLIENT_MESSAGE) {
        return false;
    }
    auto* e = reinterpret_cast<xcb_client_message_event_t*>(event);
    const std::uint32_t* data = e->data.data32;
    const xcb_window_t xid = e->window;
    if (e->type == atoms.xdndEnter) {
        Drag entered;
        entered.source = data[0];
        entered.target = xid;
        if ((data[1] & 1) != 0) {
            // More than three types: the source lists them all on its window.
            xcb_get_property_reply_t* reply = xcb_get_property_reply(
                connection,
                xcb_get_property(connection, 0, entered.source, atoms.xdndTypeList, XCB_ATOM_ATOM,
                                 0, 256),
                nullptr);
            if (reply != nullptr && reply->format == 32) {
                const auto* types = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply));
                const int count = xcb_get_property_value_length(reply) / 4;
                entered.offersFiles = std::find(types, types + count, atoms.textUriList) != types + count;
            }
            std::free(reply);
        } else {
            entered.offersFiles = std::find(data + 2, data + 5, atoms.textUriList) != data + 5;
        }
        std::lock_guard lock(mutex);
        if (mirrorOfXid.count(xid) != 0) {
            drag = entered;
        }
        return true;
    }
    if (e->type == atoms.xdndPosition) {
        const xcb_window_t source = data[0];
        const int x = static_cast<std::int16_t>(data[2] >> 16);
        const int y = static_cast<std::int16_t>(data[2] & 0xFFFF);
        std::thread::id thread;
        {
            std::lock_guard lock(mutex);
            const auto at = mirrorOfXid.find(xid);
            if (drag.source != source || drag.target != xid || at == mirrorOfXid.end()) {
                return true;
            }
            thread = mirrors[at->second].thread;
        }
        schedule(thread, [this, xid, source, x, y] { dragOver(xid, source, x, y); });
        return true;
    }
    if (e->type == atoms.xdndLeave) {
        std::lock_guard lock(mutex);
        if (drag.source == data[0] && !drag.dropped) {
            drag = {};
        }
        return true;
    }
    if (e->type == atoms.xdndDrop) {
        const xcb_window_t source = data[0];
        const std::uint32_t time = data[2];
        bool take = false;
        {
            std::lock_guard lock(mutex);
            if (drag.source != source || drag.target != xid) {
                return true;
            }
            take = drag.offersFiles && static_cast<bool>(drag.taker);
            drag.dropped = take;
        }
        if (!take) {
            finishDrop(xid, source, false);
            return true;
        }
        xcb_convert_selection(connection, xid, atoms.xdndSelection, atoms.textUriList,
                              atoms.dropData, time);
        xcb_flush(connection);
        return true;
    }
    return false;
}

void X11Display::Impl::dragOver(xcb_window_t xid, xcb_window_t source, int rootX, int rootY) {
    const std::optional<ui::WindowHandle> handle = mirrorAt(xid);
    ui::Window* top = handle ? ui::fromHandle(*handle) : nullptr;
    ui::Window* taker = nullptr;
    bool offersFiles = false;
    {
        std::lock_guard lock(mutex);
        offersFiles = drag.offersFiles && drag.source == source;
    }
    // A window that waits for a modal window of its own takes nothing, as it takes no click.
    if (top != nullptr && offersFiles && top->isEnabled()) {
        draw::Point p = top->screenToClient({rootX, rootY});
        if (top->clientRect().contains(p)) {
            taker = ui::fileDropTarget(*windowAt(*top, p));
        }
    }
    {
        std::lock_guard lock(mutex);
        if (drag.source != source || drag.target != xid) {
            return;
        }
        drag.taker = taker != nullptr ? taker->handle() : ui::WindowHandle{};
    }
    // Accepted or not, with no part of the window spared the next position: the window under
    // the pointer decides at every move.
    tellSource(xid, source, atoms.xdndStatus, taker != nullptr ? 3u : 2u, 0,
               taker != nullptr ? atoms.xdndActionCopy : xcb_atom_t{XCB_ATOM_NONE});
}

void X11Display::Impl::filesDropped(xcb_window_t xid, xcb_window_t source,
                                    const std::vector<std::string>& paths) {
    ui::WindowHandle taker;
    {
        std::lock_guard lock(mutex);
        if (drag.source != source || drag.target != xid) {
            return;
        }
        taker = drag.taker;
    }
    ui::InputEvent drop;
    drop.kind = ui::InputEvent::Kind::DropFiles;
    drop.window = taker;
    for (const std::string& host : paths) {
        if (std::optional<std::string> path = machinePath(host)) {
            drop.files.push_back(std::move(*path));
        }
    }
    const bool taken = !drop.files.empty() && ui::fromHandle(taker) != nullptr;
    if (taken) {
        ui::inject(drop);
    }
    finishDrop(xid, source, taken);
}

}  // namespace platform::x11display
