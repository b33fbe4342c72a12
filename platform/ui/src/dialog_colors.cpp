// The colours of dialogs.
#include "platform/ui/dialog_colors.h"

#include "internal.h"
#include "platform/ui/window.h"

namespace platform::ui {

namespace {
Color g_dialogBackground = rgb(212, 208, 200);
Color g_dialogText = rgb(0, 0, 0);
}  // namespace

void setDialogColors(Color background, Color text) {
    g_dialogBackground = background;
    g_dialogText = text;
}

Color dialogBackground() {
    return g_dialogBackground;
}

Color dialogTextColor() {
    return g_dialogText;
}

LResult answerWithDialogColors(ControlColorRequest& request, FieldBrush fields) {
    request.dc->setTextColor(dialogTextColor());
    const bool field = request.kind == ControlColorRequest::Kind::Edit ||
                       request.kind == ControlColorRequest::Kind::ListBox;
    if (!field || fields == FieldBrush::Dialog) {
        request.brush = dialogBackground();
    }
    request.handled = true;
    return 1;
}

}  // namespace platform::ui
