// Combo boxes: an item list shown as its selected text, with a drop-down.
#include <algorithm>

#include "control_colors.h"
#include "control_drawing.h"
#include "internal.h"
#include "platform/ui/controls/combo_box.h"
#include "platform/ui/dialog_colors.h"
#include "platform/ui/keyboard.h"
#include "platform/ui/window_table.h"

namespace platform::ui {

ComboBox::ComboBox() : ItemList(cbs::kSort) {}

ComboBox::ComboBox(std::uint32_t sortStyle) : ItemList(sortStyle) {}

void ComboBox::resetContent() {
    ItemList::resetContent();
    if ((style() & 0x3) == cbs::kDropDownList) {
        Window::setText("");
    }
}

bool ComboBox::setCurrentSelection(int index) {
    if (!selectItem(index)) {
        selectItem(-1);
        return false;
    }
    Window::setText(index >= 0 ? item(index).text : std::string());
    return true;
}

void ComboBox::choose(int index) {
    if (!validItem(index) || !isEnabled()) {
        return;
    }
    WindowHandle h = handle();
    setCurrentSelection(index);
    dropped_ = false;
    notifyParent(cbn::kSelChange);
    if (isWindow(h)) {
        notifyParent(cbn::kSelEndOk);
    }
}

void ComboBox::showDropDown(bool on) {
    if (dropped_ != on) {
        dropped_ = on;
        if (on) {
            notifyParent(cbn::kDropDown);
        }
    }
}

int ComboBox::closedHeight() const {
    return font().height + 8;
}

LResult ComboBox::defaultProc(Message& m) {
    switch (m.id) {
        case msg::kCreate: {
            // A drop-down combo's rectangle holds its list when dropped; the window itself is
            // the closed field's height.
            if ((style() & 0x3) != cbs::kSimple && rect().height() > closedHeight()) {
                droppedHeight_ = rect().height();
                resize({rect().width(), closedHeight()});
            }
            return Window::defaultProc(m);
        }
        case msg::kChooseItem:
            choose(static_cast<int>(m.wParam));
            return 0;
        case msg::kLeftButtonDown:
            setFocus();
            showDropDown(!dropped_);
            return 0;
        case msg::kSetFocus:
            invalidate(false);
            notifyParent(cbn::kSetFocus);
            return 0;
        case msg::kKillFocus:
            dropped_ = false;
            invalidate(false);
            notifyParent(cbn::kKillFocus);
            return 0;
        case msg::kKeyDown:
            if (m.wParam == key::kDown || m.wParam == key::kUp) {
                int next = currentSelection() + (m.wParam == key::kDown ? 1 : -1);
                if (validItem(next)) {
                    choose(next);
                }
                return 0;
            }
            return Window::defaultProc(m);
        case msg::kGetDialogCode:
            return dlgcode::kWantArrows | dlgcode::kWantChars;
        default:
            return Window::defaultProc(m);
    }
}

void ComboBox::paint(DeviceContext& dc) {
    const Rect field = paintFrame(dc);
    dc.setBackgroundMode(draw::BackgroundMode::Transparent);
    dc.drawText(text(), field.inflate(-2, 0), draw::text::kSingleLine | draw::text::kVerticalCenter);
}

Rect ComboBox::paintFrame(DeviceContext& dc) {
    ControlColorRequest answer = askColors(dc, ControlColorRequest::Kind::Edit);
    Colors colors = controlColors(*this, dc, ControlColorRequest::Kind::Edit, answer, kWindowColor);
    const Rect r = clientRect();
    if (!isEnabled()) {
        dc.fill(r, dialogBackground());
        dc.setTextColor(kGrayText);
    } else {
        paintBackground(dc, r, colors);
    }
    sunkenEdge(dc, r);
    Rect field = r.inflate(-2, -2);
    if ((style() & 0x3) == cbs::kSimple) {
        return field;
    }
    // The drop-down button at the right end of the field, as wide as a scroll bar.
    const Rect button{std::max(field.left, field.right - kArrowWidth), field.top, field.right,
                      field.bottom};
    arrowButton(dc, button, Arrow::Down, isEnabled(), dropped_);
    field.right = button.left;
    // A drop-down list with the focus shows its choice selected.
    if ((style() & 0x3) == cbs::kDropDownList && hasFocus() && isEnabled()) {
        const Rect chosen = field.inflate(-1, -1);
        dc.fill(chosen, kHighlight);
        dc.setTextColor(kHighlightText);
        dc.focusRect(chosen);
    }
    return field;
}

}  // namespace platform::ui
