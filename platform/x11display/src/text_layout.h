// Text of the model's drawing records laid out and drawn by Pango with the DejaVu fonts.
#pragma once

#include <cairo.h>

#include <string>
#include <string_view>

#include "platform/draw.h"
#include "platform/ui/dialog_units.h"

namespace platform::x11display {

// Draws one text record of a device context, in the coordinates the record gives.
void drawTextRecord(cairo_t* cr, const draw::DrawRecord& record, bool prefixes);
// Draws a focus record: its dotted rectangle, round its text where it names one.
void drawFocusRecord(cairo_t* cr, const draw::DrawRecord& record, bool prefixes);

// Draws one line of text with its top left at (x, y); returns its width and height.
draw::Size drawLine(cairo_t* cr, std::string_view text, const draw::Font& font, draw::Color color,
                    double x, double y);
// The size of one line of text.
draw::Size measureLine(std::string_view text, const draw::Font& font);
// The size of text broken into lines at word ends to fit `width`.
draw::Size measureWrapped(std::string_view text, const draw::Font& font, int width);
// The base units of `font` as it is drawn here: the average width of the letters and the
// height of a line.
ui::BaseUnits baseUnits(const draw::Font& font);

}  // namespace platform::x11display
