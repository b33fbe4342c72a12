// The window system: handle table, window classes, registered messages, the message queue of
// each thread with its timers, and user input.
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <thread>

#include "internal.h"
#include "platform/ui_controls.h"
#include "platform/ui_host.h"

namespace platform::ui {

namespace {

std::uint32_t processId() {
    static const std::uint32_t pid = static_cast<std::uint32_t>(::getpid());
    return pid;
}

thread_local std::unique_ptr<MessageQueue> t_queue;

}  // namespace

bool WindowHandle::isLocal() const {
    return process() == processId();
}

WindowSystem& WindowSystem::get() {
    static WindowSystem* system = [] {
        auto* s = new WindowSystem();
        return s;
    }();
    return *system;
}

WindowHandle WindowSystem::allocate(Window* w, bool topLevel, const std::string& title,
                                    const std::string& className) {
    std::lock_guard lock(mutex);
    std::uint32_t serial = nextSerial++;
    if (nextSerial == 0) {
        nextSerial = 1;
    }
    table[serial] = Entry{w, &MessageQueue::current(), topLevel, title, className};
    return WindowHandle::make(processId(), serial);
}

void WindowSystem::retitle(WindowHandle h, const std::string& title) {
    std::lock_guard lock(mutex);
    auto it = table.find(h.serial());
    if (it != table.end()) {
        it->second.title = title;
    }
}

std::vector<WindowSummary> topLevelSummaries() {
    auto& sys = WindowSystem::get();
    std::vector<WindowSummary> out;
    std::lock_guard lock(sys.mutex);
    for (auto& [serial, entry] : sys.table) {
        if (entry.topLevel) {
            out.push_back({WindowHandle::make(processId(), serial), entry.title, entry.className});
        }
    }
    return out;
}

void WindowSystem::release(WindowHandle h) {
    std::lock_guard lock(mutex);
    table.erase(h.serial());
}

WindowSystem::Entry WindowSystem::lookup(WindowHandle h) {
    if (!h || !h.isLocal()) {
        return {};
    }
    std::lock_guard lock(mutex);
    auto it = table.find(h.serial());
    return it == table.end() ? Entry{} : it->second;
}

// ---- clock domain ----

bool clockIsVirtual() {
    return dynamic_cast<clock::ManualSource*>(&clock::current()) != nullptr;
}

clock::Monotonic::duration clockSpan(Duration d) {
    if (clockIsVirtual()) {
        return d;
    }
    return clock::scale(d);
}

void advanceVirtualClock(clock::Monotonic::duration d) {
    auto* manual = dynamic_cast<clock::ManualSource*>(&clock::current());
    if (manual != nullptr && d.count() > 0) {
        manual->advance(std::chrono::ceil<Duration>(d));
    }
}

// ---- queue ----

MessageQueue::MessageQueue() = default;

MessageQueue::~MessageQueue() {
    graveyard_.clear();
}

MessageQueue& MessageQueue::current() {
    if (!t_queue) {
        t_queue = std::make_unique<MessageQueue>();
    }
    return *t_queue;
}

MessageQueue* MessageQueue::currentIfAny() {
    return t_queue.get();
}

void MessageQueue::post(const Message& m) {
    {
        std::lock_guard lock(mutex_);
        posted_.push_back(m);
    }
    wake_.notify_all();
}

LResult MessageQueue::sendFromOtherThread(const Message& m) {
    auto item = std::make_shared<Sent>();
    item->message = m;
    auto future = item->done.get_future();
    {
        std::lock_guard lock(mutex_);
        sent_.push_back(item);
    }
    wake_.notify_all();
    return future.get();
}

bool MessageQueue::invokeFromOtherThread(WindowHandle h, const std::function<void(Window&)>& fn) {
    auto item = std::make_shared<Sent>();
    item->message.window = h;
    item->invoke = fn;
    auto future = item->done.get_future();
    {
        std::lock_guard lock(mutex_);
        sent_.push_back(item);
    }
    wake_.notify_all();
    return future.get() != 0;
}

bool MessageQueue::quitPending() {
    std::lock_guard lock(mutex_);
    return !posted_.empty() && posted_.front().id == msg::Quit;
}

void MessageQueue::processMessage(Message m) {
    ++dispatchDepth;
    processQueuedMessage(m);
    --dispatchDepth;
}

bool MessageQueue::processOne() {
    if (dispatchDepth == 0) {
        collectGarbage();
    }
    std::shared_ptr<Sent> sent;
    std::optional<Message> posted;
    {
        std::lock_guard lock(mutex_);
        if (!sent_.empty()) {
            sent = sent_.front();
            sent_.pop_front();
        } else if (!posted_.empty()) {
            if (posted_.front().id == msg::Quit) {
                return false;
            }
            posted = posted_.front();
            posted_.pop_front();
        }
    }
    if (sent) {
        Window* w = fromHandle(sent->message.window);
        LResult r = 0;
        if (w != nullptr) {
            ++dispatchDepth;
            if (sent->invoke) {
                sent->invoke(*w);
                r = 1;
            } else {
                r = w->dispatch(sent->message);
            }
            --dispatchDepth;
        }
        sent->done.set_value(r);
        return true;
    }
    if (posted) {
        processMessage(*posted);
        return true;
    }
    while (!paints_.empty()) {
        WindowHandle h = paints_.front();
        paints_.erase(paints_.begin());
        Window* w = fromHandle(h);
        if (w != nullptr && w->paintPending() && w->isVisible()) {
            ++dispatchDepth;
            w->update();
            --dispatchDepth;
            return true;
        }
    }
    auto now = clock::monotonic();
    auto due = std::min_element(timers_.begin(), timers_.end(),
                                [](const Timer& a, const Timer& b) { return a.due < b.due; });
    if (due != timers_.end() && due->due <= now) {
        Timer t = *due;
        due->due = now + clockSpan(t.period);
        if (t.internal) {
            ++dispatchDepth;
            t.internal();
            --dispatchDepth;
        } else if (t.procedure) {
            ++dispatchDepth;
            t.procedure(t.window, t.id);
            --dispatchDepth;
        } else {
            processMessage(Message{t.window, msg::Timer, t.id, 0, 0});
        }
        return true;
    }
    return false;
}

std::optional<clock::Monotonic> MessageQueue::nextDue() {
    std::optional<clock::Monotonic> best;
    for (const Timer& t : timers_) {
        if (!best || t.due < *best) {
            best = t.due;
        }
    }
    return best;
}

void MessageQueue::waitForWork(std::optional<clock::Monotonic> until) {
    auto due = nextDue();
    if (until && (!due || *until < *due)) {
        due = until;
    }
    std::unique_lock lock(mutex_);
    if (!posted_.empty() || !sent_.empty()) {
        return;
    }
    if (clockIsVirtual()) {
        if (due) {
            lock.unlock();
            advanceVirtualClock(*due - clock::monotonic());
            return;
        }
        wake_.wait(lock, [this] { return !posted_.empty() || !sent_.empty(); });
        return;
    }
    if (due) {
        auto real = std::chrono::steady_clock::now() + (*due - clock::monotonic());
        wake_.wait_until(lock, real, [this] { return !posted_.empty() || !sent_.empty(); });
    } else {
        wake_.wait(lock, [this] { return !posted_.empty() || !sent_.empty(); });
    }
}

bool MessageQueue::runIdleHandler() {
    if (!idleHandler) {
        return false;
    }
    auto handler = idleHandler;
    return handler();
}

void MessageQueue::setTimer(WindowHandle w, unsigned id, Duration period, TimerProcedure proc,
                            std::function<void()> internal) {
    killTimer(w, id);
    Timer t;
    t.window = w;
    t.id = id;
    t.period = period;
    t.due = clock::monotonic() + clockSpan(period);
    t.procedure = std::move(proc);
    t.internal = std::move(internal);
    timers_.push_back(std::move(t));
}

bool MessageQueue::killTimer(WindowHandle w, unsigned id) {
    auto it = std::find_if(timers_.begin(), timers_.end(),
                           [&](const Timer& t) { return t.window == w && t.id == id; });
    if (it == timers_.end()) {
        return false;
    }
    timers_.erase(it);
    return true;
}

void MessageQueue::killTimersOf(WindowHandle w) {
    std::erase_if(timers_, [&](const Timer& t) { return t.window == w && !t.internal; });
}

void MessageQueue::clear() {
    {
        std::lock_guard lock(mutex_);
        posted_.clear();
    }
    timers_.clear();
    paints_.clear();
}

void clearMessageQueue() {
    MessageQueue::current().clear();
}

void MessageQueue::schedulePaint(Window* w) {
    paints_.push_back(w->handle());
}

void MessageQueue::bury(Window* w) {
    graveyard_.emplace_back(w);
}

void MessageQueue::collectGarbage() {
    while (!graveyard_.empty()) {
        auto dead = std::move(graveyard_);
        dead.clear();
    }
}

void processQueuedMessage(Message& m) {
    Window* target = fromHandle(m.window);
    if (target == nullptr) {
        return;
    }
    WindowHandle h = m.window;
    for (Window* w = target; w != nullptr; w = w->parent()) {
        if (w->preTranslateMessage(m)) {
            return;
        }
        if (fromHandle(h) == nullptr) {
            return;
        }
    }
    target->dispatch(m);
}

bool runModalLoop(Window& w, const bool& running) {
    MessageQueue& q = MessageQueue::current();
    bool showPending = true;
    while (running) {
        if (q.processOne()) {
            continue;
        }
        if (q.quitPending()) {
            return false;
        }
        if (showPending) {
            showPending = false;
            if (w.exists() && !w.isShown()) {
                w.show(Show::Normal);
            }
            continue;
        }
        if (q.runIdleHandler()) {
            continue;
        }
        if (!running) {
            break;
        }
        // A host with a display shows the window and injects its user's input.
        if (host().displayModal(w)) {
            continue;
        }
        q.waitForWork();
    }
    return true;
}

// ---- public queue functions ----

bool pumpMessages() {
    MessageQueue& q = MessageQueue::current();
    while (q.processOne()) {
    }
    if (q.dispatchDepth == 0) {
        q.collectGarbage();
    }
    return !q.quitPending();
}

bool runUntil(const std::function<bool()>& done) {
    MessageQueue& q = MessageQueue::current();
    while (!done()) {
        if (q.processOne()) {
            continue;
        }
        if (q.quitPending()) {
            return false;
        }
        if (q.runIdleHandler()) {
            continue;
        }
        if (done()) {
            break;
        }
        q.waitForWork();
    }
    return true;
}

void runFor(Duration d) {
    MessageQueue& q = MessageQueue::current();
    auto end = clock::monotonic() + clockSpan(d);
    for (;;) {
        while (q.processOne()) {
        }
        if (q.quitPending()) {
            return;
        }
        auto now = clock::monotonic();
        if (now >= end) {
            return;
        }
        q.waitForWork(end);
    }
}

void postQuit(int exitCode) {
    MessageQueue::current().post(Message{{}, msg::Quit, static_cast<WParam>(exitCode), 0, 0});
}

void setIdleHandler(std::function<bool()> handler) {
    MessageQueue::current().idleHandler = std::move(handler);
}

ScopedIdleHandler::ScopedIdleHandler(std::function<bool()> handler)
    : previous_(MessageQueue::current().idleHandler) {
    MessageQueue::current().idleHandler = std::move(handler);
}

ScopedIdleHandler::~ScopedIdleHandler() {
    MessageQueue::current().idleHandler = std::move(previous_);
}

bool invokeOn(WindowHandle h, const std::function<void(Window&)>& fn) {
    auto entry = WindowSystem::get().lookup(h);
    if (entry.window == nullptr) {
        return false;
    }
    if (entry.queue == MessageQueue::currentIfAny()) {
        fn(*entry.window);
        return true;
    }
    return entry.queue->invokeFromOtherThread(h, fn);
}

void destroyAllWindows() {
    MessageQueue* mine = MessageQueue::currentIfAny();
    for (;;) {
        Window* victim = nullptr;
        {
            auto& sys = WindowSystem::get();
            std::lock_guard lock(sys.mutex);
            for (auto& [serial, entry] : sys.table) {
                if (entry.queue == mine && entry.window->parent() == nullptr) {
                    victim = entry.window;
                    break;
                }
            }
        }
        if (victim == nullptr) {
            break;
        }
        victim->destroy();
    }
    if (mine != nullptr) {
        mine->collectGarbage();
    }
}

// ---- handles ----

Window* fromHandle(WindowHandle h) {
    return WindowSystem::get().lookup(h).window;
}

bool isWindow(WindowHandle h) {
    return fromHandle(h) != nullptr;
}

std::vector<Window*> topLevelWindows() {
    auto& sys = WindowSystem::get();
    std::vector<Window*> out;
    std::lock_guard lock(sys.mutex);
    for (auto& [serial, entry] : sys.table) {
        if (entry.window->parent() == nullptr) {
            out.push_back(entry.window);
        }
    }
    return out;
}

Window* findWindow(std::string_view title, std::string_view className) {
    for (Window* w : topLevelWindows()) {
        if (w->text() == title && (className.empty() || w->className() == className)) {
            return w;
        }
    }
    return nullptr;
}

// Posts to a window of another process; set by the bus when it is in use.
namespace {
std::mutex g_posterMutex;
RemotePoster g_poster;
}  // namespace

void setRemotePoster(RemotePoster poster) {
    std::lock_guard lock(g_posterMutex);
    g_poster = std::move(poster);
}

LResult send(WindowHandle h, MessageId id, WParam w, LParam l) {
    auto entry = WindowSystem::get().lookup(h);
    if (entry.window == nullptr) {
        return 0;
    }
    Message m{h, id, w, l, 0};
    if (entry.queue == MessageQueue::currentIfAny()) {
        return entry.window->dispatch(m);
    }
    return entry.queue->sendFromOtherThread(m);
}

bool post(WindowHandle h, MessageId id, WParam w, LParam l) {
    if (h && !h.isLocal()) {
        RemotePoster poster;
        {
            std::lock_guard lock(g_posterMutex);
            poster = g_poster;
        }
        return poster ? poster(h, id, w, l) : false;
    }
    auto entry = WindowSystem::get().lookup(h);
    if (entry.window == nullptr) {
        return false;
    }
    entry.queue->post(Message{h, id, w, l, 0});
    return true;
}

// ---- classes and factories ----

bool registerWindowClass(WindowClass windowClass) {
    auto& sys = WindowSystem::get();
    std::lock_guard lock(sys.mutex);
    if (sys.classes.count(windowClass.name) != 0) {
        return false;
    }
    std::string name = windowClass.name;
    sys.classes.emplace(std::move(name), std::move(windowClass));
    return true;
}

bool isWindowClassRegistered(std::string_view name) {
    auto& sys = WindowSystem::get();
    std::lock_guard lock(sys.mutex);
    return sys.classes.find(name) != sys.classes.end();
}

const WindowClass* findWindowClass(std::string_view name) {
    auto& sys = WindowSystem::get();
    std::lock_guard lock(sys.mutex);
    auto it = sys.classes.find(name);
    return it == sys.classes.end() ? nullptr : &it->second;
}

void registerWindowFactory(std::string name, WindowFactory factory) {
    auto& sys = WindowSystem::get();
    std::lock_guard lock(sys.mutex);
    sys.factories[std::move(name)] = std::move(factory);
}

Window* createWindow(const CreateParams& params) {
    registerBuiltInControls();
    WindowFactory factory;
    {
        auto& sys = WindowSystem::get();
        std::lock_guard lock(sys.mutex);
        auto it = sys.factories.find(params.className);
        if (it != sys.factories.end()) {
            factory = it->second;
        }
    }
    std::unique_ptr<Window> w = factory ? factory() : std::make_unique<Window>();
    struct Access : Window {
        static void own(Window& x) { static_cast<Access&>(x).setOwnedByModel(true); }
    };
    if (!w->create(params)) {
        return nullptr;
    }
    Access::own(*w);
    return w.release();
}

// ---- registered messages ----

MessageId registerMessage(std::string_view name) {
    if (name.empty()) {
        return 0;
    }
    std::string key(name);
    for (char& c : key) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    auto& sys = WindowSystem::get();
    std::lock_guard lock(sys.mutex);
    auto it = sys.registered.find(key);
    if (it != sys.registered.end()) {
        return it->second;
    }
    // FNV-1a of the lower-cased name decides the number, so every process agrees; a clash
    // within this process moves on to the next free number.
    std::uint32_t hash = 2166136261u;
    for (char c : key) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 16777619u;
    }
    MessageId id = msg::FirstRegistered + (hash % 0x4000u);
    auto taken = [&](MessageId candidate) {
        for (auto& [n, v] : sys.registered) {
            if (v == candidate) {
                return true;
            }
        }
        return false;
    };
    while (taken(id)) {
        id = msg::FirstRegistered + ((id - msg::FirstRegistered + 1) % 0x4000u);
    }
    sys.registered.emplace(std::move(key), id);
    return id;
}

