#include "wipewell/listctrl.h"

#include <algorithm>

namespace wipewell {

namespace ui = platform::ui;

CAutoWidthListCtrl::CAutoWidthListCtrl() {
    onReflectedNotify(ui::lvn::InsertItem, [this](ui::NotifyHeader& h, ui::LResult&) {
        auto& n = static_cast<ui::ListViewNotify&>(h);
        int width = stringWidth(itemText(n.item, 0));
        if (columnWidth(0) < width) {
            setColumnWidth(0, width + kPadding);
        }
        return true;
    });
    onReflectedNotify(ui::lvn::DeleteItem, [this](ui::NotifyHeader& h, ui::LResult&) {
        fitColumns(static_cast<ui::ListViewNotify&>(h).item);
        return true;
    });
    onReflectedNotify(ui::lvn::DeleteAllItems, [this](ui::NotifyHeader&, ui::LResult& result) {
        for (int c = 0; c < columnCount(); ++c) {
            setColumnWidth(c, headerWidth(c) + kPadding);
        }
        result = 1;  // no notification per item
        return true;
    });
}

int CAutoWidthListCtrl::headerWidth(int column) const {
    std::string header = this->column(column).text;
    if (header.size() >= kHeaderBuffer) {
        header.resize(kHeaderBuffer - 1);
    }
    return stringWidth(header);
}

void CAutoWidthListCtrl::fitColumns(int leaveOut) {
    for (int c = 0; c < columnCount(); ++c) {
        int width = headerWidth(c);
        for (int i = 0; i < itemCount(); ++i) {
            if (i != leaveOut) {
                width = std::max(width, stringWidth(itemText(i, c)));
            }
        }
        setColumnWidth(c, width + kPadding);
    }
}

}  // namespace wipewell
