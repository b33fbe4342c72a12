// The display of the process: made once by the registered back-end, or replaced for a scope.
#include <mutex>

#include "internal.h"
#include "platform/ui/display.h"
#include "platform/ui/window.h"

namespace platform::ui {

namespace {

struct DisplayState {
    std::mutex mutex;
    DisplayFactory factory;
    bool made = false;
    std::unique_ptr<Display> own;
    Display* current = nullptr;
    bool replaced = false;
};

DisplayState& state() {
    // Never destroyed: windows of other threads may still report while the process ends.
    static DisplayState* s = new DisplayState();
    return *s;
}

}  // namespace

void setDisplayFactory(DisplayFactory factory) {
    DisplayState& s = state();
    std::lock_guard lock(s.mutex);
    s.factory = std::move(factory);
}

Display* display() {
    DisplayState& s = state();
    DisplayFactory factory;
    {
        std::lock_guard lock(s.mutex);
        if (s.replaced || s.made || !s.factory) {
            return s.current;
        }
        s.made = true;
        factory = s.factory;
    }
    std::unique_ptr<Display> made = factory();
    std::lock_guard lock(s.mutex);
    s.own = std::move(made);
    if (!s.replaced) {
        s.current = s.own.get();
    }
    return s.current;
}

Display* displayIfMade() {
    DisplayState& s = state();
    std::lock_guard lock(s.mutex);
    return s.current;
}

ScopedDisplay::ScopedDisplay(Display* replacement) {
    DisplayState& s = state();
    std::lock_guard lock(s.mutex);
    previous_ = s.current;
    hadPrevious_ = s.replaced;
    s.current = replacement;
    s.replaced = true;
}

ScopedDisplay::~ScopedDisplay() {
    DisplayState& s = state();
    std::lock_guard lock(s.mutex);
    s.current = previous_;
    s.replaced = hadPrevious_;
}

std::string plainCaption(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '&') {
            out += text[i];
        } else if (i + 1 < text.size() && text[i + 1] == '&') {
            out += '&';
            ++i;
        }
    }
    return out;
}

void notifyDisplay(Window& window, DisplayChange change) {
    Display* d = display();
    if (d == nullptr || !window.exists()) {
        return;
    }
    Window* top = window.topLevel();
    if (change == DisplayChange::Painted && !top->isVisible()) {
        return;
    }
    d->windowChanged(*top, change);
}

}  // namespace platform::ui
