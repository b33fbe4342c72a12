// Tab controls: a row of tabs, one selected.
#include <utility>

#include "internal.h"
#include "platform/ui_controls.h"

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
    if (notifyParent(changing, tcn::SelChanging) != 0) {
        return;
    }
    selection_ = index;
    invalidate();
    NotifyHeader changed;
    notifyParent(changed, tcn::SelChange);
}

LResult TabControl::defaultProc(Message& m) {
    if (m.id == msg::ChooseItem) {
        choose(static_cast<int>(m.wParam));
        return 0;
    }
    return Window::defaultProc(m);
}

}  // namespace platform::ui
