// User input: the one entry point through which every action of the user (mouse, keys,
// activation, window-menu choices, clicks on tray icons) enters the model.
#pragma once

#include <string>
#include <vector>

#include "platform/ui/message.h"

namespace platform::ui {

class Window;

enum class MouseButton { Left, Right };

struct InputEvent {
    enum class Kind {
        MouseMove,
        ButtonDown,
        ButtonUp,
        KeyDown,
        KeyUp,
        Character,
        Activate,          // the user brings `window` to the front
        ActivateOtherApp,  // the user switches to another program
        SystemCommand,     // a window-menu choice (`key` holds the command)
        DropFiles,         // files dropped on `window` (the paths in `files`)
        ChooseItem,        // the user picks item `key` of a list-like control
        MenuCommand,       // the user picks command `key` from the menu bar of `window`
        // The user presses or releases `button` on the notification-area icon `key` of
        // `window` (platform/ui/tray.h).
        TrayButtonDown,
        TrayButtonUp,
        // The pointer leaves the notification area: the next press on an icon is a first one.
        TrayPointerLeave,
    };
    Kind kind = Kind::MouseMove;
    WindowHandle window;  // the window under the pointer, or the target
    Point point;          // in the window's client coordinates
    MouseButton button = MouseButton::Left;
    unsigned key = 0;
    bool alt = false;
    char character = 0;
    std::vector<std::string> files{};
};

// Turns one user action into the messages a desktop delivers (posted to the queue, except
// where a desktop sends them). Mouse input goes to the capturing window when there is one;
// a window that answers hit::Transparent passes it to its parent; a press on hit::Caption
// starts dragging the top-level window; a second press within the double-click time becomes
// a double click; keys go to the focus window (Alt with a key gives msg::SysKeyDown). A press
// or release on a tray icon posts the icon's callback message to its window (wParam the icon
// id, lParam the mouse message); a second press on the same icon within the double-click time
// arrives as a double click, as the desktop's notification area delivers it. Dropped files go
// to the window that takes them (fileDropTarget), as msg::kDropFiles; none takes them where no
// window accepts files.
void inject(const InputEvent& event);

// The window that takes files dropped on `window`: the window itself or its nearest ancestor
// with exstyle::kAcceptFiles, as the desktop hands a drop to the window that registered for
// it; null when none accepts files.
Window* fileDropTarget(Window& window);

}  // namespace platform::ui
