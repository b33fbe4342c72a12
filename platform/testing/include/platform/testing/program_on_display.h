// A program installed on a temporary machine, started on the test's own X server as a user
// starts it from the desktop: its windows found by their titles, clicked with the real
// pointer, and compared with reference pictures.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <optional>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/process.h"
#include "platform/testing/setup_machine.h"
#include "platform/testing/temp_machine.h"
#include "platform/testing/xvfb.h"

namespace platform::testing {

class ProgramOnDisplay {
  public:
    // Starts `program` (a path in the system's syntax) with `args` on `server`.
    ProgramOnDisplay(const Xvfb& server, std::string_view program,
                     const std::vector<std::string>& args = {})
        : display_(server.name()) {
        process::StartOptions options;
        options.environment = {{"DISPLAY", display_},
                               {"QUORVANE_DISPLAY", "x11"},
                               {"LSAN_OPTIONS", "suppressions=" QV_LEAK_SUPPRESSIONS}};
        std::error_code error;
        process_ = process::startProgram(program, args, error, options);
        EXPECT_TRUE(process_.valid()) << program << ": " << error.message();
    }
    ~ProgramOnDisplay() {
        if (process_.valid() && process_.running()) {
            process_.terminate();
        }
    }
    ProgramOnDisplay(const ProgramOnDisplay&) = delete;
    ProgramOnDisplay& operator=(const ProgramOnDisplay&) = delete;

    process::Process& process() { return process_; }

    // The program's shown window with that title (0 when it did not show).
    std::uint32_t window(const std::string& title) {
        const std::uint32_t found = waitForWindow(display_, title);
        EXPECT_NE(found, 0u) << "no window \"" << title << "\" showed";
        return found;
    }
    // A click of the real pointer at a point of a window. The move is not waited for: the server
    // takes the fake motion before the fake press, and xdotool's wait for a motion never ends
    // (until its time-out) when the pointer already rests on the point.
    void click(std::uint32_t window, int x, int y) {
        EXPECT_EQ(xdotool(display_, {"mousemove", "--window", std::to_string(window),
                                     std::to_string(x), std::to_string(y), "click", "1"}),
                  0);
    }
    // A click that changes what the window shows (a tab that brings up another page): true once
    // the window's picture differs from the one before the click. The pointer rests on the point
    // first, so what only its coming draws (a hover frame) is in the picture before the click.
    bool clickToChange(std::uint32_t window, int x, int y) {
        EXPECT_EQ(xdotool(display_, {"mousemove", "--window", std::to_string(window),
                                     std::to_string(x), std::to_string(y)}),
                  0);
        const std::optional<draw::Bitmap> before = settledPicture(display_, window);
        EXPECT_EQ(xdotool(display_, {"click", "1"}), 0);
        return before && settledPicture(display_, window, before);
    }
    // The window as the server shows it, once its drawing has settled, against a reference;
    // with `part`, only that part of it.
    void expectLooksLike(std::uint32_t window, const std::filesystem::path& reference,
                         const std::optional<draw::Rect>& part = std::nullopt) {
        const std::optional<draw::Bitmap> picture = settledPicture(display_, window);
        ASSERT_TRUE(picture) << "the window could not be read, or its drawing did not settle";
        std::string why;
        EXPECT_TRUE(matchesReference(part ? partOf(*picture, *part) : *picture, reference, why))
            << reference << ": " << why;
    }

  private:
    std::string display_;
    process::Process process_;
};

// The window menu of a program's window, opened as its user does where the window manager
// keeps Alt+Space and the frame's right click for itself (openbox's default configuration): the
// window activated through the manager, Alt pressed and released alone, then Space. The menu's
// window; 0 when none showed.
inline std::uint32_t openWindowMenuWithAltAlone(const std::string& display, std::uint32_t window) {
    if (xdotool(display, {"windowactivate", "--sync", std::to_string(window)}) != 0 ||
        xdotool(display, {"key", "alt", "space"}) != 0) {
        return 0;
    }
    return waitForMenu(display);
}

// A test of a program on a display: an X server of its own and a machine laid down by the setup
// tool (QV_SETUP_PROGRAM); skipped when Xvfb or xdotool is not installed.
class ProgramDisplayTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!server_.available()) {
            GTEST_SKIP() << "Xvfb or xdotool is not installed";
        }
        layDownWithSetup(machine_, QV_SETUP_PROGRAM);
    }

    Xvfb server_;
    TempMachine machine_;
};

}  // namespace platform::testing
