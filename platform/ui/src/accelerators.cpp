// Accelerator tables.
#include "platform/ui/accelerators.h"

#include "platform/ui/window.h"

namespace platform::ui {

// Turns a key press into a command: the first entry whose key and Alt state fit, Alt being read
// from the message kind, is sent to the target.
bool AcceleratorTable::translate(Window& target, const Message& m) const {
    if (m.id != msg::kKeyDown && m.id != msg::kSysKeyDown) {
        return false;
    }
    bool alt = m.id == msg::kSysKeyDown;
    for (const Accelerator& a : entries_) {
        if (a.key == m.wParam && a.alt == alt && !a.control && !a.shift) {
            target.send(msg::kCommand, commandParam(a.command, 1), 0);
            return true;
        }
    }
    return false;
}

}  // namespace platform::ui
