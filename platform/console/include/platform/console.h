// The window model on the console: a program run from a terminal shows its windows as text
// and its user types commands.
//
// The host prints each message box and reads the answer (a button name such as "yes" or
// "ok", or its first letter) from the input; at the end of the input the box takes its
// default button. File and folder dialogs read a path (an empty line cancels); popup menus
// read an item's caption or command number (an empty line dismisses). A document the shell
// opens is shown as text (the end of a long one, with where the whole file is); help, other
// shell requests and sounds are printed and reported as done.
//
// A modal window (dialog, property sheet, wizard, form) is printed with its visible controls
// in tab order, each actionable one with its number, then the icons of the notification area;
// a hidden window is left out, and a shown modeless window the modal window owns is printed and
// driven in its place. The host reads commands for it: a button's caption or number
// clicks it (owner-drawn buttons and windows of the program's own classes too); `check`,
// `uncheck`, `type`, `select` and `tab` act on the named control; `context`, `open` and `key`
// right-click, double-click (a control, or a row of a list) and press a key in it; `menu`
// chooses from the menu bar and `window` from the window menu; `close` is the close box;
// `tray` lists the icons and `tray <n> click|double|menu` clicks one; `drop` drops paths on the
// window as a file manager drops files; `help` lists them. Each
// command enters as user input through ui::inject, so the program's handlers run as for a
// click. The window is printed again when it changed or another window took over. At the end
// of the input a shown window is closed as by its close box; a hidden one (a program in the
// notification area) is left running. One worker thread reads the input for the boxes, menus
// and windows alike, so the window's timers and posted messages run while a line is awaited.
//
// A long operation that lets its windows work between its steps (ui::pumpMessages: a job with
// its progress dialog) has its window printed when it opens and, as it changes, at most twice
// a second, its last state when it closes; the lines typed meanwhile are its commands, and what
// is typed before it closes that it has not taken is dropped, never handed to the window
// underneath. The end of the input leaves it running.
//
// A program chooses its display at start-up (platform/displays.h): the console unless the X11
// display is chosen and opens.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/ui/headless_host.h"
#include "platform/ui/host.h"
#include "platform/ui/window.h"

namespace platform::console {

// Makes the console on standard input and output the host of the process, once (later calls
// change nothing); a display that opens later serves instead.
void install();

class ConsoleHost : public ui::HeadlessHost {
  public:
    ConsoleHost(std::istream& in, std::ostream& out);
    // Waits for a line being read; close the input first when it is a pipe that stays open.
    ~ConsoleHost() override;

    int messageBox(const ui::MessageBoxRequest& request) override;
    std::optional<std::vector<std::string>> fileDialog(
        const ui::FileDialogRequest& request) override;
    std::optional<std::string> browseFolder(const ui::FolderRequest& request) override;
    unsigned chooseMenuItem(const ui::MenuRequest& request) override;
    // Printed as the headless host prints them; help reports whether its file exists (the
    // caller reports a missing one) and sounds play on the machine's sound device.
    bool htmlHelp(const ui::HelpRequest& request) override;
    bool playSound(const ui::SoundRequest& request) override;
    bool displayModal(ui::Window& window) override;
    bool displayPumped() override;
    void windowClosing(ui::Window& window) override;
    // A document (a file of the machine that is not a program) is shown on the console;
    // anything else is printed as the headless host prints it.
    std::intptr_t shellExecute(const ui::ShellRequest& request) override;

  private:
    class Input;
    class Display;
    std::optional<std::string> readLine();
    // Asks for one of the buttons (id and name) until the input names one; `onEmpty` for an
    // empty line, `onEnd` at the end of the input.
    int askButton(const std::vector<std::pair<int, const char*>>& buttons, int onEmpty, int onEnd);
    std::unique_ptr<Input> input_;
    std::unique_ptr<Display> display_;
};

}  // namespace platform::console
