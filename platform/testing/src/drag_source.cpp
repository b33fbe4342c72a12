#include "platform/testing/drag_source.h"

#include <fstream>
#include <iterator>
#include <thread>

#include "platform/testing/xvfb.h"

namespace platform::testing {

namespace {

constexpr const char* kPython = "/usr/bin/python3";

}  // namespace

DragSource::DragSource(const std::string& display, const std::vector<std::string>& paths)
    : display_(display) {
    process::StartOptions options;
    options.environment = {{"DISPLAY", display},
                           {"GDK_BACKEND", "x11"},
                           {"NO_AT_BRIDGE", "1"}};  // no accessibility bus to look for
    options.standardOutput = folder_.path() / "reports";
    std::vector<std::string> args = {QV_DRAG_SOURCE};
    args.insert(args.end(), paths.begin(), paths.end());
    std::error_code error;
    process_ = process::start(kPython, args, error, options);
    if (process_.valid() &&
        nextLine(std::chrono::steady_clock::now() + std::chrono::seconds(30)) == "shown") {
        window_ = waitForWindow(display_, "Drag source");
    }
}

DragSource::~DragSource() {
    if (process_.valid() && process_.running()) {
        process_.terminate();
        process_.wait();
    }
}

std::string DragSource::nextLine(std::chrono::steady_clock::time_point until) {
    for (;;) {
        // Whether it runs is asked before its reports are read: nothing it wrote is missed.
        const bool running = process_.running();
        std::ifstream file(folder_.path() / "reports", std::ios::binary);
        const std::string reports{std::istreambuf_iterator<char>(file), {}};
        if (const std::size_t end = reports.find('\n', read_); end != std::string::npos) {
            std::string line = reports.substr(read_, end - read_);
            read_ = end + 1;
            return line;
        }
        if (std::chrono::steady_clock::now() >= until || !running) {
            return {};
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

DragSource::Outcome DragSource::dragTo(std::uint32_t target, int x, int y,
                                       std::chrono::seconds timeout) {
    const std::string source = std::to_string(window_);
    const std::string to = std::to_string(target);
    // GTK starts a drag once the pointer has moved a few pixels with the button held; the
    // target answers each position before the button goes up over it.
    const int moved = xdotool(display_, {"mousemove", "--sync", "--window", source, "40", "30",
                                         "mousedown", "1",
                                         "mousemove", "--window", source, "60", "45", "sleep", "0.2",
                                         "mousemove", "--window", to, std::to_string(x - 5),
                                         std::to_string(y - 5), "sleep", "0.3",
                                         "mousemove", "--window", to, std::to_string(x),
                                         std::to_string(y), "sleep", "0.5",
                                         "mouseup", "1"});
    if (moved != 0) {
        return Outcome::NotOver;
    }
    const auto until = std::chrono::steady_clock::now() + timeout;
    bool refused = false;
    for (std::string line = nextLine(until); !line.empty(); line = nextLine(until)) {
        if (line == "refused") {
            refused = true;
        } else if (line == "ended") {
            return refused ? Outcome::Refused : Outcome::Taken;
        }
    }
    return Outcome::NotOver;
}

}  // namespace platform::testing
