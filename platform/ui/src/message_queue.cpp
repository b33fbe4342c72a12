// The message queue of each thread: sent and posted messages, paints, timers, idle handling,
// the modal loop, and the functions that run the calling thread's queue.
#include <algorithm>
#include <thread>

#include "internal.h"
#include "platform/ui/display.h"
#include "platform/ui/host.h"
#include "platform/ui/message_queue.h"
#include "platform/ui/window.h"
#include "platform/ui/window_table.h"

namespace platform::ui {

namespace {

thread_local std::unique_ptr<MessageQueue> t_queue;

}  // namespace

// How prescribed waits pass: on a virtual clock, or scaled on a real one.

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
    return !posted_.empty() && posted_.front().id == msg::kQuit;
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
            if (posted_.front().id == msg::kQuit) {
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
        if (w == nullptr) {
            continue;
        }
        w->paintQueued_ = false;
        if (w->paintPending() && w->isVisible()) {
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
            processMessage(Message{t.window, msg::kTimer, t.id, 0, 0});
        }
        return true;
    }
    // Nothing left to do: the display's next user action, else it draws what this pass changed.
    if (Display* d = display(); d != nullptr && d->flush()) {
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
    for (WindowHandle h : paints_) {
        if (Window* w = fromHandle(h)) {
            w->paintQueued_ = false;
        }
    }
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

bool pumpMessages() {
    return pumpMessagesWhile([] { return true; });
}

bool pumpMessagesWhile(const std::function<bool()>& go) {
    MessageQueue& q = MessageQueue::current();
    while (go()) {
        if (q.processOne()) {
            continue;
        }
        // Nothing left: a host with a display of its own takes its user's next action.
        if (q.quitPending() || !host().displayPumped()) {
            break;
        }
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
    MessageQueue::current().post(Message{{}, msg::kQuit, static_cast<WParam>(exitCode), 0, 0});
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

}  // namespace platform::ui
