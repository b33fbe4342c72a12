// The pictures of message boxes: information, question, warning and error, our own drawing.
#pragma once

#include <optional>

#include "platform/draw.h"

namespace platform::x11display {

constexpr int kMessageIconSize = 32;

// The picture that a message box of `style` (its mb:: icon flags) shows, drawn over
// `background` where its edges blend into it; nothing for a box without an icon.
std::optional<draw::Bitmap> messageIcon(unsigned style, draw::Color background);

}  // namespace platform::x11display
