// The desktop's shared state: screen, double-click time, active, focus and capture windows,
// cursor and mouse buttons.
#include "platform/ui/desktop.h"

#include <utility>

#include "internal.h"
#include "platform/ui/window.h"
#include "platform/ui/window_table.h"

namespace platform::ui {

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
void clearFocus() {
    auto& sys = WindowSystem::get();
    const WindowHandle old = std::exchange(sys.focus, WindowHandle{});
    if (Window* o = fromHandle(old)) {
        o->send(msg::kKillFocus, 0);
    }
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

Point cursorPosition() {
    if (Display* d = displayIfMade()) {
        if (const std::optional<Point> p = d->pointerPosition()) {
            return *p;
        }
    }
    return WindowSystem::get().pointer;
}

bool isMouseButtonDown(MouseButton button) {
    return (WindowSystem::get().buttonsDown & (button == MouseButton::Left ? 1u : 2u)) != 0;
}

}  // namespace platform::ui
