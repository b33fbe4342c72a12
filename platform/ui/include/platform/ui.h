// The headless window model.
//
// Windows form a tree and keep everything a screen would show: class, id, text, style bits,
// enabled and visible state, position and size, font, icon, user data. Messages carry the
// desktop system's numbers, so posted messages between processes and the numbers programs
// define keep their meaning. Each window object routes its messages through its own table of
// handlers (bound per message, per command id and notification code, and per notification
// reflected from the parent), then through its class's default behaviour.
//
// One message queue per thread holds posted messages, paints and timers; timers run on
// platform::clock, so a test on a ManualSource moves through virtual time. Every user action
// (mouse, keys, activation, window-menu choices) enters through ui::inject, which turns it
// into the messages a desktop would deliver.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/draw.h"

namespace platform::ui {

using draw::Bitmap;
using draw::Color;
using draw::DeviceContext;
using draw::Font;
using draw::Point;
using draw::Rect;
using draw::rgb;
using draw::Size;

using MessageId = std::uint32_t;
using WParam = std::uintptr_t;
using LParam = std::intptr_t;
using LResult = std::intptr_t;
using Duration = std::chrono::milliseconds;

// A window's address: the process id in the high half, a serial number in the low half.
struct WindowHandle {
    std::uint64_t value = 0;