// ---- desktop ----

Size screenSize() {
    return WindowSystem::get().screen;
}
void setScreenSize(Size size) {
    WindowSystem::get().screen = size;
}
Duration doubleClickTime() {
    return WindowSystem::get().doubleClick;
}
void setDoubleClickTime(Duration d) {
    WindowSystem::get().doubleClick = d;
}
Window* activeWindow() {
    return fromHandle(WindowSystem::get().active);
}
Window* focusWindow() {
    return fromHandle(WindowSystem::get().focus);
}
Window* captureWindow() {
    return fromHandle(WindowSystem::get().capture);
}
Cursor currentCursor() {
    return WindowSystem::get().cursor;
}
void setCursor(Cursor cursor) {
    WindowSystem::get().cursor = std::move(cursor);
}

bool isMouseButtonDown(MouseButton button) {
    return (WindowSystem::get().buttonsDown & (button == MouseButton::Left ? 1u : 2u)) != 0;
}

Cursor standardCursor(StandardCursor which) {
    static const Cursor arrow = std::make_shared<CursorShape>(
        CursorShape{"arrow", Bitmap(32, 32, draw::kTransparentPixel), {0, 0}});
    static const Cursor hand = std::make_shared<CursorShape>(
        CursorShape{"hand", Bitmap(32, 32, draw::kTransparentPixel), {5, 0}});
    static const Cursor wait = std::make_shared<CursorShape>(
        CursorShape{"wait", Bitmap(32, 32, draw::kTransparentPixel), {16, 16}});
    static const Cursor ibeam = std::make_shared<CursorShape>(
        CursorShape{"ibeam", Bitmap(32, 32, draw::kTransparentPixel), {16, 16}});
    switch (which) {
        case StandardCursor::Hand:
            return hand;
        case StandardCursor::Wait:
            return wait;
        case StandardCursor::IBeam:
            return ibeam;
        default:
            return arrow;
    }
}

