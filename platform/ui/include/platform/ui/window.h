// A window of the model.
//
// Windows form a tree and keep everything a screen would show: class, id, text, style bits,
// enabled and visible state, position and size, font, icon, user data. Each window object routes
// its messages through its own table of handlers (bound per message, per command id and
// notification code, and per notification reflected from the parent), then through its class's
// default behaviour.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/cursor.h"
#include "platform/ui/message.h"

namespace platform::ui {

class Menu;
class Window;
struct WindowClass;

// Window style bits.
namespace style {
constexpr std::uint32_t kPopup = 0x80000000;
constexpr std::uint32_t kChild = 0x40000000;
constexpr std::uint32_t kMinimize = 0x20000000;
constexpr std::uint32_t kVisible = 0x10000000;
constexpr std::uint32_t kDisabled = 0x08000000;
constexpr std::uint32_t kCaption = 0x00C00000;
constexpr std::uint32_t kBorder = 0x00800000;
constexpr std::uint32_t kDialogFrame = 0x00400000;
constexpr std::uint32_t kSysMenu = 0x00080000;
constexpr std::uint32_t kThickFrame = 0x00040000;  // a frame the user sizes the window by
constexpr std::uint32_t kGroup = 0x00020000;
constexpr std::uint32_t kMinimizeBox = 0x00020000;
constexpr std::uint32_t kTabStop = 0x00010000;
constexpr std::uint32_t kMaximizeBox = 0x00010000;
constexpr std::uint32_t kModalFrame = 0x00000080;  // dialogs
}  // namespace style

namespace exstyle {
constexpr std::uint32_t kModalFrame = 0x00000001;
constexpr std::uint32_t kTopMost = 0x00000008;
constexpr std::uint32_t kAcceptFiles = 0x00000010;
constexpr std::uint32_t kToolWindow = 0x00000080;
constexpr std::uint32_t kClientEdge = 0x00000200;
constexpr std::uint32_t kContextHelp = 0x00000400;
constexpr std::uint32_t kStaticEdge = 0x00020000;
}  // namespace exstyle

enum class Show { Hide, Normal, Minimized, Maximized, NoActivate, Restore };

// msg::ControlColor: a control asks how to colour itself. A handler sets the colours on the
// device context and chooses a brush; `handled` stops the question.
struct ControlColorRequest {
    enum class Kind { Static, Button, Edit, ListBox, Dialog };
    DeviceContext* dc = nullptr;
    Window* control = nullptr;
    Kind kind = Kind::Static;
    std::optional<Color> brush;  // background fill; none with `hollow`
    bool hollow = false;         // the null brush: nothing is filled
    bool handled = false;
};

// msg::DrawItem: an owner-drawn control asks to be drawn.
namespace itemstate {
constexpr unsigned kSelected = 0x1;  // pushed
constexpr unsigned kGrayed = 0x2;
constexpr unsigned kDisabled = 0x4;
constexpr unsigned kChecked = 0x8;
constexpr unsigned kFocus = 0x10;
}  // namespace itemstate
struct DrawItemInfo {
    unsigned controlId = 0;
    int itemId = -1;
    unsigned itemState = 0;
    Window* control = nullptr;
    DeviceContext* dc = nullptr;
    Rect rect{};
};

using TimerProcedure = std::function<void(WindowHandle, unsigned timerId)>;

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
    bool isTopMost() const { return (exStyle_ & exstyle::kTopMost) != 0; }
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
    // Draws on the window now, outside a paint, over what it shows (the device context of its
    // client area a program takes between paints): the raster keeps what was painted and
    // takes the new drawing on top, the records are the last paint's followed by this
    // drawing's, until the next paint or drawing. Nothing while the window cannot be seen.
    void drawOver(const std::function<void(DeviceContext&)>& drawing);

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
    std::size_t paintRecords_ = 0;  // how many of lastPaint_ the paint itself made
    std::unique_ptr<Menu> systemMenu_{};
    std::unique_ptr<Menu> menuBar_{};
    std::vector<std::shared_ptr<Route>> routes_{};
    const WindowClass* windowClass_ = nullptr;
    Message* current_ = nullptr;
    bool destroying_ = false;
    bool ownedByModel_ = false;
    std::uint32_t threadTag_ = 0;
};

}  // namespace platform::ui
