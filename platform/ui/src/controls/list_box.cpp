// List boxes: an item list shown one row an item.
#include <algorithm>

#include "control_colors.h"
#include "internal.h"
#include "platform/ui/controls/list_box.h"
#include "platform/ui/keyboard.h"

namespace platform::ui {

ListBox::ListBox() : ItemList(lbs::kSort) {}

int ListBox::itemAt(Point client) const {
    if (client.y < 0) {
        return -1;
    }
    int i = top_ + client.y / itemHeight();
    return validItem(i) ? i : -1;
}

void ListBox::showRow(int index) {
    if (index < 0) {
        return;
    }
    const int top = index < top_ ? index : index >= top_ + visibleRows() ? index - visibleRows() + 1 : top_;
    if (top != top_) {
        top_ = top;
        invalidate();
    }
}

bool ListBox::setCurrentSelection(int index) {
    const bool ok = ItemList::setCurrentSelection(index);
    showRow(currentSelection());
    return ok;
}

void ListBox::resetContent() {
    top_ = 0;
    ItemList::resetContent();
}

LResult ListBox::defaultProc(Message& m) {
    switch (m.id) {
        case msg::kLeftButtonDown: {
            setFocus();
            int i = itemAt(pointFromParam(m.lParam));
            if (i >= 0 && i != currentSelection()) {
                setCurrentSelection(i);
                if (style() & lbs::kNotify) {
                    notifyParent(lbn::kSelChange);
                }
            }
            return 0;
        }
        case msg::kLeftButtonDoubleClick:
            if (style() & lbs::kNotify) {
                notifyParent(lbn::kDoubleClicked);
            }
            return 0;
        case msg::kChooseItem:
            if (validItem(static_cast<int>(m.wParam))) {
                setCurrentSelection(static_cast<int>(m.wParam));
                if (style() & lbs::kNotify) {
                    notifyParent(lbn::kSelChange);
                }
            }
            return 0;
        case msg::kKeyDown: {
            if (count() == 0) {
                return 0;
            }
            const int at = currentSelection();
            int to = at;
            switch (m.wParam) {
                case key::kUp:
                    to = std::max(0, at - 1);
                    break;
                case key::kDown:
                    to = std::min(count() - 1, at + 1);
                    break;
                case key::kHome:
                    to = 0;
                    break;
                case key::kEnd:
                    to = count() - 1;
                    break;
                default:
                    return Window::defaultProc(m);
            }
            if (to != at) {
                setCurrentSelection(to);
                if (style() & lbs::kNotify) {
                    notifyParent(lbn::kSelChange);
                }
            }
            return 0;
        }
        case msg::kGetDialogCode:
            return dlgcode::kWantArrows | dlgcode::kWantChars;
        default:
            return Window::defaultProc(m);
    }
}

void ListBox::paint(DeviceContext& dc) {
    dc.fill(clientRect(), kWindowColor);
    for (int i = top_; i < count() && i < top_ + visibleRows() + 1; ++i) {
        Rect r{0, (i - top_) * itemHeight(), clientRect().right, (i - top_ + 1) * itemHeight()};
        if (i == currentSelection()) {
            dc.fill(r, kHighlight);
            dc.setTextColor(kHighlightText);
        } else {
            dc.setTextColor(rgb(0, 0, 0));
        }
        dc.drawText(item(i).text, r, draw::text::kSingleLine | draw::text::kVerticalCenter);
    }
}

}  // namespace platform::ui