// ---- input ----

namespace {

// The window that takes mouse input at `p` (client coordinates of `w`): a window answering
// hit::Transparent hands it to its parent.
Window* mouseTarget(Window* w, Point& p, LResult& hitCode) {
    for (;;) {
        Point screen = w->clientToScreen(p);
        hitCode = w->send(msg::HitTest, 0, pointParam(screen));
        if (hitCode == hit::Transparent && w->parent() != nullptr) {
            Window* parent = w->parent();
            p = parent->screenToClient(screen);
            w = parent;
            continue;
        }
        return w;
    }
}

// The capturing window, else the window under the pointer; `p` becomes its client point.
Window* mouseReceiver(Window* w, Point& p, LResult& hitCode) {
    if (Window* cap = captureWindow()) {
        p = cap->screenToClient(w->clientToScreen(p));
        return cap;
    }
    return mouseTarget(w, p, hitCode);
}

void leaveTracked(WindowSystem& sys, Window* newTarget) {
    if (!sys.tracking.window) {
        return;
    }
    if (newTarget != nullptr && newTarget->handle() == sys.tracking.window) {
        return;
    }
    WindowHandle h = sys.tracking.window;
    bool leave = sys.tracking.leave;
    sys.tracking = {};
    if (leave) {
        post(h, msg::MouseLeave, 0, 0);
    }
}

MessageId buttonMessage(MouseButton b, int kind) {
    if (b == MouseButton::Left) {
        return kind == 0   ? msg::LeftButtonDown
               : kind == 1 ? msg::LeftButtonUp
                           : msg::LeftButtonDoubleClick;
    }
    return kind == 0   ? msg::RightButtonDown
           : kind == 1 ? msg::RightButtonUp
                       : msg::RightButtonDoubleClick;
}

}  // namespace

