// List boxes: an item list shown one row an item.
#include "control_colors.h"
#include "internal.h"
#include "platform/ui_controls.h"

namespace platform::ui {

ListBox::ListBox() : ItemList(lbs::Sort) {}

int ListBox::itemAt(Point client) const {
    if (client.y < 0) {
        return -1;
    }
    int i = client.y / itemHeight();
    return validItem(i) ? i : -1;
}

LResult ListBox::defaultProc(Message& m) {
    switch (m.id) {
        case msg::LeftButtonDown: {
            setFocus();
            int i = itemAt(pointFromParam(m.lParam));
            if (i >= 0 && i != currentSelection()) {
                setCurrentSelection(i);
                if (style() & lbs::Notify) {
                    notifyParent(lbn::SelChange);
                }
            }
            return 0;
        }
        case msg::LeftButtonDoubleClick:
            if (style() & lbs::Notify) {
                notifyParent(lbn::DoubleClicked);
            }
            return 0;
        case msg::ChooseItem:
            if (validItem(static_cast<int>(m.wParam))) {
                setCurrentSelection(static_cast<int>(m.wParam));
                if (style() & lbs::Notify) {
                    notifyParent(lbn::SelChange);
                }
            }
            return 0;
        case msg::GetDialogCode:
            return dlgcode::WantArrows | dlgcode::WantChars;
        default:
            return Window::defaultProc(m);
    }
}

void ListBox::paint(DeviceContext& dc) {
    dc.fill(clientRect(), kWindowColor);
    for (int i = 0; i < count(); ++i) {
        Rect r{0, i * itemHeight(), clientRect().right, (i + 1) * itemHeight()};
        if (i == currentSelection()) {
            dc.fill(r, kHighlight);
            dc.setTextColor(kHighlightText);
        } else {
            dc.setTextColor(rgb(0, 0, 0));
        }
        dc.drawText(item(i).text, r, draw::text::SingleLine | draw::text::VerticalCenter);
    }
}

}  // namespace platform::ui
