// The window model on an X11 display.
//
// Each top-level window of the model becomes an X window the size of its client area; the
// window manager draws the frame and caption from the title. Its content is drawn from the
// model (the rasters its windows painted, their text laid out by Pango with the DejaVu fonts)
// whenever the model paints or the server asks for it; the user's mouse and keys enter the model
// through ui::inject on the window's own thread. Tray icons dock in the desktop's notification
// area by the freedesktop system-tray protocol, and the top-level windows of other programs
// (a browser's) take part in the model's window list as windows whose title is the X title.
//
// A program chooses its display at start-up (platform/displays.h): this display when `DISPLAY`
// is set and `QUORVANE_DISPLAY` is not `console`, else the console (platform/console.h).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/ui/display.h"
#include "platform/ui/headless_host.h"
#include "platform/ui/window.h"

namespace platform::x11display {

// Whether a program chooses this display.
bool chosen();

// Offers this display to the window model, once (later calls change nothing): the model opens
// it when it first needs a display, and its host then serves the process. When it cannot be
// opened, a line on standard error says so and the host the process had goes on serving (the
// console's, which the choice of the display installs first).
void offer();

class X11Display final : public ui::Display {
  public:
    // Connects to the display `name` (empty: $DISPLAY); null when it cannot be opened.
    static std::unique_ptr<X11Display> open(const std::string& name = {});
    ~X11Display() override;
    X11Display(const X11Display&) = delete;
    X11Display& operator=(const X11Display&) = delete;

    void windowChanged(ui::Window& window, ui::DisplayChange change) override;
    void windowDestroyed(ui::Window& window) override;
    void trayChanged(ui::TrayAction action, const ui::TrayIconRecord& record) override;
    bool flush() override;
    // The server's keymap: the whole keyboard, whatever window has the focus.
    std::optional<bool> keyDown(unsigned key) override;
    // The server's pointer on the screen.
    std::optional<ui::Point> pointerPosition() override;
    // The font's base units as Pango lays it out with the DejaVu fonts.
    std::optional<ui::BaseUnits> baseUnits(const ui::Font& font) override;

    // The X window that shows a top-level window of the model, or that shows a tray icon; 0
    // while there is none.
    std::uint32_t windowOf(ui::WindowHandle window) const;
    std::uint32_t trayWindowOf(ui::WindowHandle window, unsigned id) const;
    // Chooses an item of a popup menu on the display: the command id, 0 when dismissed.
    unsigned chooseMenuItem(const ui::MenuRequest& request);

    struct Impl;

  private:
    explicit X11Display(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

// The host of a program on this display: message boxes, the file and folder dialogs and popup
// menus show on the display, modal windows wait for the display's input; help files, web
// addresses and documents open with the desktop's programs, sounds play on its sound system.
class X11Host : public ui::HeadlessHost {
  public:
    explicit X11Host(X11Display& display);
    int messageBox(const ui::MessageBoxRequest& request) override;
    std::optional<std::vector<std::string>> fileDialog(const ui::FileDialogRequest& request) override;
    std::optional<std::string> browseFolder(const ui::FolderRequest& request) override;
    unsigned chooseMenuItem(const ui::MenuRequest& request) override;
    bool displayModal(ui::Window& window) override;
    bool htmlHelp(const ui::HelpRequest& request) override;
    std::intptr_t shellExecute(const ui::ShellRequest& request) override;
    bool playSound(const ui::SoundRequest& request) override;

  private:
    X11Display& display_;
};

}  // namespace platform::x11display