void restartHoverTimer(WindowSystem& sys);

void inject(const InputEvent& e) {
    auto& sys = WindowSystem::get();
    Window* w = fromHandle(e.window);
    switch (e.kind) {
        case InputEvent::Kind::MouseMove: {
            if (sys.drag.active) {
                Window* moving = fromHandle(sys.drag.window);
                if (moving != nullptr && w != nullptr) {
                    Point screen = w->clientToScreen(e.point);
                    int dx = screen.x - sys.drag.start.x;
                    int dy = screen.y - sys.drag.start.y;
                    moving->setRect(sys.drag.rect.offset(dx, dy));
                }
                return;
            }
            if (w == nullptr) {
                leaveTracked(sys, nullptr);
                return;
            }
            Point p = e.point;
            LResult hitCode = hit::Client;
            Window* target = mouseReceiver(w, p, hitCode);
            leaveTracked(sys, target);
            sys.pointerWindow = target->handle();
            if (sys.tracking.window == target->handle()) {
                sys.tracking.point = p;
                if (sys.tracking.hover) {
                    restartHoverTimer(sys);
                }
            }
            target->send(msg::SetCursor, target->handle().value,
                         static_cast<LParam>((hitCode & 0xFFFF) | (msg::MouseMove << 16)));
            post(target->handle(), msg::MouseMove, 0, pointParam(p));
            return;
        }
        case InputEvent::Kind::ButtonDown:
        case InputEvent::Kind::ButtonUp: {
            bool down = e.kind == InputEvent::Kind::ButtonDown;
            unsigned bit = e.button == MouseButton::Left ? 1u : 2u;
            sys.buttonsDown = down ? (sys.buttonsDown | bit) : (sys.buttonsDown & ~bit);
            if (!down && sys.drag.active) {
                sys.drag = {};
                return;
            }
            if (w == nullptr) {
                return;
            }
            Point p = e.point;
            LResult hitCode = hit::Client;
            Window* target = mouseReceiver(w, p, hitCode);
            if (down) {
                if (Window* top = target->topLevel(); top != nullptr && !top->isActive()) {
                    top->activate();
                }
                if (hitCode == hit::Caption && e.button == MouseButton::Left) {
                    Window* top = target->topLevel();
                    sys.drag = {top->handle(), target->clientToScreen(p), top->rect(), true};
                    return;
                }
                auto now = clock::monotonic();
                bool twice = sys.lastPress.valid && sys.lastPress.window == target->handle() &&
                             sys.lastPress.button == e.button &&
                             now - sys.lastPress.when <= clockSpan(sys.doubleClick) &&
                             std::abs(sys.lastPress.point.x - p.x) <= 2 &&
                             std::abs(sys.lastPress.point.y - p.y) <= 2;
                if (twice && target->wantsDoubleClicks()) {
                    sys.lastPress.valid = false;
                    post(target->handle(), buttonMessage(e.button, 2), 0, pointParam(p));
                } else {
                    sys.lastPress = {target->handle(), e.button, now, p, true};
                    post(target->handle(), buttonMessage(e.button, 0), 0, pointParam(p));
                }
            } else {
                post(target->handle(), buttonMessage(e.button, 1), 0, pointParam(p));
            }
            return;
        }
        case InputEvent::Kind::KeyDown:
        case InputEvent::Kind::KeyUp:
        case InputEvent::Kind::Character: {
            Window* target = w != nullptr ? w : focusWindow();
            if (target == nullptr) {
                target = activeWindow();
            }
            if (target == nullptr) {
                return;
            }
            if (e.kind == InputEvent::Kind::Character) {
                post(target->handle(), msg::Char, static_cast<unsigned char>(e.character), 0);
            } else if (e.kind == InputEvent::Kind::KeyDown) {
                post(target->handle(), e.alt ? msg::SysKeyDown : msg::KeyDown, e.key,
                     e.alt ? (1 << 29) : 0);
            } else {
                post(target->handle(), e.alt ? msg::SysKeyUp : msg::KeyUp, e.key,
                     e.alt ? (1 << 29) : 0);
            }
            return;
        }
        case InputEvent::Kind::Activate:
            if (w != nullptr) {
                w->topLevel()->activate();
            }
            return;
        case InputEvent::Kind::ActivateOtherApp: {
            Window* old = activeWindow();
            sys.active = {};
            if (old != nullptr) {
                old->send(msg::Activate, 0, 0);
            }
            return;
        }
        case InputEvent::Kind::SystemCommand:
            if (w != nullptr) {
                post(w->handle(), msg::SysCommand, e.key, 0);
            }
            return;
        case InputEvent::Kind::DropFiles:
            if (w != nullptr) {
                sys.droppedFiles = e.files;
                post(w->handle(), msg::DropFiles, 0, reinterpret_cast<LParam>(&sys.droppedFiles));
            }
            return;
        case InputEvent::Kind::ChooseItem:
            if (w != nullptr) {
                post(w->handle(), msg::ChooseItem, e.key, 0);
            }
            return;
        case InputEvent::Kind::MenuCommand:
            // Only an enabled command item of the bar's menus can be picked.
            if (w != nullptr) {
                Window* top = w->topLevel();
                const MenuItem* item =
                    top->menuBar() != nullptr ? top->menuBar()->find(e.key) : nullptr;
                if (item != nullptr && !item->separator && !item->grayed && !item->submenu) {
                    post(top->handle(), msg::Command, commandParam(e.key, 0), 0);
                }
            }
            return;
    }
}