    static WindowHandle make(std::uint32_t process, std::uint32_t serial) {
        return {static_cast<std::uint64_t>(process) << 32 | serial};
    }
    std::uint32_t process() const { return static_cast<std::uint32_t>(value >> 32); }
    std::uint32_t serial() const { return static_cast<std::uint32_t>(value); }
    bool isLocal() const;
    explicit operator bool() const { return value != 0; }
    LParam asParam() const { return static_cast<LParam>(value); }
    static WindowHandle fromParam(LParam p) { return {static_cast<std::uint64_t>(p)}; }
    friend bool operator==(const WindowHandle&, const WindowHandle&) = default;
};

// Message numbers.
namespace msg {
constexpr MessageId Null = 0x0000;
constexpr MessageId Create = 0x0001;
constexpr MessageId Destroy = 0x0002;
constexpr MessageId Move = 0x0003;
constexpr MessageId Resize = 0x0005;
constexpr MessageId Activate = 0x0006;  // wParam: 0 inactive, 1 active
constexpr MessageId SetFocus = 0x0007;
constexpr MessageId KillFocus = 0x0008;
constexpr MessageId Enable = 0x000A;
constexpr MessageId SetText = 0x000C;  // lParam: const std::string*
constexpr MessageId Paint = 0x000F;    // wParam: DeviceContext*
constexpr MessageId Close = 0x0010;
constexpr MessageId Quit = 0x0012;
constexpr MessageId EraseBackground = 0x0014;  // wParam: DeviceContext*; non-zero: erased
constexpr MessageId ShowWindow = 0x0018;       // wParam: shown
constexpr MessageId SetCursor = 0x0020;        // lParam low word: hit-test code
constexpr MessageId DrawItem = 0x002B;         // lParam: DrawItemInfo*
constexpr MessageId SetFont = 0x0030;
constexpr MessageId QueryDragIcon = 0x0037;
constexpr MessageId Notify = 0x004E;  // lParam: NotifyHeader*
constexpr MessageId Help = 0x0053;
constexpr MessageId ContextMenu = 0x007B;  // wParam: window handle, lParam: screen point
constexpr MessageId SetIcon = 0x0080;
constexpr MessageId HitTest = 0x0084;  // lParam: screen point; returns a hit:: code
constexpr MessageId GetDialogCode = 0x0087;
constexpr MessageId KeyDown = 0x0100;
constexpr MessageId KeyUp = 0x0101;
constexpr MessageId Char = 0x0102;
constexpr MessageId SysKeyDown = 0x0104;
constexpr MessageId SysKeyUp = 0x0105;
constexpr MessageId InitDialog = 0x0110;
constexpr MessageId Command = 0x0111;  // wParam: id | code << 16, lParam: control handle
constexpr MessageId SysCommand = 0x0112;
constexpr MessageId Timer = 0x0113;         // wParam: timer id
constexpr MessageId ControlColor = 0x0138;  // lParam: ControlColorRequest*
constexpr MessageId MouseMove = 0x0200;     // lParam: client point
constexpr MessageId LeftButtonDown = 0x0201;
constexpr MessageId LeftButtonUp = 0x0202;
constexpr MessageId LeftButtonDoubleClick = 0x0203;
constexpr MessageId RightButtonDown = 0x0204;
constexpr MessageId RightButtonUp = 0x0205;
constexpr MessageId RightButtonDoubleClick = 0x0206;
constexpr MessageId CaptureChanged = 0x0215;
constexpr MessageId DropFiles = 0x0233;  // lParam: const std::vector<std::string>*
constexpr MessageId MouseHover = 0x02A1;
constexpr MessageId MouseLeave = 0x02A3;
constexpr MessageId User = 0x0400;
constexpr MessageId App = 0x8000;
constexpr MessageId FirstRegistered = 0xC000;
}  // namespace msg

// Results of msg::HitTest.
namespace hit {
constexpr LResult Transparent = -1;
constexpr LResult Nowhere = 0;
constexpr LResult Client = 1;
constexpr LResult Caption = 2;
}  // namespace hit

// Key codes.
namespace key {
constexpr unsigned Back = 0x08;
constexpr unsigned Tab = 0x09;
constexpr unsigned Return = 0x0D;
constexpr unsigned Shift = 0x10;
constexpr unsigned Control = 0x11;
constexpr unsigned Alt = 0x12;
constexpr unsigned Escape = 0x1B;
constexpr unsigned Space = 0x20;
constexpr unsigned End = 0x23;
constexpr unsigned Home = 0x24;
constexpr unsigned Left = 0x25;
constexpr unsigned Up = 0x26;
constexpr unsigned Right = 0x27;
constexpr unsigned Down = 0x28;
constexpr unsigned Delete = 0x2E;
constexpr unsigned Apps = 0x5D;
constexpr unsigned F1 = 0x70;
constexpr unsigned F4 = 0x73;
}  // namespace key

// Answers of msg::GetDialogCode: which keys a control keeps from the dialog's navigation.
namespace dlgcode {
constexpr LResult WantArrows = 0x1;
constexpr LResult WantTab = 0x2;
constexpr LResult WantAllKeys = 0x4;
constexpr LResult WantChars = 0x80;
constexpr LResult Button = 0x2000;
}  // namespace dlgcode

// Window style bits.
namespace style {
constexpr std::uint32_t Popup = 0x80000000;
constexpr std::uint32_t Child = 0x40000000;
constexpr std::uint32_t Minimize = 0x20000000;
constexpr std::uint32_t Visible = 0x10000000;
constexpr std::uint32_t Disabled = 0x08000000;
constexpr std::uint32_t Caption = 0x00C00000;
constexpr std::uint32_t Border = 0x00800000;
constexpr std::uint32_t DialogFrame = 0x00400000;
constexpr std::uint32_t SysMenu = 0x00080000;
constexpr std::uint32_t Group = 0x00020000;
constexpr std::uint32_t MinimizeBox = 0x00020000;
constexpr std::uint32_t TabStop = 0x00010000;
constexpr std::uint32_t MaximizeBox = 0x00010000;
constexpr std::uint32_t ModalFrame = 0x00000080;  // dialogs
}  // namespace style

namespace exstyle {
constexpr std::uint32_t ModalFrame = 0x00000001;
constexpr std::uint32_t TopMost = 0x00000008;
constexpr std::uint32_t AcceptFiles = 0x00000010;
constexpr std::uint32_t ToolWindow = 0x00000080;
constexpr std::uint32_t ClientEdge = 0x00000200;
constexpr std::uint32_t ContextHelp = 0x00000400;
constexpr std::uint32_t StaticEdge = 0x00020000;
}  // namespace exstyle

// Standard command ids (buttons of dialogs, message boxes and property sheets).
namespace id {
constexpr unsigned Ok = 1;
constexpr unsigned Cancel = 2;
constexpr unsigned Abort = 3;
constexpr unsigned Retry = 4;
constexpr unsigned Ignore = 5;
constexpr unsigned Yes = 6;
constexpr unsigned No = 7;
constexpr unsigned Help = 9;
constexpr unsigned Apply = 12321;
constexpr unsigned Back = 12323;
constexpr unsigned Next = 12324;
constexpr unsigned Finish = 12325;
}  // namespace id

// Window-menu commands (msg::SysCommand wParam; the low four bits are free).
namespace syscmd {
constexpr unsigned Size = 0xF000;
constexpr unsigned Move = 0xF010;
constexpr unsigned Minimize = 0xF020;
constexpr unsigned Maximize = 0xF030;
constexpr unsigned Close = 0xF060;
// The keyboard opens a menu; lParam ' ' (Alt+Space) opens the window menu.
constexpr unsigned KeyMenu = 0xF100;
constexpr unsigned Restore = 0xF120;
}  // namespace syscmd

enum class Show { Hide, Normal, Minimized, Maximized, NoActivate, Restore };

constexpr unsigned lowWord(std::uintmax_t v) {
    return static_cast<unsigned>(v & 0xFFFF);
}
constexpr unsigned highWord(std::uintmax_t v) {
    return static_cast<unsigned>((v >> 16) & 0xFFFF);
}
constexpr WParam commandParam(unsigned id, unsigned code) {
    return static_cast<WParam>((id & 0xFFFF) | ((code & 0xFFFF) << 16));
}
// Points travel in lParam as two signed 16-bit halves.
constexpr LParam pointParam(Point p) {
    return static_cast<LParam>((static_cast<std::uint32_t>(p.x) & 0xFFFF) |
                               ((static_cast<std::uint32_t>(p.y) & 0xFFFF) << 16));
}
constexpr Point pointFromParam(LParam p) {
    return {static_cast<std::int16_t>(p & 0xFFFF), static_cast<std::int16_t>((p >> 16) & 0xFFFF)};
}

// First part of every msg::Notify payload.
struct NotifyHeader {
    WindowHandle from{};
    unsigned id = 0;
    int code = 0;
};

// msg::ControlColor: a control asks how to colour itself. A handler sets the colours on the
// device context and chooses a brush; `handled` stops the question.
struct ControlColorRequest {
    enum class Kind { Static, Button, Edit, ListBox, Dialog };
    DeviceContext* dc = nullptr;
    class Window* control = nullptr;
    Kind kind = Kind::Static;
    std::optional<Color> brush;  // background fill; none with `hollow`
    bool hollow = false;         // the null brush: nothing is filled
    bool handled = false;
};

// msg::DrawItem: an owner-drawn control asks to be drawn.
namespace itemstate {
constexpr unsigned Selected = 0x1;  // pushed
constexpr unsigned Grayed = 0x2;
constexpr unsigned Disabled = 0x4;
constexpr unsigned Checked = 0x8;
constexpr unsigned Focus = 0x10;
}  // namespace itemstate
struct DrawItemInfo {
    unsigned controlId = 0;
    int itemId = -1;
    unsigned itemState = 0;
    class Window* control = nullptr;
    DeviceContext* dc = nullptr;
    Rect rect{};
};

struct Message {
    WindowHandle window{};
    MessageId id = 0;
    WParam wParam = 0;
    LParam lParam = 0;
    LResult result = 0;
};

// Cursors and icons are shared pictures.
struct CursorShape {
    std::string name{};
    Bitmap image{};
    Point hotSpot{};
};
using Cursor = std::shared_ptr<const CursorShape>;
using Icon = std::shared_ptr<const Bitmap>;

enum class StandardCursor { Arrow, Hand, Wait, IBeam };
Cursor standardCursor(StandardCursor which);

class Menu;

// Window procedures of registered window classes.
using WindowProcedure = std::function<LResult(WindowHandle, MessageId, WParam, LParam)>;
using TimerProcedure = std::function<void(WindowHandle, unsigned timerId)>;

struct WindowClass {
    std::string name{};
    WindowProcedure procedure;  // empty: the default behaviour only
    Cursor cursor{};
    Icon icon{};
    std::optional<Color> background{};
    // Whether a second press within the double-click time arrives as a double click (else as
    // another press).
    bool doubleClicks = false;
};

class Window;

// What to create: a window of a class, with text, styles, rectangle (in the parent's client
// coordinates, or the screen's for top-level windows), parent and control id.
struct CreateParams {
    std::string className{};
    std::string text{};
    std::uint32_t style = 0;
    std::uint32_t exStyle = 0;
    Rect rect{};
    Window* parent = nullptr;
    Window* owner = nullptr;  // top-level windows only
    unsigned id = 0;
};

// A window. Program classes derive from it (or from a control or dialog class) and bind
// handlers in their constructors; the object is the window while it exists. Windows that the
// model creates itself (controls from templates, windows of registered classes) belong to the
// model and are deleted when destroyed.
class Window {
  public:
    Window();
    virtual ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // Creates the window. The class name is recorded as given; `className` of a registered
    // class gives the window that class's procedure, cursor and background.
    bool create(const CreateParams& params);
    // Destroys the window and its children (msg::Destroy first), its timers and its place in
    // the handle table. Returns false when it did not exist.
    bool destroy();
    bool exists() const { return static_cast<bool>(handle_); }
    WindowHandle handle() const { return handle_; }

