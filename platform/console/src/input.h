// The one reader of the console's input, shared by the console's boxes, menus and windows.
#pragma once

#include <condition_variable>
#include <deque>
#include <iosfwd>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/console.h"
#include "platform/ui/message.h"

namespace platform::console {

// A worker thread reads a line whenever one is asked for and none is waiting, so a modal loop
// runs its queue while its user types; message boxes, common dialogs and popup menus wait for
// their line instead. While a long operation runs (keepReading), it reads every line as it is
// typed, so that what the operation's window does not take can be told apart from what is
// typed after it.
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

    // On: every line is read as soon as it is typed, without waiting to be asked. Off: the
    // lines read meanwhile and not yet taken are handed back, and the reader goes back to
    // reading only when asked (a read under way still ends with the next line).
    void keepReading();
    std::vector<std::string> stopKeepingOn();
    // Whether the input has ended (no line waits and none will come).
    bool ended();

  private:
    void askLocked();
    void work();

    std::istream& in_;
    std::mutex mutex_;
    std::condition_variable asked_;
    std::condition_variable arrived_;
    std::deque<std::string> lines_;
    bool keepReading_ = false;
    bool reading_ = false;
    bool ended_ = false;
    bool stop_ = false;
    ui::WindowHandle notify_{};
    std::thread worker_;
};

}  // namespace platform::console
