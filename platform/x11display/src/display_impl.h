// The inside of the X11 display: the connection, the X windows that mirror the model's
// top-level windows, tray icons, other programs' windows and the popup menu, and the thread
// that reads the server's events.
#pragma once

#include <xcb/xcb.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "keyboard.h"
#include "platform/ui/display.h"
#include "platform/ui/host.h"
#include "platform/ui/input.h"
#include "platform/ui/menu.h"
#include "platform/ui/window.h"
#include "platform/x11display.h"

namespace platform::x11display {

struct Atoms {
    xcb_atom_t wmProtocols = 0;
    xcb_atom_t wmDeleteWindow = 0;
    xcb_atom_t wmState = 0;
    xcb_atom_t netWmName = 0;
    xcb_atom_t utf8String = 0;
    xcb_atom_t netWmState = 0;
    xcb_atom_t netWmStateAbove = 0;
    xcb_atom_t netWmWindowType = 0;
    xcb_atom_t netWmWindowTypeNotification = 0;
    xcb_atom_t motifWmHints = 0;
    xcb_atom_t netClientList = 0;
    xcb_atom_t netWmIcon = 0;
    xcb_atom_t trayOpcode = 0;
    xcb_atom_t traySelection = 0;
    xcb_atom_t xembedInfo = 0;
    xcb_atom_t manager = 0;
    xcb_atom_t wakeUp = 0;
    // The freedesktop drag-and-drop protocol (XDND).
    xcb_atom_t xdndAware = 0;
    xcb_atom_t xdndEnter = 0;
    xcb_atom_t xdndPosition = 0;
    xcb_atom_t xdndStatus = 0;
    xcb_atom_t xdndLeave = 0;
    xcb_atom_t xdndDrop = 0;
    xcb_atom_t xdndFinished = 0;
    xcb_atom_t xdndSelection = 0;
    xcb_atom_t xdndTypeList = 0;
    xcb_atom_t xdndActionCopy = 0;
    xcb_atom_t textUriList = 0;
    xcb_atom_t dropData = 0;  // where the dropped list is put for us
};

// An X window showing a top-level window of the model.
struct Mirror {
    ui::WindowHandle handle;
    xcb_window_t xid = 0;
    std::thread::id thread;
    bool dirty = true;
    bool mapped = false;
    // Where we asked the server to put it, latest last, until the server reports the latest:
    // a report of an earlier one is out of date.
    std::vector<draw::Point> placedAt;
};

// An X window showing a tray icon.
struct TrayDock {
    ui::WindowHandle window;
    unsigned id = 0;
    xcb_window_t xid = 0;
    ui::MessageId callback = 0;
    ui::Icon icon;
    bool docked = false;
    std::uint32_t lastPress = 0;  // server time of the last left press, for double clicks
};

// The balloon tip of a tray icon, shown near the icon until its time is up or it is clicked.
struct Balloon {
    ui::WindowHandle window;
    unsigned id = 0;
    xcb_window_t xid = 0;
    std::string title;
    std::string text;
    int width = 0;
    int height = 0;
    std::chrono::steady_clock::time_point until;
};

// The version of the drag-and-drop protocol our windows speak.
inline constexpr std::uint32_t kXdndVersion = 5;

// A drag of another program over one of our windows (XDND), from its XdndEnter to its
// XdndLeave, or to the XdndFinished we send after its drop.
struct Drag {
    xcb_window_t source = 0;
    xcb_window_t target = 0;  // the mirror it is over
    bool offersFiles = false;  // the source offers text/uri-list
    ui::WindowHandle taker;    // the window the files would go to; none when refused
    bool dropped = false;      // the list is being fetched
};

// A top-level window of another program, seen in the model as a window of ours.
struct Foreign {
    xcb_window_t xid = 0;
    ui::WindowHandle proxy;
};

// An X cursor made from one of the model's cursor pictures.
struct MadeCursor {
    std::weak_ptr<const ui::CursorShape> shape;
    const ui::CursorShape* picture = nullptr;
    xcb_cursor_t id = 0;
};

// The popup menu on the screen while one is chosen from.
struct OpenMenu {
    xcb_window_t xid = 0;
    std::vector<const ui::MenuItem*> items;
    int itemHeight = 0;
    int width = 0;
    const ui::MenuItem* hot = nullptr;  // under the pointer
    const ui::MenuItem* defaultItem = nullptr;  // shown in bold
    bool pressed = false;               // a press was made in the menu
    std::optional<unsigned> chosen;     // set when done: the id, 0 when dismissed
    ui::WindowHandle wake;           // posted to when done, so the waiting loop looks again
};

// The window of `top` that takes the mouse at `p` (client coordinates of `top`): the last
// created of the shown, enabled children under the point that does not let the mouse through,
// searched down the tree. `p` becomes the client point of the window found.
ui::Window* windowAt(ui::Window& top, draw::Point& p);

struct X11Display::Impl {
    xcb_connection_t* connection = nullptr;
    xcb_screen_t* screen = nullptr;
    int screenNumber = 0;
    Atoms atoms;
    Keyboard keyboard;  // reloaded on the event thread, read from any thread
    xcb_window_t control = 0;  // unmapped window of our own, for wake-ups
    std::uint32_t maxRequestBytes = 0;
    bool hasShape = false;  // the server cuts windows to shapes (the SHAPE extension)