    // Tree.
    Window* parent() const { return parent_; }
    Window* owner() const { return owner_; }
    const std::vector<Window*>& children() const { return children_; }
    Window* item(unsigned controlId) const;  // direct child with that id
    Window* topLevel();
    bool isChildOf(const Window* ancestor) const;

    // State.
    const std::string& className() const { return className_; }
    unsigned id() const { return id_; }
    void setId(unsigned newId) { id_ = newId; }
    const std::string& text() const { return text_; }
    void setText(std::string_view text);
    std::uint32_t style() const { return style_; }
    std::uint32_t exStyle() const { return exStyle_; }
    void modifyStyle(std::uint32_t remove, std::uint32_t add);
    void modifyExStyle(std::uint32_t remove, std::uint32_t add);
    bool isEnabled() const { return enabled_; }
    // Returns whether the window was enabled before.
    bool enable(bool on = true);
    bool isShown() const { return shown_; }  // own flag
    bool isVisible() const;                  // shown with all its ancestors
    bool isMinimized() const { return minimized_; }
    void show(Show how);
    std::intptr_t userData() const { return userData_; }
    void setUserData(std::intptr_t v) { userData_ = v; }
    const Font& font() const { return font_; }
    void setFont(const Font& font, bool redraw = true);
    const Icon& icon(bool big) const { return big ? bigIcon_ : smallIcon_; }
    void setIcon(Icon icon, bool big);
    Cursor classCursor() const;
    bool wantsDoubleClicks() const;
    std::optional<Color> classBackground() const;

