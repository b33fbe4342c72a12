// The handle table: every window of the process by handle, with the queue of the thread that
// owns it and copies of what other threads may read (top-level flag, title, class); finding
// windows, and sending and posting by handle.
#include <unistd.h>

#include <mutex>

#include "internal.h"
#include "platform/ui/window.h"
#include "platform/ui/window_table.h"

namespace platform::ui {

namespace {

std::uint32_t processId() {
    static const std::uint32_t pid = static_cast<std::uint32_t>(::getpid());
    return pid;
}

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

Window* fromHandle(WindowHandle h) {
    return WindowSystem::get().lookup(h).window;
}

bool isWindow(WindowHandle h) {
    return fromHandle(h) != nullptr;
}

// Windows of other threads change and go while this thread looks: only the table's own copies
// are read, and only under its lock.
std::vector<Window*> topLevelWindows() {
    auto& sys = WindowSystem::get();
    std::vector<Window*> out;
    std::lock_guard lock(sys.mutex);
    for (auto& [serial, entry] : sys.table) {
        if (entry.topLevel) {
            out.push_back(entry.window);
        }
    }
    return out;
}

Window* findWindow(std::string_view title, std::string_view className) {
    auto& sys = WindowSystem::get();
    std::lock_guard lock(sys.mutex);
    for (auto& [serial, entry] : sys.table) {
        if (entry.topLevel && entry.title == title &&
            (className.empty() || entry.className == className)) {
            return entry.window;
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

}  // namespace platform::ui
