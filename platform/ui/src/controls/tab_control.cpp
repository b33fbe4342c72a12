// Tab controls: rows of tabs, one selected.
#include <algorithm>
#include <utility>

#include "internal.h"
#include "platform/ui/controls/tab_control.h"
#include "platform/ui/display.h"

namespace platform::ui {

TabControl::TabControl() = default;

int TabControl::insertItem(int index, std::string text) {
    if (index < 0 || index > count()) {
        index = count();
    }
    items_.insert(items_.begin() + index, std::move(text));
    if (selection_ < 0) {
        selection_ = 0;
    } else if (selection_ >= index && count() > 1) {
        ++selection_;
    }
    invalidate();
    return index;
}

bool TabControl::setItemText(int index, std::string text) {
    if (index < 0 || index >= count()) {
        return false;
    }
    items_[static_cast<std::size_t>(index)] = std::move(text);
    invalidate();
    return true;
}

std::string TabControl::itemText(int index) const {
    return index >= 0 && index < count() ? items_[static_cast<std::size_t>(index)] : std::string();
}

bool TabControl::setCurrentSelection(int index) {
    if (index < 0 || index >= count()) {
        return false;
    }
    selection_ = index;
    invalidate();
    return true;
}

void TabControl::choose(int index) {
    if (index < 0 || index >= count() || index == selection_) {
        return;
    }
    NotifyHeader changing;
    if (notifyParent(changing, tcn::kSelChanging) != 0) {
        return;
    }
    selection_ = index;
    invalidate();
    NotifyHeader changed;
    notifyParent(changed, tcn::kSelChange);
}

int TabControl::tabWidth(int index) const {
    return draw::textExtent(font(), plainCaption(itemText(index))).width + 2 * kTabMargin;
}

std::vector<std::vector<int>> TabControl::rows(int width) const {
    std::vector<std::vector<int>> filled;
    const int room = width - 2 * kFirstTab;
    int used = 0;
    for (int i = 0; i < count(); ++i) {
        const int w = tabWidth(i);
        if (filled.empty() || ((style() & tcs::kMultiLine) && used > 0 && used + w > room)) {
            filled.emplace_back();
            used = 0;
        }
        filled.back().push_back(i);
        used += w;
    }
    return filled;
}

int TabControl::rowsFor(int width) const {
    return std::max<int>(1, static_cast<int>(rows(width).size()));
}

Rect TabControl::itemRect(int index) const {
    if (index < 0 || index >= count()) {
        return {};
    }
    const int width = clientRect().width();
    const std::vector<std::vector<int>> filled = rows(width);
    const int n = static_cast<int>(filled.size());
    int selectedRow = 0;
    int row = 0;
    for (int r = 0; r < n; ++r) {
        for (int i : filled[static_cast<std::size_t>(r)]) {
            if (i == selection_) {
                selectedRow = r;
            }
            if (i == index) {
                row = r;
            }
        }
    }
    // The selected row at the bottom, the rows after it above it in turn.
    const int fromBottom = (row - selectedRow + n) % n;
    const int top = (n - 1 - fromBottom) * rowHeight();
    const std::vector<int>& tabs = filled[static_cast<std::size_t>(row)];
    int natural = 0;
    for (int i : tabs) {
        natural += tabWidth(i);
    }
    // Rows of a control with several are stretched to its width, the spare room shared out
    // from the row's start so that the widths add up exactly.
    const int room = width - 2 * kFirstTab;
    const bool stretch = n > 1 && natural < room;
    int left = kFirstTab;
    int before = 0;
    for (int i : tabs) {
        const int w = tabWidth(i);
        const int shown = stretch ? (before + w) * room / natural - before * room / natural : w;
        if (i == index) {
            return Rect::fromSize(left, top, shown, rowHeight());
        }
        before += w;
        left += shown;
    }
    return {};
}

int TabControl::itemAt(Point p) const {
    for (int i = 0; i < count(); ++i) {
        if (itemRect(i).contains(p)) {
            return i;
        }
    }
    return -1;
}

LResult TabControl::defaultProc(Message& m) {
    if (m.id == msg::kChooseItem) {
        choose(static_cast<int>(m.wParam));
        return 0;
    }
    return Window::defaultProc(m);
}

}  // namespace platform::ui
