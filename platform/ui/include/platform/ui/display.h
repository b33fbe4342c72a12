// A display of the window model: a back-end that mirrors the model's top-level windows on a
// screen of its own and feeds its user's actions back through ui::inject.
//
// The model stays the one source of truth. It tells the display what changed on its top-level
// windows and tray icons, always on the thread that owns the window, and calls flush() when a
// thread's queue has nothing left to do, so a display draws once per pass rather than once
// per control, and feeds its user's actions one at a time between the messages they cause.
// Without a display (no back-end offered, or none that could start) the model runs headless,
// as it does in tests and on the console.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/ui/dialog_units.h"
#include "platform/ui/tray.h"

namespace platform::ui {

class Window;

enum class DisplayChange {
    Created,  // a top-level window exists
    Shown,    // shown or hidden (Window::isShown tells which)
    Moved,    // moved or resized
    Retitled,
    Painted,  // the window or one of its children painted
};

class Display {
  public:
    virtual ~Display() = default;
    // `window` is the top-level window; called on its thread.
    virtual void windowChanged(Window& window, DisplayChange change) = 0;
    // A top-level window is being destroyed (its object still exists); called on its thread.
    virtual void windowDestroyed(Window& window) = 0;
    // A tray icon was added, changed or removed, with the record as the notification area now
    // holds it.
    virtual void trayChanged(TrayAction action, const TrayIconRecord& record) = 0;
    // The calling thread's queue is idle: take the user's next action (true when there was one;
    // the queue then runs what it caused before asking again), else draw what changed.
    virtual bool flush() = 0;
    // Whether `key` (a key:: code) is held down on the whole keyboard, whatever window has the
    // focus; empty when the display cannot tell. Called from any thread.
    virtual std::optional<bool> keyDown(unsigned key) {
        (void)key;
        return std::nullopt;
    }
    // Where the pointer is on the screen; empty when the display cannot tell. Called from any
    // thread.
    virtual std::optional<Point> pointerPosition() { return std::nullopt; }
    // The base units of `font` as the display draws it (platform/ui/dialog_units.h); empty when
    // the display draws text in the model's own metrics, where a dialog unit is a pixel.
    virtual std::optional<BaseUnits> baseUnits(const Font& font) {
        (void)font;
        return std::nullopt;
    }
};

// Makes the display of the process when the model first needs one; returns null when there is
// no screen to show on.
using DisplayFactory = std::function<std::unique_ptr<Display>()>;
// A display back-end offers itself when the program chooses it (platform/displays.h); once the
// display is made, a later offer changes nothing.
void setDisplayFactory(DisplayFactory factory);
// The display of the process, made by the factory on first use; null when headless.
Display* display();
// The display of the process if it has been made; never makes one.
Display* displayIfMade();
// Replaces the display for a scope (tests); null makes the model headless.
class ScopedDisplay {
  public:
    explicit ScopedDisplay(Display* replacement);
    ~ScopedDisplay();
    ScopedDisplay(const ScopedDisplay&) = delete;
    ScopedDisplay& operator=(const ScopedDisplay&) = delete;

  private:
    Display* previous_;
    bool hadPrevious_;
};

// A caption as a display shows it and its user types it: without the '&' that marks the access
// key ("&&" is one '&').
std::string plainCaption(std::string_view text);

}  // namespace platform::ui
