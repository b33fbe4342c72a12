// Another program that drags files onto a window: a small GTK 3 window (tools/drag_source.py,
// run by Debian's python3 with its GTK bindings) offering files as text/uri-list, dragged by the
// real pointer with xdotool, as a user drags files from a file manager.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/process.h"
#include "platform/testing/temp_folder.h"

namespace platform::testing {

class DragSource {
  public:
    // Shows the source's window on `display`, offering the host files `paths`.
    DragSource(const std::string& display, const std::vector<std::string>& paths);
    ~DragSource();
    DragSource(const DragSource&) = delete;
    DragSource& operator=(const DragSource&) = delete;

    // False when python3's GTK bindings are not installed or the window did not show.
    bool running() const { return window_ != 0; }

    enum class Outcome { Taken, Refused, NotOver };
    // Presses the left button on the source's window, moves the pointer to (x, y) of the X
    // window `target` and releases it there: whether the target took the drop, as the source
    // learns it; NotOver when the drag did not end within `timeout`.
    Outcome dragTo(std::uint32_t target, int x, int y,
                   std::chrono::seconds timeout = std::chrono::seconds(30));

  private:
    // The next line the source reports; empty when none came in time.
    std::string nextLine(std::chrono::steady_clock::time_point until);

    std::string display_;
    TempFolder folder_;  // where the source's reports go
    process::Process process_;
    std::size_t read_ = 0;  // how much of the reports was read
    std::uint32_t window_ = 0;
};

}  // namespace platform::testing
