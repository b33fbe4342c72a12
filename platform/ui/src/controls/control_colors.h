// Colours the built-in controls paint with, and the colours a control takes from its parent.
#pragma once

#include <optional>

#include "platform/ui/window.h"

namespace platform::ui {

inline const Color kWindowColor = rgb(255, 255, 255);
inline const Color kGrayText = rgb(128, 128, 128);
inline const Color kHighlight = rgb(49, 106, 197);
inline const Color kHighlightText = rgb(255, 255, 255);

// Colours of a control from its parent's answer, with the defaults of its kind. With the null
// (hollow) brush the control's raster is cleared instead of filled: what the control does not
// draw stays transparent, so the parent's picture shows through.
struct Colors {
    std::optional<Color> fill;
    bool clear = false;
    Color text;
};

inline Colors controlColors(Window& w, DeviceContext& dc, ControlColorRequest::Kind kind,
                            const ControlColorRequest& answer, Color defaultFill) {
    Colors c;
    c.text = dc.textColor();
    if (answer.hollow) {
        c.clear = true;
    } else if (answer.brush) {
        c.fill = *answer.brush;
    } else {
        c.fill = defaultFill;
    }
    (void)w;
    (void)kind;
    return c;
}

// The control's background in `r` as its colours say.
inline void paintBackground(DeviceContext& dc, const Rect& r, const Colors& colors) {
    if (colors.clear) {
        dc.clear(r);
    } else if (colors.fill) {
        dc.fill(r, *colors.fill);
    }
}

}  // namespace platform::ui
