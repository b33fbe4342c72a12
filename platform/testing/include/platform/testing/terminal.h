// A terminal its user types into: a pseudo-terminal that is the controlling terminal of a
// shell running one command line (`sh -c`), as when a user runs a program from a terminal
// window. What the user types goes through the terminal's line discipline, so Ctrl+C sends
// SIGINT to the programs in the foreground, and closing the terminal hangs them up. What the
// programs print is collected as it comes (line ends as "\n"), so they never wait on a full
// terminal.
#pragma once

#include <chrono>
#include <cstddef>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace platform::testing {

class Terminal {
  public:
    // Runs `/bin/sh -c commandLine` on a new terminal, with this process's environment and
    // `environment` on top. Programs the shell leaves behind when it ends are this process's to
    // wait for (it becomes their subreaper).
    explicit Terminal(const std::string& commandLine,
                      const std::vector<std::pair<std::string, std::string>>& environment = {});
    // Hangs up and ends with SIGKILL whatever it started that still runs.
    ~Terminal();
    Terminal(const Terminal&) = delete;
    Terminal& operator=(const Terminal&) = delete;

    // Types `text` at the keyboard ("\n" is the Return key).
    void type(std::string_view text);
    // Ctrl+C.
    void interrupt();
    // The terminal goes away: its window is closed.
    void hangUp();

    // Everything printed so far.
    std::string output() const;
    // Waits until the output holds `text` after position `from`; false after `limit`.
    bool waitForOutput(std::string_view text, std::size_t from = 0,
                       std::chrono::seconds limit = std::chrono::seconds(60)) const;

    // The shell's process.
    int shell() const { return shell_; }
    // The first program the shell started, once it has started one; nothing after `limit`.
    std::optional<int> program(std::chrono::seconds limit = std::chrono::seconds(60));
    // Waits for a process of the terminal (the shell, or a program it started) to end and
    // returns its exit code (128 + the signal that ended it), -1 when the shell reaped it;
    // nothing while it still runs after `limit`.
    std::optional<int> waitForEnd(int process,
                                  std::chrono::seconds limit = std::chrono::seconds(60));

  private:
    void read();

    int master_ = -1;
    int shell_ = -1;
    bool stop_ = false;
    mutable std::mutex mutex_;
    std::string output_;
    std::thread reader_;
    std::vector<int> started_;
};

}  // namespace platform::testing
