// The host of the window model: what a desktop shows in windows of its own and what the user
// answers there (message boxes, the file and folder dialogs, popup-menu choices) and what it
// hands to other programs: HTML help, the shell's open verb, sounds.
//
// The display a program chooses serves the process with its host (the console's on a terminal,
// platform/console.h; the X11 display's on a desktop, platform/x11display.h); without one the
// headless host answers (platform/ui/headless_host.h). Tests install the scripted host of the
// test-support library (platform/testing/scripted_host.h).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/message.h"

namespace platform::ui {

class Menu;
class Window;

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
constexpr unsigned kDisplayTopic = 0x0000;
constexpr unsigned kDisplayTableOfContents = 0x0001;
}  // namespace helpcmd

struct HelpRequest {
    WindowHandle owner{};
    std::string file{};
    unsigned command = helpcmd::kDisplayTopic;
    std::string topic{};
};

// Show modes of shell requests.
namespace showmode {
constexpr int kHide = 0;
constexpr int kNormal = 1;
constexpr int kMinimized = 2;
constexpr int kMaximized = 3;
}  // namespace showmode

struct ShellRequest {
    WindowHandle owner{};
    std::string verb;  // "" is the default verb
    std::string file{};
    std::string parameters{};
    std::string folder{};
    int show = showmode::kNormal;
};

struct SoundRequest {
    std::string file;  // empty: stop the sound playing
    bool async = true;
};

// Kinds of system sounds for beep().
namespace beepkind {
constexpr unsigned kDefault = 0x0;
constexpr unsigned kError = 0x10;
constexpr unsigned kQuestion = 0x20;
constexpr unsigned kExclamation = 0x30;
constexpr unsigned kAsterisk = 0x40;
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
    // The calling thread's queue ran dry in pumpMessages: a long operation lets its windows
    // work between its steps (a job's progress dialog and its Cancel). A host with a display of
    // its own shows what changed and injects what its user did: true when it injected
    // something. A host without a display answers false.
    virtual bool displayPumped() { return false; }
    // A top-level window of the calling thread is about to be destroyed; its controls still
    // hold what they last showed.
    virtual void windowClosing(Window& window) { (void)window; }
};

// The host of the process: the one a scope put in place (ScopedHost), else the one installed
// for the process, else the headless host. It serves the in-process libraries the program
// loads as well.
Host& host();
// Makes `host` the host of the process for the rest of its life, as a display does when the
// program chooses it or it opens; a ScopedHost still replaces it for its scope.
void installHost(Host& host);
class ScopedHost {
  public:
    explicit ScopedHost(Host& replacement);
    ~ScopedHost();
    ScopedHost(const ScopedHost&) = delete;
    ScopedHost& operator=(const ScopedHost&) = delete;

  private:
    Host* previous_;
};

// Plays a sound request through the desktop's sound system (an empty file stops the sound
// playing); false when it cannot be played, a machine without sound among the reasons.
bool playOnDevice(const SoundRequest& request);


}  // namespace platform::ui