    // Geometry: the window rectangle in its parent's client coordinates (screen for top-level
    // windows), the client rectangle from (0, 0), and conversions.
    Rect rect() const { return rect_; }
    Rect screenRect() const;
    Rect clientRect() const;
    void setRect(const Rect& r);
    void moveTo(Point topLeft) {
        setRect(Rect::fromSize(topLeft.x, topLeft.y, rect_.width(), rect_.height()));
    }
    void resize(Size size) {
        setRect(Rect::fromSize(rect_.left, rect_.top, size.width, size.height));
    }
    Point clientToScreen(Point p) const;
    Point screenToClient(Point p) const;
    // Border and caption thickness from the style bits.
    Rect nonClientInsets() const;
    bool isTopMost() const { return (exStyle_ & exstyle::TopMost) != 0; }
    void setTopMost(bool on);

    // Painting. invalidate() asks for a paint of the client area at the next pass of the
    // queue, invalidate(rect) for a paint of that rectangle (client coordinates) only; update()
    // paints now when asked, clipped to the bounding rectangle of what was invalidated. The
    // surface is the client area's raster; lastPaint() the records of the latest paint.
    void invalidate(bool erase = true);
    void invalidate(const Rect& area, bool erase);
    bool paintPending() const { return paintPending_; }
    // What the next paint covers: the bounding rectangle of the invalidated areas; empty when
    // no paint is pending.
    Rect updateRect() const;
    void update();
    void redraw() {
        invalidate(true);
        update();
    }
    const Bitmap& surface() const { return surface_; }
    const std::vector<draw::DrawRecord>& lastPaint() const { return lastPaint_; }

