// An X server of the test's own (Xvfb on a display number it picks itself), the tools a user's
// hands are made of (xdotool), and pictures of X windows compared with reference pictures.
#pragma once

#include <sys/types.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/draw.h"

namespace platform::testing {

class Xvfb {
  public:
    // Starts Xvfb with one 24-bit screen of `width` x `height`; available() is false when Xvfb
    // is not installed or did not start.
    explicit Xvfb(int width = 1024, int height = 768);
    ~Xvfb();
    Xvfb(const Xvfb&) = delete;
    Xvfb& operator=(const Xvfb&) = delete;

    bool available() const { return pid_ > 0; }
    // ":<number>".
    const std::string& name() const { return name_; }

  private:
    pid_t pid_ = -1;
    std::string name_;
};

// Whether the X server and the tools of these tests are installed.
bool haveXvfb();

// A real window manager on the display: openbox, with the configuration it ships, in a home
// folder of its own; it frames the windows already shown when it starts (a window first shown
// while it is starting up may be passed over). running() is false when openbox is not installed
// or did not take the screen within a minute.
class WindowManager {
  public:
    explicit WindowManager(const std::string& display);
    ~WindowManager();
    WindowManager(const WindowManager&) = delete;
    WindowManager& operator=(const WindowManager&) = delete;

    bool running() const { return pid_ > 0; }

  private:
    pid_t pid_ = -1;
    std::filesystem::path home_;
};

// The state a window manager keeps for a top-level window in its WM_STATE (ICCCM: 1 normal,
// 3 iconic, 0 or none withdrawn), once it is `wanted`; the state it has after `timeout`
// otherwise.
std::uint32_t waitForManagerState(const std::string& display, std::uint32_t window,
                                  std::uint32_t wanted,
                                  std::chrono::milliseconds timeout = std::chrono::seconds(60));

// Runs a tool by absolute path with an argument vector on the display; returns its exit code
// and (when asked) its standard output.
int runOnDisplay(const std::string& display, const std::filesystem::path& tool,
                 const std::vector<std::string>& args, std::string* output = nullptr);
// xdotool on the display.
int xdotool(const std::string& display, const std::vector<std::string>& args,
            std::string* output = nullptr);

// A shown top-level X window: its title (its _NET_WM_NAME, else WM_NAME) and where it lies.
struct ShownWindow {
    std::uint32_t id = 0;
    std::string title;
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};
// The shown top-level X windows, bottom to top: under a window manager, the programs' windows
// inside its frames.
std::vector<ShownWindow> shownWindows(const std::string& display);

// The shown top-level X window titled exactly `title` (its _NET_WM_NAME, else WM_NAME) other
// than `except`, once one shows; 0 when none did within `timeout`.
std::uint32_t waitForWindow(const std::string& display, const std::string& title,
                            std::chrono::milliseconds timeout = std::chrono::seconds(30),
                            std::uint32_t except = 0);

// The window of the popup menu the program shows (`quorvane-menu`), once it shows; 0 when none
// showed within ten seconds.
std::uint32_t waitForMenu(const std::string& display);
// A click on the item of the popup menu showing (or about to show) whose middle lies `y`
// pixels below the menu's top; false when the click failed or no menu showed.
bool chooseFromMenu(const std::string& display, int y);
// A right click on a tray icon, then chooseFromMenu.
bool chooseFromTrayMenu(const std::string& display, std::uint32_t icon, int y);

// The atom of a name on a connection (XCB_ATOM_NONE when the server does not answer).
std::uint32_t internAtom(xcb_connection_t* connection, const char* name);

// Whether an X window is mapped and shown (its parents too).
bool isViewable(const std::string& display, std::uint32_t window);

// The content of an X window as the server shows it.
std::optional<draw::Bitmap> grabWindow(const std::string& display, std::uint32_t window);
// The part `r` of a picture, cut to the picture: where a look is compared rather than the whole.
draw::Bitmap partOf(const draw::Bitmap& picture, const draw::Rect& r);

// The content of an X window once its drawing has settled: something is drawn (a window not
// yet drawn is of one colour), it differs from `before` when given, and three looks in a row
// agree; as it is after twenty seconds when it never settles. Nothing when it could not be read,
// or showed nothing drawn or nothing new.
std::optional<draw::Bitmap> settledPicture(const std::string& display, std::uint32_t window,
                                           const std::optional<draw::Bitmap>& before = std::nullopt);

// Compares a picture with the reference picture `reference` (a BMP file): equal when they are
// the same size and no more than `maxDifferent` of the pixels differ by more than `channelSlack`
// in a colour channel. With QV_UPDATE_PICTURES=1 in the environment the reference is written
// from the picture instead (and the comparison passes). `why` says what differed.
bool matchesReference(const draw::Bitmap& picture, const std::filesystem::path& reference,
                      std::string& why, double maxDifferent = 0.01, int channelSlack = 48);

// A notification area of the test's own: it owns the system-tray selection of screen 0 and
// embeds each icon that asks to dock, in a row in its window at the bottom right of the screen,
// whose colour shows where an icon is clear.
class TestTray {
  public:
    static constexpr draw::Color kBackground = draw::rgb(58, 110, 165);

    explicit TestTray(const std::string& display);
    ~TestTray();
    TestTray(const TestTray&) = delete;
    TestTray& operator=(const TestTray&) = delete;

    bool running() const { return running_; }
    // The icon windows docked so far.
    std::vector<std::uint32_t> icons() const;
    // The place of the icon `index` in the tray as it shows there: the icon, with the tray's
    // colour where the icon is clear.
    std::optional<draw::Bitmap> iconPicture(std::size_t index) const;

  private:
    struct State;
    std::unique_ptr<State> state_;
    bool running_ = false;
};

}  // namespace platform::testing