void restartHoverTimer(WindowSystem& sys) {
    WindowHandle h = sys.tracking.window;
    unsigned id = 0xFFFF0000u | (++sys.hoverTimerSerial & 0xFFFF);
    MessageQueue& q = MessageQueue::current();
    // One hover timer at a time: the previous one is replaced.
    static thread_local unsigned previous = 0;
    if (previous != 0) {
        q.killTimer({}, previous);
    }
    previous = id;
    q.setTimer({}, id, sys.tracking.hoverTime, {}, [h, id] {
        auto& s = WindowSystem::get();
        MessageQueue::current().killTimer({}, id);
        if (s.tracking.window == h && s.tracking.hover) {
            s.tracking.hover = false;
            post(h, msg::MouseHover, 0, pointParam(s.tracking.point));
        }
    });
}

namespace user {

namespace {
InputEvent event(InputEvent::Kind kind, WindowHandle window = {}, Point p = {}) {
    InputEvent e;
    e.kind = kind;
    e.window = window;
    e.point = p;
    return e;
}
void deliver(const InputEvent& e) {
    inject(e);
    pumpMessages();
}
InputEvent withButton(InputEvent e, MouseButton b) {
    e.button = b;
    return e;
}
InputEvent withKey(InputEvent e, unsigned k, bool alt) {
    e.key = k;
    e.alt = alt;
    return e;
}
}  // namespace

void moveMouse(Window& w, Point p) {
    deliver(event(InputEvent::Kind::MouseMove, w.handle(), p));
}
void moveMouse(Window& w) {
    moveMouse(w, w.clientRect().center());
}
void leave(Window&) {
    deliver(event(InputEvent::Kind::MouseMove));
}
void press(Window& w, Point p, MouseButton b) {
    deliver(withButton(event(InputEvent::Kind::ButtonDown, w.handle(), p), b));
}
void release(Window& w, Point p, MouseButton b) {
    deliver(withButton(event(InputEvent::Kind::ButtonUp, w.handle(), p), b));
}
void click(Window& w, Point p, MouseButton b) {
    WindowHandle h = w.handle();
    press(w, p, b);
    if (Window* again = fromHandle(h)) {
        release(*again, p, b);
    }
}
void click(Window& w) {
    click(w, w.clientRect().center());
}
void rightClick(Window& w, Point p) {
    click(w, p, MouseButton::Right);
}
void doubleClick(Window& w, Point p) {
    WindowHandle h = w.handle();
    click(w, p);
    if (Window* again = fromHandle(h)) {
        click(*again, p);
    }
}
void doubleClick(Window& w) {
    doubleClick(w, w.clientRect().center());
}
void drag(Window& w, Point from, Point to) {
    press(w, from);
    moveMouse(w, to);
    release(w, to);
}
void keyDown(unsigned k, bool alt) {
    deliver(withKey(event(InputEvent::Kind::KeyDown), k, alt));
}
void keyUp(unsigned k, bool alt) {
    deliver(withKey(event(InputEvent::Kind::KeyUp), k, alt));
}
void pressKey(unsigned k, bool alt) {
    keyDown(k, alt);
    keyUp(k, alt);
}
void type(std::string_view text) {
    for (char c : text) {
        InputEvent e = event(InputEvent::Kind::Character);
        e.character = c;
        deliver(e);
    }
}
void activate(Window& w) {
    deliver(event(InputEvent::Kind::Activate, w.handle()));
}
void switchToOtherApplication() {
    deliver(event(InputEvent::Kind::ActivateOtherApp));
}
void chooseSystemCommand(Window& w, unsigned command) {
    deliver(withKey(event(InputEvent::Kind::SystemCommand, w.handle()), command, false));
}
void dropFiles(Window& w, std::vector<std::string> files) {
    InputEvent e = event(InputEvent::Kind::DropFiles, w.handle());
    e.files = std::move(files);
    deliver(e);
}
void chooseItem(Window& w, int index) {
    deliver(withKey(event(InputEvent::Kind::ChooseItem, w.handle()), static_cast<unsigned>(index),
                    false));
}
void chooseMenuCommand(Window& w, unsigned command) {
    deliver(withKey(event(InputEvent::Kind::MenuCommand, w.handle()), command, false));
}

}  // namespace user

}  // namespace platform::ui
