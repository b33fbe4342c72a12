// Edit controls: one or more lines of text with a selection.
#include <algorithm>

#include "control_colors.h"
#include "control_drawing.h"
#include "internal.h"
#include "platform/ui/controls/edit.h"
#include "platform/ui/dialog_colors.h"
#include "platform/ui/keyboard.h"

namespace platform::ui {

Edit::Edit() = default;

void Edit::setReadOnly(bool on) {
    modifyStyle(es::kReadOnly, on ? es::kReadOnly : 0);
}

void Edit::clampSelection() {
    int n = static_cast<int>(text().size());
    selStart_ = std::clamp(selStart_, 0, n);
    selEnd_ = std::clamp(selEnd_, 0, n);
    if (selStart_ > selEnd_) {
        std::swap(selStart_, selEnd_);
    }
}

void Edit::setSelection(int start, int end) {
    int n = static_cast<int>(text().size());
    selStart_ = start < 0 ? n : start;
    selEnd_ = end < 0 ? n : end;
    clampSelection();
}

void Edit::replaceSelection(std::string_view insert) {
    clampSelection();
    std::string t = text();
    std::string piece(insert);
    std::size_t room =
        limit_ > t.size() - (selEnd_ - selStart_) ? limit_ - (t.size() - (selEnd_ - selStart_)) : 0;
    if (piece.size() > room) {
        piece.resize(room);
        notifyParent(en::kMaxText);
    }
    t.replace(static_cast<std::size_t>(selStart_), static_cast<std::size_t>(selEnd_ - selStart_),
              piece);
    selStart_ = selEnd_ = selStart_ + static_cast<int>(piece.size());
    int keepStart = selStart_;
    setText(t);
    selStart_ = selEnd_ = keepStart;
}

LResult Edit::defaultProc(Message& m) {
    switch (m.id) {
        case msg::kSetText: {
            LResult r = Window::defaultProc(m);
            selStart_ = selEnd_ = 0;
            notifyParent(en::kChange);
            return r;
        }
        case msg::kLeftButtonDown:
            setFocus();
            return 0;
        case msg::kSetFocus:
            notifyParent(en::kSetFocus);
            return 0;
        case msg::kKillFocus:
            notifyParent(en::kKillFocus);
            return 0;
        case msg::kChar: {
            char c = static_cast<char>(m.wParam);
            if (isReadOnly() || static_cast<unsigned char>(c) < 0x20) {
                return 0;
            }
            if ((style() & es::kNumber) && !std::isdigit(static_cast<unsigned char>(c))) {
                return 0;
            }
            replaceSelection(std::string_view(&c, 1));
            return 0;
        }
        case msg::kKeyDown:
            if (m.wParam == key::kBack && !isReadOnly()) {
                clampSelection();
                if (selStart_ == selEnd_ && selStart_ > 0) {
                    --selStart_;
                }
                replaceSelection("");
                return 0;
            }
            if (m.wParam == key::kDelete && !isReadOnly()) {
                clampSelection();
                if (selStart_ == selEnd_ && selEnd_ < static_cast<int>(text().size())) {
                    ++selEnd_;
                }
                replaceSelection("");
                return 0;
            }
            return Window::defaultProc(m);
        case msg::kGetDialogCode:
            return dlgcode::kWantChars | dlgcode::kWantArrows;
        default:
            return Window::defaultProc(m);
    }
}

void Edit::paint(DeviceContext& dc) {
    ControlColorRequest answer = askColors(dc, ControlColorRequest::Kind::Edit);
    Colors colors = controlColors(*this, dc, ControlColorRequest::Kind::Edit, answer,
                                  isReadOnly() ? dialogBackground() : kWindowColor);
    paintBackground(dc, clientRect(), colors);
    // A field sunk into the face, unless its window has an edge of its own.
    Rect inside = clientRect();
    if (nonClientInsets().left == 0) {
        sunkenEdge(dc, inside);
        inside = inside.inflate(-2, -2);
    }
    if (!isEnabled()) {
        dc.setTextColor(kGrayText);
    }
    // The text lies on the field's own colour.
    dc.setBackgroundMode(draw::BackgroundMode::Transparent);
    std::string shown = (style() & es::kPassword) ? std::string(text().size(), '*') : text();
    dc.drawText(shown, inside.inflate(-1, -1),
                (style() & es::kMultiLine) ? draw::text::kWordBreak : draw::text::kSingleLine);
}

}  // namespace platform::ui