    // Messages: send runs the handler now (on the window's thread), post queues it.
    LResult send(MessageId id, WParam w = 0, LParam l = 0);
    bool post(MessageId id, WParam w = 0, LParam l = 0);
    // Sends msg::Command to the parent as a control notification.
    void notifyParent(unsigned code);
    // Sends msg::Notify to the parent; the header's fields are filled in.
    LResult notifyParent(NotifyHeader& header, int code);

    // Timers: a window timer fires msg::Timer (or the procedure) every `period`.
    bool setTimer(unsigned timerId, Duration period, TimerProcedure procedure = {});
    bool killTimer(unsigned timerId);

    // Keyboard focus, mouse capture, mouse-leave and hover notifications.
    void setFocus();
    bool hasFocus() const;
    void setCapture();
    void releaseCapture();
    bool hasCapture() const;
    void trackMouse(bool leave, bool hover, Duration hoverTime = Duration(400));
    // Makes this top-level window the active one (msg::Activate to both).
    void activate();
    bool isActive() const;
    void bringToTop() { activate(); }

    // The window menu of a top-level window (created with the default items on first use).
    Menu& systemMenu();
    void resetSystemMenu();
    // The menu bar of a top-level window: a menu of popups whose items send msg::Command to
    // the window when the user picks them. Null when the window has none.
    Menu* menuBar() const { return menuBar_.get(); }
    void setMenuBar(const Menu& menu);

    // The handlers of the window, run before the class's default behaviour; the newest
    // binding of a message wins, so a derived class overrides its base.
    using MessageHandler = std::function<LResult(WParam, LParam)>;
    void on(MessageId id, MessageHandler handler);
    template <class T>
    void on(MessageId id, LResult (T::*fn)(WParam, LParam)) {
        T* self = static_cast<T*>(this);
        on(id, [self, fn](WParam w, LParam l) { return (self->*fn)(w, l); });
    }
    // msg::Command with notification code 0 (menus, accelerators, button clicks).
    void onCommand(unsigned commandId, std::function<void()> handler);
    template <class T>
    void onCommand(unsigned commandId, void (T::*fn)()) {
        T* self = static_cast<T*>(this);
        onCommand(commandId, [self, fn] { (self->*fn)(); });
    }
    void onCommandRange(unsigned first, unsigned last, std::function<void(unsigned)> handler);
    // msg::Command with the given control notification code.
    void onControl(unsigned code, unsigned controlId, std::function<void()> handler);
    // msg::Notify from a control.
    using NotifyHandler = std::function<void(NotifyHeader&, LResult&)>;
    void onNotify(int code, unsigned controlId, NotifyHandler handler);
    // Notifications this control sent to its parent, handled by the control itself before
    // the parent sees them. The handler returns true when the parent must not see it.
    void onReflectedCommand(unsigned code, std::function<bool()> handler);
    void onReflectedNotify(int code, std::function<bool(NotifyHeader&, LResult&)> handler);
    void onReflected(MessageId id, std::function<bool(WParam, LParam, LResult&)> handler);

    // Runs the whole routing for one message (handlers, then default behaviour).
    LResult dispatch(Message& m);
    // Called by message loops for messages taken from the queue before they are dispatched,
    // from the target window up to the top; true when the message was consumed.
    virtual bool preTranslateMessage(Message& m);

