// Window: state, tree, routing of messages through handlers and default behaviour.
#include <algorithm>
#include <utility>

#include "internal.h"
#include "platform/ui/desktop.h"
#include "platform/ui/display.h"
#include "platform/ui/host.h"
#include "platform/ui/keyboard.h"
#include "platform/ui/menu.h"
#include "platform/ui/window.h"
#include "platform/ui/window_class.h"
#include "platform/ui/window_table.h"

namespace platform::ui {

namespace {
// The system asks whether the session may end (platform/session.h).
constexpr MessageId kQueryEndSession = 0x0011;
}  // namespace

struct Window::Route {
    enum class Kind { Message, Command, Control, Notify, ReflectCommand, ReflectNotify, Reflect };
    Kind kind = Kind::Message;
    MessageId message = 0;
    int code = 0;
    unsigned first = 0;
    unsigned last = 0;
    std::function<bool(WParam, LParam, LResult&)> handler;
};

Window::Window() = default;

Window::~Window() {
    // The handlers capture the derived object, which is gone by now.
    routes_.clear();
    destroy();
}

bool Window::create(const CreateParams& params) {
    if (exists()) {
        return false;
    }
    registerBuiltInControls();
    className_ = params.className;
    windowClass_ = findWindowClass(params.className);
    text_ = params.text;
    style_ = params.style;
    exStyle_ = params.exStyle;
    rect_ = params.rect;
    id_ = params.id;
    parent_ = params.parent;
    owner_ = params.parent == nullptr ? params.owner : nullptr;
    enabled_ = (style_ & style::kDisabled) == 0;
    shown_ = (style_ & style::kVisible) != 0;
    minimized_ = (style_ & style::kMinimize) != 0;
    if (parent_ != nullptr) {
        font_ = parent_->font_;
    }
    handle_ = WindowSystem::get().allocate(this, parent_ == nullptr, text_, className_);
    if (parent_ != nullptr) {
        parent_->children_.push_back(this);
    }
    if (send(msg::kCreate) == -1) {
        destroy();
        return false;
    }
    onAttach();
    invalidate(true);
    if (parent_ == nullptr) {
        notifyDisplay(*this, DisplayChange::Created);
    }
    return exists();
}

bool Window::destroy() {
    if (!exists() || destroying_) {
        return false;
    }
    destroying_ = true;
    if (parent_ == nullptr) {
        host().windowClosing(*this);
        if (Display* d = display()) {
            d->windowDestroyed(*this);
        }
    } else {
        notifyDisplay(*parent_, DisplayChange::Painted);
    }
    send(msg::kDestroy);
    auto kids = children_;
    for (Window* child : kids) {
        child->destroy();
    }
    auto& sys = WindowSystem::get();
    if (MessageQueue* q = MessageQueue::currentIfAny()) {
        q->killTimersOf(handle_);
    }
    if (sys.focus == handle_) {
        sys.focus = {};
    }
    if (sys.capture == handle_) {
        sys.capture = {};
    }
    if (sys.active == handle_) {
        sys.active = {};
    }
    if (sys.tracking.window == handle_) {
        sys.tracking = {};
    }
    if (sys.drag.window == handle_) {
        sys.drag = {};
    }
    if (parent_ != nullptr) {
        std::erase(parent_->children_, this);
    }
    sys.release(handle_);
    handle_ = {};
    parent_ = nullptr;
    owner_ = nullptr;
    shown_ = false;
    paintPending_ = false;
    destroying_ = false;
    onDetach();
    if (ownedByModel_) {
        ownedByModel_ = false;
        MessageQueue::current().bury(this);
    }
    return true;
}

Window* Window::item(unsigned controlId) const {
    for (Window* child : children_) {
        if (child->id_ == controlId) {
            return child;
        }
    }
    return nullptr;
}

Window* Window::topLevel() {
    Window* w = this;
    while (w->parent_ != nullptr) {
        w = w->parent_;
    }
    return w;
}

bool Window::isChildOf(const Window* ancestor) const {
    for (const Window* w = parent_; w != nullptr; w = w->parent_) {
        if (w == ancestor) {
            return true;
        }
    }
    return false;
}

void Window::setText(std::string_view text) {
    std::string value(text);
    if (exists()) {
        send(msg::kSetText, 0, reinterpret_cast<LParam>(&value));
    } else {
        text_ = std::move(value);
    }
}

void Window::modifyStyle(std::uint32_t remove, std::uint32_t add) {
    style_ = (style_ & ~remove) | add;
    invalidate();
}

void Window::modifyExStyle(std::uint32_t remove, std::uint32_t add) {
    exStyle_ = (exStyle_ & ~remove) | add;
}

bool Window::enable(bool on) {
    bool before = enabled_;
    if (before != on) {
        enabled_ = on;
        if (on) {
            style_ &= ~style::kDisabled;
        } else {
            style_ |= style::kDisabled;
        }
        if (exists()) {
            send(msg::kEnable, on ? 1 : 0);
            invalidate();
        }
    }
    return before;
}

bool Window::isVisible() const {
    for (const Window* w = this; w != nullptr; w = w->parent_) {
        if (!w->shown_) {
            return false;
        }
    }
    return exists();
}

void Window::show(Show how) {
    bool wasShown = shown_;
    switch (how) {
        case Show::Hide:
            shown_ = false;
            break;
        case Show::Minimized:
            shown_ = true;
            minimized_ = true;
            break;
        case Show::Normal:
        case Show::Restore:
        case Show::Maximized:
        case Show::NoActivate:
            shown_ = true;
            minimized_ = false;
            break;
    }
    if (shown_) {
        style_ |= style::kVisible;
    } else {
        style_ &= ~style::kVisible;
    }
    if (!exists()) {
        return;
    }
    if (wasShown != shown_) {
        send(msg::kShowWindow, shown_ ? 1 : 0);
        notifyDisplay(*this, parent_ == nullptr ? DisplayChange::Shown : DisplayChange::Painted);
    }
    if (shown_) {
        invalidate(true);
        queueHiddenPaints();
        for (Window* child : children_) {
            if (child->shown_) {
                child->invalidate(true);
            }
        }
        if (parent_ == nullptr && how != Show::NoActivate && how != Show::Minimized) {
            activate();
        }
    } else if (parent_ == nullptr && isActive()) {
        WindowSystem::get().active = {};
    }
}

void Window::setFont(const Font& font, bool redraw) {
    font_ = font;
    if (exists()) {
        send(msg::kSetFont, 0, redraw ? 1 : 0);
        if (redraw) {
            invalidate();
        }
    }
}

void Window::setIcon(Icon icon, bool big) {
    (big ? bigIcon_ : smallIcon_) = std::move(icon);
    if (exists()) {
        send(msg::kSetIcon, big ? 1 : 0);
    }
}

Cursor Window::classCursor() const {
    return windowClass_ != nullptr ? windowClass_->cursor : nullptr;
}

bool Window::wantsDoubleClicks() const {
    return windowClass_ == nullptr || windowClass_->doubleClicks;
}

std::optional<Color> Window::classBackground() const {
    return windowClass_ != nullptr ? windowClass_->background : std::nullopt;
}

Rect Window::screenRect() const {
    if (parent_ == nullptr) {
        return rect_;
    }
    Point origin = parent_->clientToScreen({0, 0});
    return rect_.offset(origin.x, origin.y);
}

Rect Window::nonClientInsets() const {
    int border = 0;
    if (exStyle_ & exstyle::kClientEdge) {
        border += 2;
    }
    if (exStyle_ & exstyle::kStaticEdge) {
        border += 1;
    }
    if ((style_ & style::kBorder) || (style_ & style::kDialogFrame)) {
        border += (style_ & style::kDialogFrame) ? 3 : 1;
    }
    int caption = (style_ & style::kCaption) == style::kCaption ? 18 : 0;
    return {border, border + caption, border, border};
}

Rect Window::clientRect() const {
    Rect in = nonClientInsets();
    int w = std::max(0, rect_.width() - in.left - in.right);
    int h = std::max(0, rect_.height() - in.top - in.bottom);
    return {0, 0, w, h};
}

void Window::setRect(const Rect& r) {
    Rect old = rect_;
    rect_ = r;
    if (!exists()) {
        return;
    }
    if (old.left != r.left || old.top != r.top) {
        send(msg::kMove, 0, pointParam(r.topLeft()));
    }
    if (old.width() != r.width() || old.height() != r.height()) {
        Rect c = clientRect();
        send(msg::kResize, 0, pointParam({c.width(), c.height()}));
        invalidate(true);
    }
    notifyDisplay(*this, parent_ == nullptr ? DisplayChange::Moved : DisplayChange::Painted);
}

Point Window::clientToScreen(Point p) const {
    Rect in = nonClientInsets();
    Rect s = screenRect();
    return {p.x + s.left + in.left, p.y + s.top + in.top};
}

Point Window::screenToClient(Point p) const {
    Point origin = clientToScreen({0, 0});
    return {p.x - origin.x, p.y - origin.y};
}

void Window::setTopMost(bool on) {
    modifyExStyle(exstyle::kTopMost, on ? exstyle::kTopMost : 0);
}

// ---- painting ----

void Window::invalidate(bool erase) {
    if (!exists()) {
        return;
    }
    wholeInvalid_ = true;
    erasePending_ = erasePending_ || erase;
    paintPending_ = true;
    queuePaint();
}

void Window::invalidate(const Rect& area, bool erase) {
    if (!exists()) {
        return;
    }
    const Rect part = area.intersect(clientRect());
    if (part.empty()) {
        return;
    }
    if (!paintPending_) {
        wholeInvalid_ = false;
        invalidArea_ = part;
    } else if (!wholeInvalid_) {
        invalidArea_ = {std::min(invalidArea_.left, part.left), std::min(invalidArea_.top, part.top),
                        std::max(invalidArea_.right, part.right),
                        std::max(invalidArea_.bottom, part.bottom)};
    }
    erasePending_ = erasePending_ || erase;
    paintPending_ = true;
    queuePaint();
}

void Window::queuePaint() {
    if (!paintQueued_) {
        paintQueued_ = true;
        MessageQueue::current().schedulePaint(this);
    }
}

void Window::queueHiddenPaints() {
    for (Window* child : children_) {
        if (child->shown_) {
            if (child->paintPending_) {
                child->queuePaint();
            }
            child->queueHiddenPaints();
        }
    }
}

Rect Window::updateRect() const {
    if (!paintPending_) {
        return {};
    }
    return wholeInvalid_ ? clientRect() : invalidArea_.intersect(clientRect());
}

void Window::update() {
    if (!exists() || !paintPending_ || !isVisible()) {
        return;
    }
    Rect c = clientRect();
    Rect area = updateRect();
    paintPending_ = false;
    wholeInvalid_ = false;
    invalidArea_ = {};
    if (surface_.width() != c.width() || surface_.height() != c.height()) {
        surface_ = Bitmap(c.width(), c.height(), rgb(255, 255, 255));
        area = c;  // a new raster is painted whole
    }
    DeviceContext dc(surface_);
    dc.selectFont(font_);
    if (area != c) {
        dc.setClip(area);
    }
    if (erasePending_) {
        erasePending_ = false;
        send(msg::kEraseBackground, reinterpret_cast<WParam>(&dc));
    }
    send(msg::kPaint, reinterpret_cast<WParam>(&dc));
    lastPaint_ = dc.records();
    paintRecords_ = lastPaint_.size();
    notifyDisplay(*this, DisplayChange::Painted);
}

void Window::drawOver(const std::function<void(DeviceContext&)>& drawing) {
    const Rect c = clientRect();
    if (!exists() || !isVisible() || surface_.width() != c.width() ||
        surface_.height() != c.height()) {
        return;  // nothing painted to draw over: the next paint draws the window whole
    }
    DeviceContext dc(surface_);
    dc.selectFont(font_);
    drawing(dc);
    lastPaint_.resize(paintRecords_);
    lastPaint_.insert(lastPaint_.end(), dc.records().begin(), dc.records().end());
    notifyDisplay(*this, DisplayChange::Painted);
}

void Window::paint(DeviceContext&) {}

void Window::eraseBackground(DeviceContext& dc) {
    if (auto bg = classBackground()) {
        dc.fill(clientRect(), *bg);
    }
}

ControlColorRequest Window::askColors(DeviceContext& dc, ControlColorRequest::Kind kind) {
    ControlColorRequest request;
    request.dc = &dc;
    request.control = this;
    request.kind = kind;
    if (parent_ != nullptr) {
        parent_->send(msg::kControlColor, 0, reinterpret_cast<LParam>(&request));
    } else {
        LResult ignored = 0;
        reflect(msg::kControlColor, 0, reinterpret_cast<LParam>(&request), ignored);
    }
    return request;
}

// ---- messages ----

LResult Window::send(MessageId id, WParam w, LParam l) {
    if (!exists()) {
        return 0;
    }
    return ui::send(handle_, id, w, l);
}

bool Window::post(MessageId id, WParam w, LParam l) {
    if (!exists()) {
        return false;
    }
    return ui::post(handle_, id, w, l);
}

void Window::notifyParent(unsigned code) {
    if (parent_ != nullptr && exists()) {
        parent_->send(msg::kCommand, commandParam(id_, code), handle_.asParam());
    }
}

LResult Window::notifyParent(NotifyHeader& header, int code) {
    header.from = handle_;
    header.id = id_;
    header.code = code;
    if (parent_ == nullptr || !exists()) {
        LResult r = 0;
        reflect(msg::kNotify, id_, reinterpret_cast<LParam>(&header), r);
        return r;
    }
    return parent_->send(msg::kNotify, id_, reinterpret_cast<LParam>(&header));
}

bool Window::setTimer(unsigned timerId, Duration period, TimerProcedure procedure) {
    if (!exists()) {
        return false;
    }
    MessageQueue::current().setTimer(handle_, timerId, period, std::move(procedure));
    return true;
}

bool Window::killTimer(unsigned timerId) {
    if (!exists()) {
        return false;
    }
    return MessageQueue::current().killTimer(handle_, timerId);
}

void Window::setFocus() {
    if (!exists()) {
        return;
    }
    auto& sys = WindowSystem::get();
    WindowHandle old = sys.focus;
    if (old == handle_) {
        return;
    }
    sys.focus = handle_;
    if (Window* o = fromHandle(old)) {
        o->send(msg::kKillFocus, handle_.value);
    }
    if (sys.focus == handle_) {
        send(msg::kSetFocus, old.value);
    }
}

bool Window::hasFocus() const {
    return exists() && WindowSystem::get().focus == handle_;
}

void Window::setCapture() {
    if (exists()) {
        WindowSystem::get().capture = handle_;
    }
}

void Window::releaseCapture() {
    auto& sys = WindowSystem::get();
    if (exists() && sys.capture == handle_) {
        sys.capture = {};
        send(msg::kCaptureChanged);
    }
}

bool Window::hasCapture() const {
    return exists() && WindowSystem::get().capture == handle_;
}

void restartHoverTimer(WindowSystem& sys);

void Window::trackMouse(bool leave, bool hover, Duration hoverTime) {
    if (!exists()) {
        return;
    }
    auto& sys = WindowSystem::get();
    if (sys.tracking.window != handle_) {
        sys.tracking = {};
    }
    sys.tracking.window = handle_;
    sys.tracking.leave = leave;
    sys.tracking.hover = hover;
    sys.tracking.hoverTime = hoverTime;
    if (hover) {
        restartHoverTimer(sys);
    }
}

void Window::activate() {
    if (!exists()) {
        return;
    }
    Window* top = topLevel();
    auto& sys = WindowSystem::get();
    if (sys.active == top->handle_) {
        return;
    }
    WindowHandle old = sys.active;
    sys.active = top->handle_;
    if (Window* o = fromHandle(old)) {
        o->send(msg::kActivate, 0, top->handle_.asParam());
    }
    top->send(msg::kActivate, 1, old.asParam());
}

bool Window::isActive() const {
    if (!exists()) {
        return false;
    }
    const Window* top = this;
    while (top->parent_ != nullptr) {
        top = top->parent_;
    }
    return WindowSystem::get().active == top->handle_;
}

Menu& Window::systemMenu() {
    if (!systemMenu_) {
        resetSystemMenu();
    }
    return *systemMenu_;
}

void Window::setMenuBar(const Menu& menu) {
    menuBar_ = std::make_unique<Menu>(menu);
}

void Window::resetSystemMenu() {
    systemMenu_ = std::make_unique<Menu>();
    systemMenu_->append(syscmd::kRestore, "&Restore");
    systemMenu_->append(syscmd::kMove, "&Move");
    systemMenu_->append(syscmd::kSize, "&Size");
    systemMenu_->append(syscmd::kMinimize, "Mi&nimize");
    systemMenu_->append(syscmd::kMaximize, "Ma&ximize");
    systemMenu_->appendSeparator();
    systemMenu_->append(syscmd::kClose, "&Close\tAlt+F4");
}

// ---- handler tables ----

void Window::on(MessageId id, MessageHandler handler) {
    auto r = std::make_shared<Route>();
    r->kind = Route::Kind::Message;
    r->message = id;
    r->handler = [h = std::move(handler)](WParam w, LParam l, LResult& result) {
        result = h(w, l);
        return true;
    };
    routes_.push_back(std::move(r));
}

void Window::onCommand(unsigned commandId, std::function<void()> handler) {
    onControl(0, commandId, std::move(handler));
}

void Window::onCommandRange(unsigned first, unsigned last, std::function<void(unsigned)> handler) {
    auto r = std::make_shared<Route>();
    r->kind = Route::Kind::Command;
    r->first = first;
    r->last = last;
    r->handler = [h = std::move(handler)](WParam w, LParam, LResult&) {
        h(lowWord(w));
        return true;
    };
    routes_.push_back(std::move(r));
}

void Window::onControl(unsigned code, unsigned controlId, std::function<void()> handler) {
    auto r = std::make_shared<Route>();
    r->kind = Route::Kind::Control;
    r->code = static_cast<int>(code);
    r->first = r->last = controlId;
    r->handler = [h = std::move(handler)](WParam, LParam, LResult&) {
        h();
        return true;
    };
    routes_.push_back(std::move(r));
}

void Window::onNotify(int code, unsigned controlId, NotifyHandler handler) {
    auto r = std::make_shared<Route>();
    r->kind = Route::Kind::Notify;
    r->code = code;
    r->first = r->last = controlId;
    r->handler = [h = std::move(handler)](WParam, LParam l, LResult& result) {
        h(*reinterpret_cast<NotifyHeader*>(l), result);
        return true;
    };
    routes_.push_back(std::move(r));
}

void Window::onReflectedCommand(unsigned code, std::function<bool()> handler) {
    auto r = std::make_shared<Route>();
    r->kind = Route::Kind::ReflectCommand;
    r->code = static_cast<int>(code);
    r->handler = [h = std::move(handler)](WParam, LParam, LResult&) { return h(); };
    routes_.push_back(std::move(r));
}

void Window::onReflectedNotify(int code, std::function<bool(NotifyHeader&, LResult&)> handler) {
    auto r = std::make_shared<Route>();
    r->kind = Route::Kind::ReflectNotify;
    r->code = code;
    r->handler = [h = std::move(handler)](WParam, LParam l, LResult& result) {
        return h(*reinterpret_cast<NotifyHeader*>(l), result);
    };
    routes_.push_back(std::move(r));
}

void Window::onReflected(MessageId id, std::function<bool(WParam, LParam, LResult&)> handler) {
    auto r = std::make_shared<Route>();
    r->kind = Route::Kind::Reflect;
    r->message = id;
    r->handler = std::move(handler);
    routes_.push_back(std::move(r));
}

bool Window::reflect(MessageId id, WParam w, LParam l, LResult& result) {
    // Newest first, so a derived class's binding wins.
    for (auto it = routes_.rbegin(); it != routes_.rend(); ++it) {
        auto route = *it;
        bool match = false;
        if (id == msg::kCommand && route->kind == Route::Kind::ReflectCommand) {
            match = route->code == static_cast<int>(highWord(w));
        } else if (id == msg::kNotify && route->kind == Route::Kind::ReflectNotify) {
            match = route->code == reinterpret_cast<NotifyHeader*>(l)->code;
        } else if (route->kind == Route::Kind::Reflect) {
            match = route->message == id;
        }
        if (match) {
            return route->handler(w, l, result);
        }
    }
    return false;
}

bool Window::onCommandMessage(WParam w, LParam l) {
    unsigned commandId = lowWord(w);
    unsigned code = highWord(w);
    if (l != 0) {
        Window* control = fromHandle(WindowHandle::fromParam(l));
        LResult ignored = 0;
        if (control != nullptr && control != this && control->parent_ == this &&
            control->reflect(msg::kCommand, w, l, ignored)) {
            return true;
        }
    }
    for (auto it = routes_.rbegin(); it != routes_.rend(); ++it) {
        auto route = *it;
        bool match = false;
        if (route->kind == Route::Kind::Control) {
            match = route->first == commandId && route->code == static_cast<int>(code);
        } else if (route->kind == Route::Kind::Command) {
            match = commandId >= route->first && commandId <= route->last && code == 0;
        }
        if (match) {
            LResult ignored = 0;
            return route->handler(w, l, ignored);
        }
    }
    return false;
}

bool Window::onNotifyMessage(WParam w, LParam l, LResult& result) {
    auto* header = reinterpret_cast<NotifyHeader*>(l);
    if (header == nullptr) {
        return false;
    }
    Window* control = fromHandle(header->from);
    if (control != nullptr && control != this && control->parent_ == this &&
        control->reflect(msg::kNotify, w, l, result)) {
        return true;
    }
    for (auto it = routes_.rbegin(); it != routes_.rend(); ++it) {
        auto route = *it;
        if (route->kind == Route::Kind::Notify && route->code == header->code &&
            (route->first == 0 || route->first == header->id)) {
            return route->handler(w, l, result);
        }
    }
    return false;
}

bool Window::routeHandlers(Message& m) {
    for (auto it = routes_.rbegin(); it != routes_.rend(); ++it) {
        auto route = *it;
        if (route->kind == Route::Kind::Message && route->message == m.id) {
            return route->handler(m.wParam, m.lParam, m.result);
        }
    }
    return false;
}

LResult Window::dispatch(Message& m) {
    Message* saved = current_;
    current_ = &m;
    bool handled = false;
    if (m.id == msg::kCommand) {
        handled = onCommandMessage(m.wParam, m.lParam);
    } else if (m.id == msg::kNotify) {
        handled = onNotifyMessage(m.wParam, m.lParam, m.result);
    } else if (m.id == msg::kControlColor) {
        auto* request = reinterpret_cast<ControlColorRequest*>(m.lParam);
        if (request != nullptr && request->control != nullptr && request->control != this &&
            request->control->parent_ == this) {
            handled = request->control->reflect(m.id, m.wParam, m.lParam, m.result);
        }
    } else if (m.id == msg::kDrawItem) {
        auto* info = reinterpret_cast<DrawItemInfo*>(m.lParam);
        if (info != nullptr && info->control != nullptr && info->control != this &&
            info->control->parent_ == this) {
            handled = info->control->reflect(m.id, m.wParam, m.lParam, m.result);
        }
    }
    if (!handled) {
        handled = routeHandlers(m);
    }
    if (!handled) {
        m.result = classProc(m);
    }
    current_ = saved;
    return m.result;
}

LResult Window::classProc(Message& m) {
    if (windowClass_ != nullptr && windowClass_->procedure) {
        return windowClass_->procedure(handle_, m.id, m.wParam, m.lParam);
    }
    return defaultProc(m);
}

LResult Window::callDefault() {
    if (current_ == nullptr) {
        return 0;
    }
    return classProc(*current_);
}

bool Window::preTranslateMessage(Message&) {
    return false;
}

LResult Window::defaultProc(Message& m) {
    switch (m.id) {
        case msg::kSetText:
            text_ = *reinterpret_cast<const std::string*>(m.lParam);
            WindowSystem::get().retitle(handle_, text_);
            invalidate();
            if (parent_ == nullptr) {
                notifyDisplay(*this, DisplayChange::Retitled);
            }
            return 1;
        case msg::kEraseBackground:
            eraseBackground(*reinterpret_cast<DeviceContext*>(m.wParam));
            return 1;
        case msg::kPaint:
            paint(*reinterpret_cast<DeviceContext*>(m.wParam));
            return 0;
        case msg::kClose:
            destroy();
            return 0;
        case kQueryEndSession:
            return 1;  // the session may end
        case msg::kSysCommand:
            switch (m.wParam & 0xFFF0) {
                case syscmd::kClose:
                    send(msg::kClose);
                    break;
                case syscmd::kMinimize:
                    show(Show::Minimized);
                    break;
                case syscmd::kMaximize:
                    show(Show::Maximized);
                    break;
                case syscmd::kRestore:
                    show(Show::Restore);
                    break;
                case syscmd::kKeyMenu:
                    if (m.lParam == ' ') {
                        trackWindowMenu(*this);
                    } else if (m.lParam == 0 && parent_ == nullptr) {
                        // Alt alone: the keyboard goes to the menu, and its next key decides
                        // (ui::inject).
                        WindowSystem::get().keyMenu = handle_;
                    }
                    break;
                default:
                    break;
            }
            return 0;
        case msg::kSysKeyDown:
            if (m.wParam == key::kF4) {
                topLevel()->post(msg::kSysCommand, syscmd::kClose);
            } else if (m.wParam == key::kSpace) {
                // Alt+Space: the keyboard asks the top-level window for its window menu.
                topLevel()->send(msg::kSysCommand, syscmd::kKeyMenu, ' ');
            }
            return 0;
        case msg::kSysKeyUp:
            if (m.wParam == key::kAlt && std::exchange(WindowSystem::get().altAlone, false)) {
                // Alt pressed and released with no other key between.
                topLevel()->send(msg::kSysCommand, syscmd::kKeyMenu, 0);
            }
            return 0;
        case msg::kKeyDown:
            if (m.wParam == key::kF1) {
                send(msg::kHelp);
            }
            return 0;
        case msg::kHelp:
        case msg::kContextMenu:
            if (parent_ != nullptr) {
                return parent_->send(m.id, m.wParam, m.lParam);
            }
            return 0;
        case msg::kHitTest:
            return hit::kClient;
        case msg::kSetCursor: {
            if (parent_ != nullptr && parent_->send(msg::kSetCursor, m.wParam, m.lParam) != 0) {
                return 1;
            }
            Cursor c = classCursor();
            setCursor(c ? c : standardCursor(StandardCursor::Arrow));
            return 0;
        }
        default:
            return 0;
    }
}

}  // namespace platform::ui
