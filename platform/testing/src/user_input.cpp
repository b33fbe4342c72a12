#include "platform/testing/user_input.h"
#include "platform/ui/input.h"
#include "platform/ui/message_queue.h"
#include "platform/ui/window.h"
#include "platform/ui/window_table.h"

#include <utility>

namespace platform::ui {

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
