// Buttons: push buttons, check boxes, radio buttons and group boxes.
#include <algorithm>
#include <cmath>

#include "control_colors.h"
#include "control_drawing.h"
#include "internal.h"
#include "platform/ui/controls/button.h"
#include "platform/ui/desktop.h"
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
            repaintDefaultButtons();
            return 0;
        case msg::kSetFocus:
            invalidate(false);
            repaintDefaultButtons();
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

void Button::repaintDefaultButtons() {
    if (kind() != bs::kPushButton && kind() != bs::kDefPushButton) {
        return;
    }
    if (Window* p = parent()) {
        for (Window* sibling : p->children()) {
            auto* b = dynamic_cast<Button*>(sibling);
            if (b != nullptr && b != this && b->kind() == bs::kDefPushButton) {
                b->invalidate(false);
            }
        }
    }
}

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
    const bool enabled = isEnabled();
    const auto caption = [&](const Rect& where, unsigned flags) {
        if (enabled) {
            dc.drawText(text(), where, flags);
        } else {
            etchedText(dc, text(), where, flags);
        }
    };
    switch (kind()) {
        case bs::kGroupBox:
            dc.frame(Rect{r.left, r.top + font().height / 2, r.right, r.bottom}, kGrayText);
            caption(Rect{r.left + 8, r.top, r.right, r.top + font().height}, draw::text::kSingleLine);
            return;
        case bs::kPushButton:
        case bs::kDefPushButton: {
            // The default button, and a push button with the focus, wear a black frame round
            // the raised face; pushed, the face is flat and the caption a pixel down and right.
            Rect face = r;
            if (showsAsDefault()) {
                dc.frame(face, rgb(0, 0, 0));
                face = face.inflate(-1, -1);
            }
            if (pushed_) {
                dc.frame(face, kShadowEdge);
            } else {
                raisedEdge(dc, face);
            }
            const unsigned flags =
                draw::text::kCenter | draw::text::kVerticalCenter | draw::text::kSingleLine;
            caption(pushed_ ? r.offset(1, 1) : r, flags);
            if (hasFocus()) {
                dc.focusRect(r.inflate(-4, -4));
            }
            return;
        }
        default: {
            Rect box{r.left, r.top + (r.height() - 13) / 2, r.left + 13,
                     r.top + (r.height() + 13) / 2};
            const bool radio = kind() == bs::kRadioButton || kind() == bs::kAutoRadioButton;
            if (radio) {
                drawRadio(dc, Rect::fromSize(box.left, box.top, 12, 12));
            } else {
                drawCheckBox(dc, box);
            }
            const Rect label{r.left + 17, r.top, r.right, r.bottom};
            const unsigned flags = draw::text::kVerticalCenter | draw::text::kSingleLine;
            caption(label, flags);
            if (hasFocus()) {
                dc.focusRect(label, text(), flags);
            }
            return;
        }
    }
}

bool Button::showsAsDefault() const {
    if (kind() != bs::kPushButton && kind() != bs::kDefPushButton) {
        return false;
    }
    if (hasFocus()) {
        return true;
    }
    if (kind() != bs::kDefPushButton) {
        return false;
    }
    // The default button gives its frame to a push button of its dialog that has the focus.
    const auto* focused = dynamic_cast<const Button*>(focusWindow());
    return focused == nullptr || focused->parent() != parent() ||
           (focused->kind() != bs::kPushButton && focused->kind() != bs::kDefPushButton);
}

void Button::drawCheckBox(DeviceContext& dc, const Rect& box) const {
    // A sunken white box (the face's colour while pushed or disabled) with a tick when
    // checked, a grey one when indeterminate.
    dc.fill(box, pushed_ || !isEnabled() ? dialogBackground() : kWindowColor);
    sunkenEdge(dc, box);
    if (check_ == 0) {
        return;
    }
    const Color tick = check_ == 1 && isEnabled() ? rgb(0, 0, 0) : kGrayText;
    // Seven columns three pixels high, falling to the third and rising to the seventh.
    constexpr int kTickTops[] = {2, 3, 4, 3, 2, 1, 0};
    for (int i = 0; i < 7; ++i) {
        const int x = box.left + 3 + i;
        const int y = box.top + 3 + kTickTops[i];
        dc.fill({x, y, x + 1, y + 3}, tick);
    }
}

void Button::drawRadio(DeviceContext& dc, const Rect& box) const {
    // A round sunken well: the outer ring grey at the top left and white at the bottom right,
    // the inner ring dark grey and the face's colour; white inside (the face's colour while
    // pushed or disabled) with a dot when checked.
    Bitmap picture(box.width(), box.height(), draw::kTransparentPixel, "radio");
    const double centre = box.width() / 2.0;
    const Color inside = pushed_ || !isEnabled() ? dialogBackground() : kWindowColor;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            const double dx = x + 0.5 - centre;
            const double dy = y + 0.5 - centre;
            const double distance = std::sqrt(dx * dx + dy * dy);
            const bool topLeft = x + y < picture.width() - 1;
            if (distance <= centre - 2) {
                picture.setPixel(x, y, inside);
            } else if (distance <= centre - 1) {
                picture.setPixel(x, y, topLeft ? kDarkShadowEdge : dialogBackground());
            } else if (distance <= centre) {
                picture.setPixel(x, y, topLeft ? kShadowEdge : kHighlightEdge);
            }
        }
    }
    dc.drawIcon(box, picture);
    if (check_ != 0) {
        const Point c = box.center();
        dc.ellipse({c.x - 2, c.y - 2, c.x + 2, c.y + 2}, isEnabled() ? rgb(0, 0, 0) : kGrayText);
    }
}

}  // namespace platform::ui