  protected:
    // The class's default behaviour for a message no handler took.
    virtual LResult defaultProc(Message& m);
    // The default behaviour of the message being handled now, for handlers that extend it.
    LResult callDefault();
    // Painting of the default msg::Paint handling, after the background was erased.
    virtual void paint(DeviceContext& dc);
    // Fills the background with the class background or the colour the parent gives.
    virtual void eraseBackground(DeviceContext& dc);
    // Command routing: reflected to the control first, then the bound handlers; false when
    // nothing took it.
    virtual bool onCommandMessage(WParam w, LParam l);
    virtual bool onNotifyMessage(WParam w, LParam l, LResult& result);
    // The window exists and the object is bound to it (before any other message).
    virtual void onAttach() {}
    // The window was destroyed (after msg::Destroy and the children).
    virtual void onDetach() {}
    // Asks the parent's colour handler (ControlColor), reflected to this control first.
    ControlColorRequest askColors(DeviceContext& dc, ControlColorRequest::Kind kind);

    // Used by model-created windows: they are deleted once destroyed.
    void setOwnedByModel(bool on) { ownedByModel_ = on; }

  private:
    friend struct WindowSystem;
    friend class MessageQueue;
    struct Route;
    // Puts the window in its queue's list of paints once; a paint pending while the window
    // could not be seen is queued again when it shows (queueHiddenPaints on its descendants).
    void queuePaint();
    void queueHiddenPaints();
    bool routeHandlers(Message& m);
    bool reflect(MessageId id, WParam w, LParam l, LResult& result);
    LResult classProc(Message& m);

    WindowHandle handle_{};
    Window* parent_ = nullptr;
    Window* owner_ = nullptr;
    std::vector<Window*> children_{};
    std::string className_{};
    unsigned id_ = 0;
    std::string text_{};
    std::uint32_t style_ = 0;
    std::uint32_t exStyle_ = 0;
    bool enabled_ = true;
    bool shown_ = false;
    bool minimized_ = false;
    std::intptr_t userData_ = 0;
    Font font_{};
    Icon bigIcon_{};
    Icon smallIcon_{};
    Rect rect_{};
    bool paintPending_ = false;
    bool paintQueued_ = false;  // in its queue's list of paints (taken off while hidden)
    bool erasePending_ = false;
    bool wholeInvalid_ = false;  // the pending paint covers the whole client area
    Rect invalidArea_{};         // else this part of it
    Bitmap surface_{};
    std::vector<draw::DrawRecord> lastPaint_{};
    std::unique_ptr<Menu> systemMenu_{};
    std::unique_ptr<Menu> menuBar_{};
    std::vector<std::shared_ptr<Route>> routes_{};
    const WindowClass* windowClass_ = nullptr;
    Message* current_ = nullptr;
    bool destroying_ = false;
    bool ownedByModel_ = false;
    std::uint32_t threadTag_ = 0;
};

// ---- the handle table and windows by handle ----

// The window with that handle in this process, or null.
Window* fromHandle(WindowHandle h);
bool isWindow(WindowHandle h);
// Top-level windows of this process, in creation order.
std::vector<Window*> topLevelWindows();
// A top-level window of this process with exactly that title (and class, when given).
Window* findWindow(std::string_view title, std::string_view className = {});

// Sends or posts by handle. Posting works from any thread; a post to a window of another
// process goes over the bus. Sending to a window of another thread waits until that thread's
// queue has run the handler.
LResult send(WindowHandle h, MessageId id, WParam w = 0, LParam l = 0);
bool post(WindowHandle h, MessageId id, WParam w = 0, LParam l = 0);

// Top-level windows of this process as any thread may read them: handle, title, class.
struct WindowSummary {
    WindowHandle handle;
    std::string title;
    std::string className;
};
std::vector<WindowSummary> topLevelSummaries();
// Where posts to windows of other processes go (the bus installs it).
using RemotePoster = std::function<bool(WindowHandle, MessageId, WParam, LParam)>;
void setRemotePoster(RemotePoster poster);

// ---- window classes ----

// Registers a class; false when the name is taken (the first registration stays).
bool registerWindowClass(WindowClass windowClass);
bool isWindowClassRegistered(std::string_view name);
// Creates a model-owned window of a registered or built-in class.
Window* createWindow(const CreateParams& params);
// Built-in control classes register their factories here.
using WindowFactory = std::function<std::unique_ptr<Window>()>;
void registerWindowFactory(std::string name, WindowFactory factory);

// ---- registered messages ----

// A message number for a name, the same in every process and every run (0xC000-0xFFFF).
MessageId registerMessage(std::string_view name);

// ---- the desktop ----

enum class MouseButton { Left, Right };

Size screenSize();
void setScreenSize(Size size);
Duration doubleClickTime();
void setDoubleClickTime(Duration d);
Window* activeWindow();
Window* focusWindow();
// Gives the keyboard focus to no window (the one that had it gets KillFocus).
void clearFocus();
Window* captureWindow();
Cursor currentCursor();
void setCursor(Cursor cursor);
// Whether the user holds the mouse button down now.
bool isMouseButtonDown(MouseButton button);

// ---- the message queue of the calling thread ----

// Runs everything that is due now: sent and posted messages, paints and due timers. Returns
// false when a quit message was met (it stays queued for the enclosing loop).
bool pumpMessages();
// Runs the queue until `done` returns true or a quit message arrives; when idle it calls the
// idle handler, then waits for the next timer or message. Returns false on quit.
bool runUntil(const std::function<bool()>& done);
// Runs the queue for a prescribed duration; on a ManualSource the virtual clock is moved from
// timer to timer.
void runFor(Duration d);
// Posts msg::Quit to the calling thread's queue.
void postQuit(int exitCode);
// An idle handler is called whenever a loop of this thread has nothing to do, before it
// waits. It returns true when it did something (the loop then looks again).
void setIdleHandler(std::function<bool()> handler);
class ScopedIdleHandler {
  public:
    explicit ScopedIdleHandler(std::function<bool()> handler);
    ~ScopedIdleHandler();
    ScopedIdleHandler(const ScopedIdleHandler&) = delete;
    ScopedIdleHandler& operator=(const ScopedIdleHandler&) = delete;

