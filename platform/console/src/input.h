// The one reader of the console's input, shared by the console's boxes, menus and windows.
#pragma once

#include <condition_variable>
#include <iosfwd>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "platform/console.h"
#include "platform/ui/message.h"

namespace platform::console {

// A worker thread reads a line whenever one is asked for and none is waiting, so a modal loop
// runs its queue while its user types; message boxes, common dialogs and popup menus wait for
// their line instead.
class ConsoleHost::Input {
  public:
    explicit Input(std::istream& in) : in_(in) {}
    ~Input();
    Input(const Input&) = delete;
    Input& operator=(const Input&) = delete;

    // The next line, once it is read; nothing at the end of the input.
    std::optional<std::string> readLine();

    // What poll() found: a line, the end of the input, a read it started, or a read that was
    // already running.
    enum class Poll { Line, Ended, Asked, Pending };
    // Takes a line that was read, or has one read without waiting for it; `notify` is posted
    // ui::msg::Null when the read ends.
    Poll poll(std::string& line, ui::WindowHandle notify);

  private:
    void askLocked();
    void work();

    std::istream& in_;
    std::mutex mutex_;
    std::condition_variable asked_;
    std::condition_variable arrived_;
    std::optional<std::string> line_;
    bool reading_ = false;
    bool ended_ = false;
    bool stop_ = false;
    ui::WindowHandle notify_{};
    std::thread worker_;
};

}  // namespace platform::console
