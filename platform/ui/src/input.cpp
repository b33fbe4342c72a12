// User input: the one entry point that turns a user's action into the messages a desktop
// delivers.
#include "platform/ui/input.h"

#include <algorithm>
#include <utility>

#include "internal.h"
#include "keyboard_state.h"
#include "platform/ui/desktop.h"
#include "platform/ui/keyboard.h"
#include "platform/ui/menu.h"
#include "platform/ui/tray.h"
#include "platform/ui/window.h"
#include "platform/ui/window_table.h"

namespace platform::ui {

namespace {

// The window that takes mouse input at `p` (client coordinates of `w`): a window answering
// hit::Transparent hands it to its parent.
Window* mouseTarget(Window* w, Point& p, LResult& hitCode) {
    for (;;) {
        Point screen = w->clientToScreen(p);
        hitCode = w->send(msg::kHitTest, 0, pointParam(screen));
        if (hitCode == hit::kTransparent && w->parent() != nullptr) {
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
        post(h, msg::kMouseLeave, 0, 0);
    }
}

MessageId buttonMessage(MouseButton b, int kind) {
    if (b == MouseButton::Left) {
        return kind == 0   ? msg::kLeftButtonDown
               : kind == 1 ? msg::kLeftButtonUp
                           : msg::kLeftButtonDoubleClick;
    }
    return kind == 0   ? msg::kRightButtonDown
           : kind == 1 ? msg::kRightButtonUp
                       : msg::kRightButtonDoubleClick;
}

// A press or release on a tray icon: its callback message to its window, a second press on
// the same icon within the double-click time as a double click.
void trayButton(WindowSystem& sys, const InputEvent& e) {
    const bool down = e.kind == InputEvent::Kind::TrayButtonDown;
    const unsigned bit = e.button == MouseButton::Left ? 1u : 2u;
    sys.buttonsDown = down ? (sys.buttonsDown | bit) : (sys.buttonsDown & ~bit);
    const std::optional<tray::Entry> icon = tray::find(e.window, e.key);
    if (!icon || icon->record.callbackMessage == 0) {
        return;
    }
    const MessageId callback = icon->record.callbackMessage;
    int kind = 1;
    if (down) {
        const auto now = clock::monotonic();
        WindowSystem::LastTrayPress& last = sys.lastTrayPress;
        const bool twice = last.valid && last.window == e.window && last.icon == e.key &&
                           last.button == e.button && now - last.when <= clockSpan(sys.doubleClick);
        sys.lastPress.valid = false;
        if (twice) {
            last.valid = false;
            kind = 2;
        } else {
            last = {e.window, e.key, e.button, now, true};
            kind = 0;
        }
    }
    post(e.window, callback, e.key, static_cast<LParam>(buttonMessage(e.button, kind)));
}

// Keys while Alt goes down and up alone, and the key after it: true when the window menu's
// keyboard took the key. Space after an Alt tap opens the window menu of the window that went
// into menu mode, Esc leaves that mode; any other key leaves it and goes on as usual.
bool keyMenuTakes(WindowSystem& sys, const InputEvent& e) {
    if (e.kind == InputEvent::Kind::Character) {
        const char swallowed = std::exchange(sys.swallowedCharacter, '\0');
        return swallowed != '\0' && e.character == swallowed;
    }
    if (e.kind != InputEvent::Kind::KeyDown) {
        return false;
    }
    sys.swallowedCharacter = '\0';
    if (e.key == key::kAlt) {
        sys.altAlone = true;
        sys.keyMenu = {};
        return false;
    }
    sys.altAlone = false;
    const WindowHandle menuWindow = std::exchange(sys.keyMenu, {});
    if (!menuWindow || e.alt) {
        return false;
    }
    if (e.key == key::kSpace) {
        sys.swallowedCharacter = ' ';
        post(menuWindow, msg::kSysCommand, syscmd::kKeyMenu, ' ');
        return true;
    }
    return e.key == key::kEscape;
}

}  // namespace

void restartHoverTimer(WindowSystem& sys);

void inject(const InputEvent& e) {
    auto& sys = WindowSystem::get();
    Window* w = fromHandle(e.window);
    const bool mouse = e.kind == InputEvent::Kind::MouseMove ||
                       e.kind == InputEvent::Kind::ButtonDown || e.kind == InputEvent::Kind::ButtonUp;
    if (mouse && w != nullptr) {
        sys.pointer = w->clientToScreen(e.point);
    }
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
            LResult hitCode = hit::kClient;
            Window* target = mouseReceiver(w, p, hitCode);
            leaveTracked(sys, target);
            sys.pointerWindow = target->handle();
            if (sys.tracking.window == target->handle()) {
                sys.tracking.point = p;
                if (sys.tracking.hover) {
                    restartHoverTimer(sys);
                }
            }
            target->send(msg::kSetCursor, target->handle().value,
                         static_cast<LParam>((hitCode & 0xFFFF) | (msg::kMouseMove << 16)));
            post(target->handle(), msg::kMouseMove, 0, pointParam(p));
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
            if (down) {
                sys.altAlone = false;
                sys.keyMenu = {};
            }
            if (w == nullptr) {
                return;
            }
            Point p = e.point;
            LResult hitCode = hit::kClient;
            Window* target = mouseReceiver(w, p, hitCode);
            if (down) {
                if (Window* top = target->topLevel(); top != nullptr && !top->isActive()) {
                    top->activate();
                }
                if (hitCode == hit::kCaption && e.button == MouseButton::Left) {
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
                sys.lastTrayPress.valid = false;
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
            if (e.kind != InputEvent::Kind::Character) {
                noteKeyEvent(e.key, e.kind == InputEvent::Kind::KeyDown);
            }
            if (keyMenuTakes(sys, e)) {
                return;
            }
            // The Alt key itself is a system key, pressed and released.
            const bool alt = e.alt || e.key == key::kAlt;
            Window* target = w != nullptr ? w : focusWindow();
            if (target == nullptr) {
                target = activeWindow();
            }
            if (target == nullptr) {
                return;
            }
            if (e.kind == InputEvent::Kind::Character) {
                post(target->handle(), msg::kChar, static_cast<unsigned char>(e.character), 0);
            } else if (e.kind == InputEvent::Kind::KeyDown) {
                post(target->handle(), alt ? msg::kSysKeyDown : msg::kKeyDown, e.key,
                     alt ? (1 << 29) : 0);
            } else {
                post(target->handle(), alt ? msg::kSysKeyUp : msg::kKeyUp, e.key,
                     alt ? (1 << 29) : 0);
            }
            return;
        }
        case InputEvent::Kind::Activate:
            sys.keyMenu = {};
            if (w != nullptr) {
                w->topLevel()->activate();
            }
            return;
        case InputEvent::Kind::ActivateOtherApp: {
            sys.altAlone = false;
            sys.keyMenu = {};
            Window* old = activeWindow();
            sys.active = {};
            if (old != nullptr) {
                old->send(msg::kActivate, 0, 0);
            }
            return;
        }
        case InputEvent::Kind::SystemCommand:
            if (w != nullptr) {
                post(w->handle(), msg::kSysCommand, e.key, 0);
            }
            return;
        case InputEvent::Kind::DropFiles:
            if (Window* target = w != nullptr ? fileDropTarget(*w) : nullptr) {
                sys.droppedFiles = e.files;
                post(target->handle(), msg::kDropFiles, 0,
                     reinterpret_cast<LParam>(&sys.droppedFiles));
            }
            return;
        case InputEvent::Kind::ChooseItem:
            if (w != nullptr) {
                post(w->handle(), msg::kChooseItem, e.key, 0);
            }
            return;
        case InputEvent::Kind::MenuCommand:
            // Only an enabled command item of the bar's menus can be picked.
            if (w != nullptr) {
                Window* top = w->topLevel();
                const MenuItem* item =
                    top->menuBar() != nullptr ? top->menuBar()->find(e.key) : nullptr;
                if (item != nullptr && !item->separator && !item->grayed && !item->submenu) {
                    post(top->handle(), msg::kCommand, commandParam(e.key, 0), 0);
                }
            }
            return;
        case InputEvent::Kind::TrayButtonDown:
        case InputEvent::Kind::TrayButtonUp:
            trayButton(sys, e);
            return;
        case InputEvent::Kind::TrayPointerLeave:
            sys.lastTrayPress.valid = false;
            return;
    }
}

Window* fileDropTarget(Window& window) {
    for (Window* w = &window; w != nullptr; w = w->parent()) {
        if ((w->exStyle() & exstyle::kAcceptFiles) != 0) {
            return w;
        }
    }
    return nullptr;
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
            post(h, msg::kMouseHover, 0, pointParam(s.tracking.point));
        }
    });
}

}  // namespace platform::ui
