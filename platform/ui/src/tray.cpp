// The notification area.
#include <algorithm>
#include <mutex>

#include "internal.h"
#include "platform/ui/display.h"
#include "platform/ui/message_queue.h"
#include "platform/ui/window.h"
#include "platform/ui/window_table.h"

namespace platform::ui {

namespace {

struct TrayState {
    std::mutex mutex;
    std::vector<tray::Entry> icons;
    std::vector<tray::Request> history;
    int failures = 0;
};

TrayState& state() {
    static TrayState* s = new TrayState();
    return *s;
}

std::string cut(const std::string& s, std::size_t max) {
    return s.size() > max ? s.substr(0, max) : s;
}

}  // namespace

bool notifyTray(TrayAction action, const TrayIconRecord& given) {
    TrayIconRecord record = given;
    record.tip = cut(record.tip, 127);
    record.balloonText = cut(record.balloonText, 255);
    record.balloonTitle = cut(record.balloonTitle, 63);
    TrayState& s = state();
    std::unique_lock lock(s.mutex);
    auto it = std::find_if(s.icons.begin(), s.icons.end(), [&](const tray::Entry& e) {
        return e.record.window == record.window && e.record.id == record.id;
    });
    bool ok = true;
    if (s.failures > 0) {
        --s.failures;
        ok = false;
    } else if (action == TrayAction::Add) {
        ok = it == s.icons.end() && isWindow(record.window);
        if (ok) {
            tray::Entry e;
            e.record.window = record.window;
            e.record.id = record.id;
            s.icons.push_back(e);
            it = s.icons.end() - 1;
        }
    } else if (action == TrayAction::Modify) {
        ok = it != s.icons.end();
    } else {
        ok = it != s.icons.end();
        if (ok) {
            s.icons.erase(it);
        }
    }
    if (ok && action != TrayAction::Delete) {
        TrayIconRecord& stored = it->record;
        stored.size = record.size;
        stored.flags = record.flags;
        if (record.flags & trayflag::kMessage) {
            stored.callbackMessage = record.callbackMessage;
        }
        if (record.flags & trayflag::kIcon) {
            stored.icon = record.icon;
        }
        if (record.flags & trayflag::kTip) {
            stored.tip = record.tip;
        }
        if (record.flags & trayflag::kBalloon) {
            stored.balloonText = record.balloonText;
            stored.balloonTitle = record.balloonTitle;
            stored.balloonTimeout = record.balloonTimeout;
            stored.balloonFlags = record.balloonFlags;
            it->balloonShown = !record.balloonText.empty();
        }
    }
    s.history.push_back({action, record, ok});
    if (ok) {
        const TrayIconRecord shown = action == TrayAction::Delete ? record : it->record;
        lock.unlock();
        if (Display* d = display()) {
            d->trayChanged(action, shown);
        }
    }
    return ok;
}

namespace tray {

std::vector<Entry> icons() {
    std::lock_guard lock(state().mutex);
    return state().icons;
}

std::optional<Entry> find(WindowHandle window, unsigned id) {
    TrayState& s = state();
    std::lock_guard lock(s.mutex);
    for (const Entry& e : s.icons) {
        if (e.record.window == window && e.record.id == id) {
            return e;
        }
    }
    return std::nullopt;
}

std::vector<Request> history() {
    std::lock_guard lock(state().mutex);
    return state().history;
}

void clearHistory() {
    std::lock_guard lock(state().mutex);
    state().history.clear();
}

void failNext(int count) {
    std::lock_guard lock(state().mutex);
    state().failures = count;
}

bool click(WindowHandle window, unsigned id, MessageId mouseMessage) {
    MessageId callback = 0;
    {
        TrayState& s = state();
        std::lock_guard lock(s.mutex);
        for (const Entry& e : s.icons) {
            if (e.record.window == window && e.record.id == id) {
                callback = e.record.callbackMessage;
            }
        }
    }
    if (callback == 0) {
        return false;
    }
    bool ok = post(window, callback, id, static_cast<LParam>(mouseMessage));
    pumpMessages();
    return ok;
}

void restartShell() {
    {
        std::lock_guard lock(state().mutex);
        state().icons.clear();
    }
    MessageId created = registerMessage("TaskbarCreated");
    for (Window* w : topLevelWindows()) {
        w->post(created);
    }
}

void reset() {
    std::lock_guard lock(state().mutex);
    state().icons.clear();
    state().history.clear();
    state().failures = 0;
}

}  // namespace tray

}  // namespace platform::ui
