// Dialog units from the base units of the dialog's font on the display.
#include "platform/ui/dialog_units.h"

#include <cmath>

#include "platform/ui/display.h"

namespace platform::ui {

int DialogUnits::toPixelsX(int units) const {
    return static_cast<int>(std::lround(units * x));
}

int DialogUnits::toPixelsY(int units) const {
    return static_cast<int>(std::lround(units * y));
}

Rect DialogUnits::toPixels(const Rect& units) const {
    return {toPixelsX(units.left), toPixelsY(units.top), toPixelsX(units.right),
            toPixelsY(units.bottom)};
}

Size DialogUnits::toPixels(Size units) const {
    return {toPixelsX(units.width), toPixelsY(units.height)};
}

DialogUnits dialogUnits(const Font& font) {
    Display* d = display();
    const std::optional<BaseUnits> base = d != nullptr ? d->baseUnits(font) : std::nullopt;
    if (!base || base->width <= 0 || base->height <= 0) {
        return {};
    }
    return {base->width / kTemplateBaseUnits.width, base->height / kTemplateBaseUnits.height};
}

}  // namespace platform::ui
