// Accelerator tables: keyboard shortcuts that become commands.
#pragma once

#include <utility>
#include <vector>

#include "platform/ui/message.h"

namespace platform::ui {

class Window;

// A keyboard shortcut: key with modifiers, sent as a command to the window.
struct Accelerator {
    unsigned key = 0;
    bool alt = false;
    bool control = false;
    bool shift = false;
    unsigned command = 0;
};

class AcceleratorTable {
  public:
    AcceleratorTable() = default;
    explicit AcceleratorTable(std::vector<Accelerator> entries) : entries_(std::move(entries)) {}
    // A key-down message that matches an entry becomes msg::Command (code 1) sent to
    // `target`; true when it matched.
    bool translate(Window& target, const Message& m) const;
    const std::vector<Accelerator>& entries() const { return entries_; }

  private:
    std::vector<Accelerator> entries_{};
};

}  // namespace platform::ui
