// Dialog units: what dialog templates measure their windows and controls in.
//
// The desktop system derives a dialog's units from the dialog's font, so a template's texts
// fit whichever font a machine draws them with. A template here is laid out for the base units
// of the desktop system's standard dialog font (kTemplateBaseUnits), where a dialog unit is a
// pixel; a display that draws the font wider or taller reports the font's base units, and the
// units grow with them. Without such a display (headless, on the console) a unit is a pixel.
#pragma once

#include "platform/ui/message.h"

namespace platform::ui {

// The base units of a font as a display draws it: the average width of its letters ("A" to
// "Z" and "a" to "z") and the height of its line, in pixels, fractions kept.
struct BaseUnits {
    double width = 0;
    double height = 0;
};

// The base units the templates are laid out for.
inline constexpr BaseUnits kTemplateBaseUnits{6.0, 13.0};

// Pixels per dialog unit, across and down. Each edge of a rectangle is converted on its own,
// so controls that touch in the template touch on the screen.
struct DialogUnits {
    double x = 1.0;
    double y = 1.0;

    int toPixelsX(int units) const;
    int toPixelsY(int units) const;
    Rect toPixels(const Rect& units) const;
    Size toPixels(Size units) const;
};

// The dialog units of a dialog whose font is `font`, on the display of the process.
DialogUnits dialogUnits(const Font& font);

}  // namespace platform::ui
