#include "keyboard.h"

#include <cstdlib>

#include "platform/ui/keyboard.h"

namespace platform::x11display {

void Keyboard::load(xcb_connection_t* c) {
    const xcb_setup_t* setup = xcb_get_setup(c);
    const xcb_keycode_t first = setup->min_keycode;
    const int count = setup->max_keycode - setup->min_keycode + 1;
    xcb_get_keyboard_mapping_reply_t* reply = xcb_get_keyboard_mapping_reply(
        c, xcb_get_keyboard_mapping(c, first, static_cast<std::uint8_t>(count)), nullptr);
    if (reply == nullptr) {
        return;
    }
    const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(reply);
    std::lock_guard guard(mutex_);
    first_ = first;
    perCode_ = reply->keysyms_per_keycode;
    symbols_.assign(syms, syms + xcb_get_keyboard_mapping_keysyms_length(reply));
    std::free(reply);
}

bool Keyboard::anyDown(unsigned key, const std::array<std::uint8_t, 32>& keys) const {
    std::lock_guard guard(mutex_);
    if (perCode_ == 0) {
        return false;
    }
    const std::size_t per = static_cast<std::size_t>(perCode_);
    for (std::size_t at = 0; at + per <= symbols_.size(); at += per) {
        const std::size_t code = first_ + at / per;
        if (code >= 256 || (keys[code / 8] & (1u << (code % 8))) == 0) {
            continue;
        }
        for (std::size_t column = 0; column < per; ++column) {
            if (modelKey(symbols_[at + column]).key == key) {
                return true;
            }
        }
    }
    return false;
}

std::uint32_t Keyboard::symbol(xcb_keycode_t code, std::uint16_t state) const {
    std::lock_guard guard(mutex_);
    if (code < first_ || perCode_ == 0) {
        return 0;
    }
    const std::size_t at = static_cast<std::size_t>(code - first_) * static_cast<std::size_t>(perCode_);
    if (at + static_cast<std::size_t>(perCode_) > symbols_.size()) {
        return 0;
    }
    const std::uint32_t plain = symbols_[at];
    const std::uint32_t shifted = perCode_ > 1 && symbols_[at + 1] != 0 ? symbols_[at + 1] : plain;
    const bool shift = (state & XCB_MOD_MASK_SHIFT) != 0;
    const bool lock = (state & XCB_MOD_MASK_LOCK) != 0;
    if (plain >= 'a' && plain <= 'z') {
        return shift != lock ? shifted : plain;
    }
    return shift ? shifted : plain;
}

ModelKey modelKey(std::uint32_t sym) {
    namespace key = ui::key;
    switch (sym) {
        case 0xFF08:
            return {key::kBack, 0};
        case 0xFF09:
        case 0xFE20:  // Tab with Shift
            return {key::kTab, 0};
        case 0xFF0D:
        case 0xFF8D:
            return {key::kReturn, 0};
        case 0xFF1B:
            return {key::kEscape, 0};
        case 0xFF50:
            return {key::kHome, 0};
        case 0xFF51:
            return {key::kLeft, 0};
        case 0xFF52:
            return {key::kUp, 0};
        case 0xFF53:
            return {key::kRight, 0};
        case 0xFF54:
            return {key::kDown, 0};
        case 0xFF57:
            return {key::kEnd, 0};
        case 0xFFFF:
            return {key::kDelete, 0};
        case 0xFF67:
            return {key::kApps, 0};
        case 0xFFE1:
        case 0xFFE2:
            return {key::kShift, 0};
        case 0xFFE3:
        case 0xFFE4:
            return {key::kControl, 0};
        case 0xFFE9:
        case 0xFFEA:
            return {key::kAlt, 0};
        default:
            break;
    }
    if (sym >= 0xFFBE && sym <= 0xFFC9) {  // F1 to F12
        return {key::kF1 + (sym - 0xFFBE), 0};
    }
    if (sym == ' ') {
        return {key::kSpace, ' '};
    }
    if (sym >= 0x20 && sym <= 0xFF) {
        // Letters and digits have key codes of their own: the upper-case letter, the digit.
        std::optional<unsigned> code;
        if (sym >= 'a' && sym <= 'z') {
            code = sym - 'a' + 'A';
        } else if ((sym >= 'A' && sym <= 'Z') || (sym >= '0' && sym <= '9')) {
            code = sym;
        }
        return {code, static_cast<char>(sym)};
    }
    return {};
}

}  // namespace platform::x11display