  private:
    std::function<bool()> previous_{};
};
// Runs `fn` on the thread that owns the window and waits for it; false when the window is
// gone.
bool invokeOn(WindowHandle h, const std::function<void(Window&)>& fn);
// Destroys every window of the calling thread (end of a program or a test).
void destroyAllWindows();
// Drops every posted message (a quit message too) and every timer of the calling thread.
void clearMessageQueue();

// ---- user input: the one entry point ----

struct InputEvent {
    enum class Kind {
        MouseMove,
        ButtonDown,
        ButtonUp,
        KeyDown,
        KeyUp,
        Character,
        Activate,          // the user brings `window` to the front
        ActivateOtherApp,  // the user switches to another program
        SystemCommand,     // a window-menu choice (`key` holds the command)
        DropFiles,         // files dropped on `window`
        ChooseItem,        // the user picks item `key` of a list-like control
        MenuCommand,       // the user picks command `key` from the menu bar of `window`
        // The user presses or releases `button` on the notification-area icon `key` of
        // `window` (ui_tray.h).
        TrayButtonDown,
        TrayButtonUp,
        // The pointer leaves the notification area: the next press on an icon is a first one.
        TrayPointerLeave,
    };
    Kind kind = Kind::MouseMove;
    WindowHandle window;  // the window under the pointer, or the target
    Point point;          // in the window's client coordinates
    MouseButton button = MouseButton::Left;
    unsigned key = 0;
    bool alt = false;
    char character = 0;
    std::vector<std::string> files{};
};

// Turns one user action into the messages a desktop delivers (posted to the queue, except
// where a desktop sends them). Mouse input goes to the capturing window when there is one;
// a window that answers hit::Transparent passes it to its parent; a press on hit::Caption
// starts dragging the top-level window; a second press within the double-click time becomes
// a double click; keys go to the focus window (Alt with a key gives msg::SysKeyDown). A press
// or release on a tray icon posts the icon's callback message to its window (wParam the icon
// id, lParam the mouse message); a second press on the same icon within the double-click time
// arrives as a double click, as the desktop's notification area delivers it.
void inject(const InputEvent& event);

}  // namespace platform::ui
