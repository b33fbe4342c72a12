// The host of the window model: what a desktop shows in windows of its own and what the user
// answers there — message boxes, the file and folder dialogs, popup-menu choices — and what it
// hands to other programs: HTML help, the shell's open verb, sounds.
//
// A program run without a screen uses the ConsoleHost, which prints each box and reads the
// answer from its input, and shows the program's modal windows as text. Tests install the
// scripted host of the test-support library (platform/testing/scripted_host.h).
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/ui.h"
#include "platform/ui_dialog.h"

namespace platform::ui {

struct MessageBoxRequest {
    WindowHandle owner{};
    std::string text{};
    std::string caption{};
    unsigned style = 0;  // mb:: flags
};

struct FileDialogRequest {
    WindowHandle owner{};
    bool open = true;
    bool multiSelect = false;
    std::string filter;  // "Text (*.txt)|*.txt|All Files (*.*)|*.*||"
    std::string defaultExtension{};
    std::string fileName{};
    std::string initialFolder{};
    std::string title{};
};

struct FolderRequest {
    WindowHandle owner{};
    std::string title{};
    std::string initialFolder{};
};

// HTML help commands.
namespace helpcmd {
constexpr unsigned DisplayTopic = 0x0000;
constexpr unsigned DisplayTableOfContents = 0x0001;
}  // namespace helpcmd

struct HelpRequest {
    WindowHandle owner{};
    std::string file{};
    unsigned command = helpcmd::DisplayTopic;
    std::string topic{};
};

// Show modes of shell requests.
namespace showmode {
constexpr int Hide = 0;
constexpr int Normal = 1;
constexpr int Minimized = 2;
constexpr int Maximized = 3;
}  // namespace showmode

struct ShellRequest {
    WindowHandle owner{};
    std::string verb;  // "" is the default verb
    std::string file{};
    std::string parameters{};
    std::string folder{};
    int show = showmode::Normal;
};

struct SoundRequest {
    std::string file;  // empty: stop the sound playing
    bool async = true;
};

// Kinds of system sounds for beep().
namespace beepkind {
constexpr unsigned Default = 0x0;
constexpr unsigned Error = 0x10;
constexpr unsigned Question = 0x20;
constexpr unsigned Exclamation = 0x30;
constexpr unsigned Asterisk = 0x40;
}  // namespace beepkind

struct MenuRequest {
    WindowHandle owner{};
    const Menu* menu = nullptr;
    Point at{};
    unsigned flags = 0;
};

class Host {
  public:
    virtual ~Host() = default;
    // Returns the id of the button pressed (id::Ok, id::Yes, ...).
    virtual int messageBox(const MessageBoxRequest& request) = 0;
    // The chosen paths, or nothing when cancelled.
    virtual std::optional<std::vector<std::string>> fileDialog(
        const FileDialogRequest& request) = 0;
    virtual std::optional<std::string> browseFolder(const FolderRequest& request) = 0;
    // True when the help viewer opened the file.
    virtual bool htmlHelp(const HelpRequest& request) = 0;
    // Above 32 on success, as the shell answers.
    virtual std::intptr_t shellExecute(const ShellRequest& request) = 0;
    virtual bool playSound(const SoundRequest& request) = 0;
    virtual void beep(unsigned kind) = 0;
    // The command id chosen from a popup menu, 0 when dismissed.
    virtual unsigned chooseMenuItem(const MenuRequest& request) = 0;
    // The modal loop of `window` has nothing to do. A host with a display of its own shows the
    // window there and injects what its user does: true when it injected something (the loop
    // looks at its queue again), false when the loop may wait; a user's later action then
    // posts to the window to wake the loop. A host without a display answers false.
    virtual bool displayModal(Window& window) {
        (void)window;
        return false;
    }
};

// The host of the process (a ConsoleHost on standard input and output unless replaced). A
// replacement holds for the in-process libraries the program loads as well.
Host& host();
class ScopedHost {
  public:
    explicit ScopedHost(Host& replacement);
    ~ScopedHost();
    ScopedHost(const ScopedHost&) = delete;
    ScopedHost& operator=(const ScopedHost&) = delete;

  private:
    Host* previous_;
};

// The buttons of a message box of that style (mb:: flags), in order: id and caption.
std::vector<std::pair<int, const char*>> messageBoxButtons(unsigned style);

// Plays a sound request through the desktop's sound system (an empty file stops the sound
// playing); false when it cannot be played, a machine without sound among the reasons.
bool playOnDevice(const SoundRequest& request);

// A message box through the host; the owner stays disabled while it shows.
int messageBox(Window* owner, std::string_view text, std::string_view caption, unsigned style);

// Prints each box with its buttons and reads the answer (a button name such as "yes" or
// "ok", or its first letter) from the input; at the end of the input the box takes its
// default button. File and folder dialogs read a path (an empty line cancels); popup menus
// read an item's caption or command number (an empty line dismisses). Help, shell requests and
// sounds are printed; shell requests are reported as done, help as opened when its file
// exists, and sounds play on the machine's sound device.
//
// A modal window (dialog, property sheet, wizard, form) is printed with its visible controls
// in tab order, each actionable one with its number, then the icons of the notification area;
// a hidden window is left out, and a shown modeless window the modal window owns is printed and
// driven in its place. The host reads commands for it: a button's caption or number
// clicks it (owner-drawn buttons and windows of the program's own classes too); `check`,
// `uncheck`, `type`, `select` and `tab` act on the named control; `menu` chooses from the menu
// bar and `window` from the window menu; `close` is the close box;
// `tray` lists the icons and `tray <n> click|double|menu` clicks one; `help` lists them. Each
// command enters as user input through ui::inject, so the program's handlers run as for a
// click. The window is printed again when it changed or another window took over. At the end
// of the input a shown window is closed as by its close box; a hidden one (a program in the
// notification area) is left running. One worker thread reads the input for the boxes, menus
// and windows alike, so the window's timers and posted messages run while a line is awaited.
class ConsoleHost : public Host {
  public:
    ConsoleHost(std::istream& in, std::ostream& out);
    // Waits for a line being read; close the input first when it is a pipe that stays open.
    ~ConsoleHost() override;

    int messageBox(const MessageBoxRequest& request) override;
    std::optional<std::vector<std::string>> fileDialog(const FileDialogRequest& request) override;
    std::optional<std::string> browseFolder(const FolderRequest& request) override;
    bool htmlHelp(const HelpRequest& request) override;
    std::intptr_t shellExecute(const ShellRequest& request) override;
    bool playSound(const SoundRequest& request) override;
    void beep(unsigned kind) override;
    unsigned chooseMenuItem(const MenuRequest& request) override;
    bool displayModal(Window& window) override;

  private:
    class Input;
    class Display;
    std::optional<std::string> readLine();
    // Asks for one of the buttons (id and name) until the input names one; `onEmpty` for an
    // empty line, `onEnd` at the end of the input.
    int askButton(const std::vector<std::pair<int, const char*>>& buttons, int onEmpty, int onEnd);
    std::ostream& out_;
    std::unique_ptr<Input> input_;
    std::unique_ptr<Display> display_;
};

}  // namespace platform::ui
