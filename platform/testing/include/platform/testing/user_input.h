// A user at the window model's one input entry point, for tests: each action injects the events
// a desktop would see (ui::inject) and pumps the calling thread's queue.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/input.h"
#include "platform/ui/window.h"

namespace platform::ui {

namespace user {
void moveMouse(Window& w, Point p);
void moveMouse(Window& w);  // to the centre
void leave(Window& w);      // the pointer leaves `w` for a place outside every window
void press(Window& w, Point p, MouseButton b = MouseButton::Left);
void release(Window& w, Point p, MouseButton b = MouseButton::Left);
void click(Window& w, Point p, MouseButton b = MouseButton::Left);
void click(Window& w);
void rightClick(Window& w, Point p);
void doubleClick(Window& w, Point p);
void doubleClick(Window& w);
void drag(Window& w, Point from, Point to);
void keyDown(unsigned key, bool alt = false);
void keyUp(unsigned key, bool alt = false);
void pressKey(unsigned key, bool alt = false);  // down and up
void type(std::string_view text);
void activate(Window& w);
void switchToOtherApplication();
void chooseSystemCommand(Window& w, unsigned command);
void dropFiles(Window& w, std::vector<std::string> files);
void chooseItem(Window& w, int index);
void chooseMenuCommand(Window& w, unsigned command);
}  // namespace user

}  // namespace platform::ui
