#include "keyboard_state.h"

#include <array>
#include <atomic>

#include "platform/ui/display.h"
#include "platform/ui/keyboard.h"

namespace platform::ui {

namespace {

// One flag per key code. The user's input arrives on the window thread, the questions come
// from any thread: each flag is read and written on its own.
std::array<std::atomic<bool>, 256>& keysDown() {
    static std::array<std::atomic<bool>, 256> keys{};
    return keys;
}

}  // namespace

bool isKeyDown(unsigned key) {
    if (key >= keysDown().size()) {
        return false;
    }
    if (Display* d = displayIfMade()) {
        if (const std::optional<bool> down = d->keyDown(key)) {
            return *down;
        }
    }
    return keysDown()[key].load(std::memory_order_acquire);
}

bool isKeyDownAsInjected(unsigned key) {
    return key < keysDown().size() && keysDown()[key].load(std::memory_order_acquire);
}

void releaseHeldKeys() {
    for (auto& key : keysDown()) {
        key.store(false, std::memory_order_release);
    }
}

void noteKeyEvent(unsigned key, bool down) {
    if (key < keysDown().size()) {
        keysDown()[key].store(down, std::memory_order_release);
    }
}

}  // namespace platform::ui
