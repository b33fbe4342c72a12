#include "wipewell/listctrl.h"

#include <algorithm>

namespace wipewell {

namespace ui = platform::ui;

CAutoWidthListCtrl::CAutoWidthListCtrl() {
    onReflectedNotify(ui::lvn::kInsertItem, [this](ui::NotifyHeader& h, ui::LResult&) {
        auto& n = static_cast<ui::ListViewNotify&>(h);
        int width = stringWidth(itemText(n.item, 0));
        if (columnWidth(0) < width) {
            setColumnWidth(0, width + kPadding);
        }
        return true;
    });
    onReflectedNotify(ui::lvn::kDeleteItem, [this](ui::NotifyHeader& h, ui::LResult&) {
        FitColumns(static_cast<ui::ListViewNotify&>(h).item);
        return true;
    });
    onReflectedNotify(ui::lvn::kDeleteAllItems, [this](ui::NotifyHeader&, ui::LResult& result) {
        for (int c = 0; c < columnCount(); ++c) {
            setColumnWidth(c, HeaderWidth(c) + kPadding);
        }
        result = 1;  // no notification per item
        return true;
    });
}

int CAutoWidthListCtrl::HeaderWidth(int column) const {
    std::string header = this->column(column).text;
    if (header.size() >= kHeaderBuffer) {
        header.resize(kHeaderBuffer - 1);
    }
    return stringWidth(header);
}

void CAutoWidthListCtrl::FitColumns(int leaveOut) {
    for (int c = 0; c < columnCount(); ++c) {
        int width = HeaderWidth(c);
        for (int i = 0; i < itemCount(); ++i) {
            if (i != leaveOut) {
                width = std::max(width, stringWidth(itemText(i, c)));
            }
        }
        setColumnWidth(c, width + kPadding);
    }
}

}  // namespace wipewell
