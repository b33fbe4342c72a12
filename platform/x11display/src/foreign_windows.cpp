// The top-level windows of other programs on the display, in the model's list of top-level
// windows: each is a window of ours whose title is the X window's title, both ways.
#include <algorithm>
#include <cstdlib>

#include "display_impl.h"
#include "platform/ui/window.h"
#include "platform/ui/window_table.h"

namespace platform::x11display {

namespace {

constexpr const char* kProxyClass = "QuorvaneForeignWindow";

class ForeignProxy : public ui::Window {
  public:
    ForeignProxy(X11Display::Impl& impl, xcb_window_t xid) : impl_(impl), xid_(xid) {
        setOwnedByModel(true);
        // A title the program sets goes to the X window; a title read from there does not.
        on(ui::msg::kSetText, [this](ui::WParam, ui::LParam l) {
            if (!fromServer_) {
                impl_.setTitle(xid_, *reinterpret_cast<const std::string*>(l));
            }
            return callDefault();
        });
    }
    void takeTitle(const std::string& title) {
        if (title == text()) {
            return;
        }
        fromServer_ = true;
        setText(title);
        fromServer_ = false;
    }

  private:
    X11Display::Impl& impl_;
    xcb_window_t xid_;
    bool fromServer_ = false;
};

}  // namespace

bool X11Display::Impl::isProxy(const ui::Window& window) {
    return dynamic_cast<const ForeignProxy*>(&window) != nullptr;
}

bool X11Display::Impl::isOurs(xcb_window_t xid) const {
    std::lock_guard lock(mutex);
    if (xid == control || mirrorOfXid.count(xid) != 0 || (menu != nullptr && menu->xid == xid)) {
        return true;
    }
    return std::any_of(docks.begin(), docks.end(), [&](const TrayDock& d) { return d.xid == xid; }) ||
           std::any_of(balloons.begin(), balloons.end(),
                       [&](const Balloon& b) { return b.xid == xid; });
}

void X11Display::Impl::watchForeignWindows() {
    std::vector<xcb_window_t> candidates;
    // A window manager lists the programs' windows; without one they are the root's children.
    xcb_get_property_reply_t* list = xcb_get_property_reply(
        connection,
        xcb_get_property(connection, 0, screen->root, atoms.netClientList, XCB_ATOM_WINDOW, 0,
                         4096),
        nullptr);
    if (list != nullptr && list->format == 32 && list->type == XCB_ATOM_WINDOW) {
        auto* ids = static_cast<const xcb_window_t*>(xcb_get_property_value(list));
        candidates.assign(ids, ids + xcb_get_property_value_length(list) / 4);
    }
    std::free(list);
    if (candidates.empty()) {
        xcb_query_tree_reply_t* tree =
            xcb_query_tree_reply(connection, xcb_query_tree(connection, screen->root), nullptr);
        if (tree != nullptr) {
            const xcb_window_t* children = xcb_query_tree_children(tree);
            candidates.assign(children, children + xcb_query_tree_children_length(tree));
            std::free(tree);
        }
    }
    for (xcb_window_t xid : candidates) {
        foreignAppeared(xid);
    }
}

void X11Display::Impl::foreignAppeared(xcb_window_t xid) {
    {
        std::lock_guard lock(mutex);
        if (!watchingForeign ||
            std::any_of(foreign.begin(), foreign.end(),
                        [&](const Foreign& f) { return f.xid == xid; })) {
            return;
        }
    }
    if (isOurs(xid)) {
        return;
    }
    xcb_get_window_attributes_reply_t* attributes = xcb_get_window_attributes_reply(
        connection, xcb_get_window_attributes(connection, xid), nullptr);
    if (attributes == nullptr) {
        return;
    }
    const bool shown = attributes->map_state == XCB_MAP_STATE_VIEWABLE &&
                       attributes->override_redirect == 0 &&
                       attributes->_class == XCB_WINDOW_CLASS_INPUT_OUTPUT;
    std::free(attributes);
    if (!shown) {
        return;
    }
    // Its title changes and its end are reported from now on.
    const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    xcb_change_window_attributes(connection, xid, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(connection);
    const std::string name = title(xid);
    std::thread::id thread;
    {
        // The list and the map events may both report it: it is taken once.
        std::lock_guard lock(mutex);
        if (std::any_of(foreign.begin(), foreign.end(),
                        [&](const Foreign& f) { return f.xid == xid; })) {
            return;
        }
        foreign.push_back({xid, {}});
        thread = anchorThread;
    }
    schedule(thread, [this, xid, name] {
        auto* proxy = new ForeignProxy(*this, xid);
        ui::CreateParams params;
        params.className = kProxyClass;
        params.text = name;
        params.style = ui::style::kPopup | ui::style::kVisible;
        if (!proxy->create(params)) {
            delete proxy;
            return;
        }
        bool gone = false;
        {
            std::lock_guard lock(mutex);
            auto found = std::find_if(foreign.begin(), foreign.end(),
                                      [&](const Foreign& f) { return f.xid == xid; });
            gone = found == foreign.end();
            if (!gone) {
                found->proxy = proxy->handle();
            }
        }
        if (gone) {
            proxy->destroy();
        }
    });
}

void X11Display::Impl::foreignGone(xcb_window_t xid) {
    ui::WindowHandle proxy;
    std::thread::id thread;
    {
        std::lock_guard lock(mutex);
        auto found = std::find_if(foreign.begin(), foreign.end(),
                                  [&](const Foreign& f) { return f.xid == xid; });
        if (found == foreign.end()) {
            return;
        }
        proxy = found->proxy;
        thread = anchorThread;
        foreign.erase(found);
    }
    if (proxy) {
        schedule(thread, [proxy] {
            if (ui::Window* w = ui::fromHandle(proxy)) {
                w->destroy();
            }
        });
    }
}

void X11Display::Impl::foreignRetitled(xcb_window_t xid) {
    std::thread::id thread;
    {
        std::lock_guard lock(mutex);
        if (std::none_of(foreign.begin(), foreign.end(),
                         [&](const Foreign& f) { return f.xid == xid; })) {
            return;
        }
        thread = anchorThread;
    }
    // The title is read when the proxy takes it, not when the change was reported: a program
    // sets both title properties, each reported on its own, and a title read at the second
    // report may predate the title the model has set since, which would then come back.
    schedule(thread, [this, xid] {
        const std::string name = title(xid);
        ui::WindowHandle proxy;
        {
            std::lock_guard lock(mutex);
            for (const Foreign& f : foreign) {
                if (f.xid == xid) {
                    proxy = f.proxy;
                }
            }
        }
        if (auto* w = dynamic_cast<ForeignProxy*>(ui::fromHandle(proxy))) {
            w->takeTitle(name);
        }
    });
}

}  // namespace platform::x11display
