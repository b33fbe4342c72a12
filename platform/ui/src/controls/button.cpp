// Buttons: push buttons, check boxes, radio buttons and group boxes.
#include <algorithm>

#include "control_colors.h"
#include "internal.h"
#include "platform/ui/controls/button.h"
#include "platform/ui/dialog_colors.h"
#include "platform/ui/keyboard.h"

namespace platform::ui {

Button::Button() = default;

bool Button::isCheckable() const {
    switch (kind()) {
        case bs::kCheckBox:
        case bs::kAutoCheckBox:
        case bs::kRadioButton:
        case bs::kThreeState:
        case bs::kAutoThreeState:
        case bs::kAutoRadioButton:
            return true;
        default:
            return false;
    }
}

void Button::setCheck(int state) {
    if (check_ != state) {
        check_ = state;
        invalidate();
    }
}

void Button::setPushed(bool on) {
    if (pushed_ != on) {
        pushed_ = on;
        invalidate(false);
    }
}

void Button::click() {
    if (!exists() || !isEnabled()) {
        return;
    }
    switch (kind()) {
        case bs::kAutoCheckBox:
            setCheck(check_ == 1 ? 0 : 1);
            break;
        case bs::kAutoThreeState:
            setCheck((check_ + 1) % 3);
            break;
        case bs::kAutoRadioButton: {
            setCheck(1);
            // The other automatic radio buttons of the group lose their check.
            if (Window* p = parent()) {
                auto& kids = p->children();
                auto self = std::find(kids.begin(), kids.end(), this);
                auto groupStart = self;
                while (groupStart != kids.begin() && !((*groupStart)->style() & style::kGroup)) {
                    --groupStart;
                }
                for (auto it = groupStart; it != kids.end(); ++it) {
                    if (it != groupStart && ((*it)->style() & style::kGroup)) {
                        break;
                    }
                    auto* b = dynamic_cast<Button*>(*it);
                    if (b != nullptr && b != this && b->kind() == bs::kAutoRadioButton) {
                        b->setCheck(0);
                    }
                }
            }
            break;
        }
        default:
            break;
    }
    notifyParent(bn::kClicked);
}

void Button::released(bool inside) {
    releaseCapture();
    bool wasPushed = pushed_;
    setPushed(false);
    if (inside && wasPushed) {
        click();
    }
}

LResult Button::defaultProc(Message& m) {
    switch (m.id) {
        case msg::kLeftButtonDown:
        case msg::kLeftButtonDoubleClick:
            if (kind() == bs::kGroupBox || !isEnabled()) {
                return 0;
            }
            setFocus();
            setCapture();
            setPushed(true);
            return 0;
        case msg::kLeftButtonUp:
            if (hasCapture() || pushed_) {
                released(clientRect().contains(pointFromParam(m.lParam)));
            }
            return 0;
        case msg::kKeyDown:
            if (m.wParam == key::kSpace && isEnabled() && kind() != bs::kGroupBox) {
                spaceDown_ = true;
                setPushed(true);
                return 0;
            }
            return Window::defaultProc(m);
        case msg::kKeyUp:
            if (m.wParam == key::kSpace && spaceDown_) {
                spaceDown_ = false;
                released(true);
                return 0;
            }
            return Window::defaultProc(m);
        case msg::kKillFocus:
            spaceDown_ = false;
            if (pushed_ && !hasCapture()) {
                setPushed(false);
            }
            invalidate(false);
            return 0;
        case msg::kSetFocus:
            invalidate(false);
            return 0;
        case msg::kGetDialogCode:
            return dlgcode::kButton;
        case msg::kHitTest:
            return kind() == bs::kGroupBox ? hit::kTransparent : hit::kClient;
        default:
            return Window::defaultProc(m);
    }
}

void Button::drawItem(DrawItemInfo&) {}

void Button::paint(DeviceContext& dc) {
    Rect r = clientRect();
    if (kind() == bs::kOwnerDraw) {
        DrawItemInfo info;
        info.controlId = id();
        info.control = this;
        info.dc = &dc;
        info.rect = r;
        info.itemState = (pushed_ ? itemstate::kSelected : 0u) |
                         (hasFocus() ? itemstate::kFocus : 0u) |
                         (isEnabled() ? 0u : itemstate::kDisabled);
        LResult handled = 0;
        if (parent() != nullptr) {
            handled = parent()->send(msg::kDrawItem, id(), reinterpret_cast<LParam>(&info));
        }
        if (handled == 0) {
            drawItem(info);
        }
        return;
    }
    dc.setTextColor(dialogTextColor());
    ControlColorRequest answer = askColors(dc, ControlColorRequest::Kind::Button);
    Colors colors =
        controlColors(*this, dc, ControlColorRequest::Kind::Button, answer, dialogBackground());
    paintBackground(dc, r, colors);
    if (!isEnabled()) {
        dc.setTextColor(kGrayText);
    }
    switch (kind()) {
        case bs::kGroupBox:
            dc.frame(Rect{r.left, r.top + font().height / 2, r.right, r.bottom}, kGrayText);
            dc.drawText(text(), Rect{r.left + 8, r.top, r.right, r.top + font().height},
                        draw::text::kSingleLine);
            return;
        case bs::kPushButton:
        case bs::kDefPushButton:
            dc.frame(r, pushed_ ? rgb(0, 0, 0) : kGrayText);
            dc.drawText(text(), pushed_ ? r.offset(1, 1) : r,
                        draw::text::kCenter | draw::text::kVerticalCenter | draw::text::kSingleLine);
            return;
        default: {
            Rect box{r.left, r.top + (r.height() - 13) / 2, r.left + 13,
                     r.top + (r.height() + 13) / 2};
            dc.fill(box, kWindowColor);
            dc.frame(box, kGrayText);
            if (check_ != 0) {
                dc.fill(box.inflate(-3, -3), check_ == 1 ? rgb(0, 0, 0) : kGrayText);
            }
            dc.drawText(text(), Rect{r.left + 17, r.top, r.right, r.bottom},
                        draw::text::kVerticalCenter | draw::text::kSingleLine);
            return;
        }
    }
}

}  // namespace platform::ui
