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
        case bs::CheckBox:
        case bs::AutoCheckBox:
        case bs::RadioButton:
        case bs::ThreeState:
        case bs::AutoThreeState:
        case bs::AutoRadioButton:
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
        case bs::AutoCheckBox:
            setCheck(check_ == 1 ? 0 : 1);
            break;
        case bs::AutoThreeState:
            setCheck((check_ + 1) % 3);
            break;
        case bs::AutoRadioButton: {
            setCheck(1);
            // The other automatic radio buttons of the group lose their check.
            if (Window* p = parent()) {
                auto& kids = p->children();
                auto self = std::find(kids.begin(), kids.end(), this);
                auto groupStart = self;
                while (groupStart != kids.begin() && !((*groupStart)->style() & style::Group)) {
                    --groupStart;
                }
                for (auto it = groupStart; it != kids.end(); ++it) {
                    if (it != groupStart && ((*it)->style() & style::Group)) {
                        break;
                    }
                    auto* b = dynamic_cast<Button*>(*it);
                    if (b != nullptr && b != this && b->kind() == bs::AutoRadioButton) {
                        b->setCheck(0);
                    }
                }
            }
            break;
        }
        default:
            break;
    }
    notifyParent(bn::Clicked);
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
        case msg::LeftButtonDown:
        case msg::LeftButtonDoubleClick:
            if (kind() == bs::GroupBox || !isEnabled()) {
                return 0;
            }
            setFocus();
            setCapture();
            setPushed(true);
            return 0;
        case msg::LeftButtonUp:
            if (hasCapture() || pushed_) {
                released(clientRect().contains(pointFromParam(m.lParam)));
            }
            return 0;
        case msg::KeyDown:
            if (m.wParam == key::Space && isEnabled() && kind() != bs::GroupBox) {
                spaceDown_ = true;
                setPushed(true);
                return 0;
            }
            return Window::defaultProc(m);
        case msg::KeyUp:
            if (m.wParam == key::Space && spaceDown_) {
                spaceDown_ = false;
                released(true);
                return 0;
            }
            return Window::defaultProc(m);
        case msg::KillFocus:
            spaceDown_ = false;
            if (pushed_ && !hasCapture()) {
                setPushed(false);
            }
            invalidate(false);
            return 0;
        case msg::SetFocus:
            invalidate(false);
            return 0;
        case msg::GetDialogCode:
            return dlgcode::Button;
        case msg::HitTest:
            return kind() == bs::GroupBox ? hit::Transparent : hit::Client;
        default:
            return Window::defaultProc(m);
    }
}

void Button::drawItem(DrawItemInfo&) {}

void Button::paint(DeviceContext& dc) {
    Rect r = clientRect();
    if (kind() == bs::OwnerDraw) {
        DrawItemInfo info;
        info.controlId = id();
        info.control = this;
        info.dc = &dc;
        info.rect = r;
        info.itemState = (pushed_ ? itemstate::Selected : 0u) |
                         (hasFocus() ? itemstate::Focus : 0u) |
                         (isEnabled() ? 0u : itemstate::Disabled);
        LResult handled = 0;
        if (parent() != nullptr) {
            handled = parent()->send(msg::DrawItem, id(), reinterpret_cast<LParam>(&info));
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
        case bs::GroupBox:
            dc.frame(Rect{r.left, r.top + font().height / 2, r.right, r.bottom}, kGrayText);
            dc.drawText(text(), Rect{r.left + 8, r.top, r.right, r.top + font().height},
                        draw::text::SingleLine);
            return;
        case bs::PushButton:
        case bs::DefPushButton:
            dc.frame(r, pushed_ ? rgb(0, 0, 0) : kGrayText);
            dc.drawText(text(), pushed_ ? r.offset(1, 1) : r,
                        draw::text::Center | draw::text::VerticalCenter | draw::text::SingleLine);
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
                        draw::text::VerticalCenter | draw::text::SingleLine);
            return;
        }
    }
}

}  // namespace platform::ui
