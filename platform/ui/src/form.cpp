// Forms: dialogs whose controls and events are addressed by name.
#include "internal.h"
#include "platform/ui/controls/combo_box.h"
#include "platform/ui/controls/edit.h"
#include "platform/ui/controls/list_box.h"
#include "platform/ui/controls/list_view.h"
#include "platform/ui/form.h"
#include "platform/ui/window_table.h"

namespace platform::ui {

Form::Form(DialogTemplate dialogTemplate, Window* parent)
    : Dialog(std::move(dialogTemplate), parent) {
    for (const ControlTemplate& c : this->dialogTemplate().controls) {
        if (c.kind == ControlKind::Timer) {
            timers_[c.name] = TimerInfo{c.id, c.interval, !c.disabled};
        }
    }
}

const ControlTemplate* Form::find(std::string_view name) const {
    for (const ControlTemplate& c : dialogTemplate().controls) {
        if (c.name == name) {
            return &c;
        }
    }
    return nullptr;
}

Window* Form::control(std::string_view name) const {
    const ControlTemplate* c = find(name);
    return c != nullptr ? item(c->id) : nullptr;
}

void Form::onClick(std::string name, std::function<void()> handler) {
    if (const ControlTemplate* c = find(name)) {
        onControl(0, c->id, std::move(handler));
    }
}

void Form::onChange(std::string name, std::function<void()> handler) {
    const ControlTemplate* c = find(name);
    if (c == nullptr) {
        return;
    }
    switch (c->kind) {
        case ControlKind::ComboBox:
        case ControlKind::ImageCombo:
            onControl(cbn::kSelChange, c->id, std::move(handler));
            break;
        case ControlKind::ListBox:
            onControl(lbn::kSelChange, c->id, std::move(handler));
            break;
        case ControlKind::Edit:
            onControl(en::kChange, c->id, std::move(handler));
            break;
        case ControlKind::ListView:
            onNotify(lvn::kItemChanged, c->id,
                     [h = std::move(handler)](NotifyHeader&, LResult&) { h(); });
            break;
        default:
            onControl(0, c->id, std::move(handler));
            break;
    }
}

void Form::onTimer(std::string name, std::function<void()> handler) {
    timerHandlers_[std::move(name)] = std::move(handler);
}

void Form::startTimer(TimerInfo& t) {
    killTimer(t.id);
    if (t.enabled && t.interval > 0 && exists()) {
        setTimer(t.id, Duration(t.interval));
    }
}

void Form::setTimerEnabled(std::string_view name, bool on) {
    auto it = timers_.find(name);
    if (it != timers_.end()) {
        it->second.enabled = on;
        startTimer(it->second);
    }
}

void Form::setTimerInterval(std::string_view name, int milliseconds) {
    auto it = timers_.find(name);
    if (it != timers_.end()) {
        it->second.interval = milliseconds;
        startTimer(it->second);
    }
}

bool Form::onInitDialog() {
    for (auto& [name, t] : timers_) {
        startTimer(t);
    }
    WindowHandle self = handle();
    onLoad();
    return isWindow(self);
}

LResult Form::defaultProc(Message& m) {
    if (m.id == msg::kTimer) {
        for (auto& [name, t] : timers_) {
            if (t.id == m.wParam) {
                auto handler = timerHandlers_.find(name);
                if (handler != timerHandlers_.end()) {
                    handler->second();
                }
                return 0;
            }
        }
    }
    if (m.id == msg::kClose) {
        unload();
        return 0;
    }
    return Dialog::defaultProc(m);
}

bool Form::load(Window* parent) {
    if (exists()) {
        return true;
    }
    if (!createModeless(parent)) {
        return false;
    }
    if (exists()) {
        show(Show::Normal);
    }
    return exists();
}

LResult Form::showModal() {
    return runModal();
}

void Form::unload() {
    if (!exists()) {
        return;
    }
    onUnload();
    if (isModal()) {
        endDialog(0);
    } else {
        destroy();
    }
}

}  // namespace platform::ui