    mutable std::mutex mutex;  // guards everything below
    std::map<std::uint64_t, Mirror> mirrors;
    std::map<xcb_window_t, std::uint64_t> mirrorOfXid;
    std::vector<TrayDock> docks;
    std::vector<Foreign> foreign;
    std::vector<MadeCursor> cursors;
    std::map<xcb_window_t, xcb_cursor_t> shownCursor;  // what each X window shows now
    Drag drag;
    OpenMenu* menu = nullptr;
    std::condition_variable menuDone;
    std::vector<Balloon> balloons;
    std::condition_variable balloonsChanged;
    bool balloonsStopping = false;
    std::thread balloonTimer;  // closes the balloons whose time is up

    std::thread::id anchorThread;  // the thread that keeps the foreign proxies
    bool watchingForeign = false;
    // Work for the model's threads (input, redraws, proxies), run by their next flush().
    std::vector<std::pair<std::thread::id, std::function<void()>>> work;

    std::thread events;
    std::atomic<bool> stopping{false};

    ~Impl();
    bool connect(const std::string& name);
    xcb_atom_t atom(const char* name);
    void setTitle(xcb_window_t xid, const std::string& title);
    std::string title(xcb_window_t xid);
    void putPicture(xcb_window_t xid, struct _cairo_surface* picture);
    void runEvents();
    void handleEvent(xcb_generic_event_t* event);

    // Hands `fn` to the model thread `thread` and wakes it.
    void schedule(std::thread::id thread, std::function<void()> fn);

    // Mirrors (display.cpp).
    // Places the X window where the model has the window (the mirror's placedAt grows).
    void place(Mirror& mirror, const ui::Window& window);
    // The X window was moved by somebody else (the window manager, the user's tools): the
    // model's window follows. Runs on the window's thread.
    void movedOnServer(xcb_window_t xid, int x, int y);
    // The window manager iconified the window or brought it back (its WM_STATE, ICCCM): the
    // model's window gets the window menu's Minimize or Restore. Runs on the window's thread.
    void managerStateChanged(xcb_window_t xid, std::uint32_t state);
    void mirrorChanged(ui::Window& window, ui::DisplayChange change);
    void mirrorGone(ui::Window& window);
    void redrawMirror(ui::Window& window);
    bool flushThread();
    std::optional<ui::WindowHandle> mirrorAt(xcb_window_t xid) const;

    // Input (input.cpp): run on the model window's thread.
    void pointerEvent(xcb_window_t xid, ui::InputEvent::Kind kind, int x, int y,
                      ui::MouseButton button);
    void keyEvent(xcb_window_t xid, bool down, std::uint32_t symbol, std::uint16_t state);

    // Files dropped by other programs (drop_target.cpp): the XDND messages and the list, on
    // the event thread; where the drag is and what it is dropped on, on the window's thread.
    bool dropEvent(xcb_generic_event_t* event);
    void dragOver(xcb_window_t xid, xcb_window_t source, int rootX, int rootY);
    void filesDropped(xcb_window_t xid, xcb_window_t source, const std::vector<std::string>& paths);
    // An XDND message from our window `ours` to the drag's source.
    void tellSource(xcb_window_t ours, xcb_window_t source, xcb_atom_t type,
                    std::uint32_t detail1, std::uint32_t detail2, std::uint32_t detail4);
    void finishDrop(xcb_window_t ours, xcb_window_t source, bool accepted);

    // Cursors (cursors.cpp): the X window shows the cursor the model's window set while the
    // pointer moved over it. Runs on the window's thread.
    void showCursor(xcb_window_t xid, const ui::Cursor& cursor);
    xcb_cursor_t makeCursor(const ui::CursorShape& shape);  // under the mutex

    // Tray icons (tray_icons.cpp).
    void trayChanged(ui::TrayAction action, const ui::TrayIconRecord& record);
    bool trayEvent(xcb_generic_event_t* event);
    void dockAll();
    void paintDock(const TrayDock& dock);
    // Cuts the icon's window to the pixels its picture covers (an ARGB32 image of the
    // window's size), so the tray shows through the rest; null gives it its whole rectangle.
    void shapeToIcon(xcb_window_t xid, struct _cairo_surface* icon);

    // Balloon tips of tray icons (balloon.cpp).
    void showBalloon(const ui::TrayIconRecord& record);
    void closeBalloon(ui::WindowHandle window, unsigned id);
    bool balloonEvent(xcb_generic_event_t* event);
    void runBalloonTimer();
    void stopBalloons();  // before the connection closes

    // Other programs' windows (foreign_windows.cpp).
    void watchForeignWindows();
    void foreignAppeared(xcb_window_t xid);
    void foreignGone(xcb_window_t xid);
    void foreignRetitled(xcb_window_t xid);
    bool isOurs(xcb_window_t xid) const;
    static bool isProxy(const ui::Window& window);

    // Popup menus (popup_menu.cpp).
    unsigned chooseMenuItem(const ui::MenuRequest& request);
    bool menuEvent(xcb_generic_event_t* event);
};

}  // namespace platform::x11display
