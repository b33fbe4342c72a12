// The parts the built-in controls draw as the desktop system draws them: raised and sunken
// edges, the arrow buttons of combo boxes and scroll bars, scroll bars, and the etched text of
// disabled controls.
#pragma once

#include <string_view>

#include "platform/ui/window.h"

namespace platform::ui {

inline const Color kHighlightEdge = rgb(255, 255, 255);
inline const Color kShadowEdge = rgb(128, 128, 128);
inline const Color kDarkShadowEdge = rgb(64, 64, 64);

// A two-pixel raised edge just inside `r` (white and the face colour at the top left, dark
// grey and grey at the bottom right), as push buttons have it.
void raisedEdge(DeviceContext& dc, const Rect& r);
// A two-pixel sunken edge just inside `r`, as fields and check boxes have it.
void sunkenEdge(DeviceContext& dc, const Rect& r);

enum class Arrow { Up, Down, Left, Right };
// A raised button filled with the face colour that shows an arrow, as a combo box's drop-down
// button and a scroll bar's ends do; pressed, it is flat and its arrow a pixel down and right;
// disabled, its arrow is etched.
void arrowButton(DeviceContext& dc, const Rect& r, Arrow arrow, bool enabled, bool pressed = false);

// A scroll bar in `r` over a range of `total` of which `shown` shows from `position`: its two
// arrow buttons at the ends and the thumb between them. Horizontal when `r` is wider than
// high.
void scrollBar(DeviceContext& dc, const Rect& r, int total, int shown, int position);
// The thumb of such a scroll bar (empty when there is no room for one).
Rect scrollThumb(const Rect& r, int total, int shown, int position);

// The text of a disabled control, etched into the face as the desktop system draws it: a white
// copy one pixel down and right under the grey text.
void etchedText(DeviceContext& dc, std::string_view text, const Rect& r, unsigned flags);

}  // namespace platform::ui
