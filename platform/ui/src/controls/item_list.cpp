// The item list shared by combo boxes and list boxes: items, data, sorting, one selection.
#include <utility>

#include "internal.h"
#include "platform/text.h"
#include "platform/ui/controls/item_list.h"

namespace platform::ui {

int ItemList::insertItem(int index, Item item) {
    if ((style() & sortStyle_) != 0) {
        index = 0;
        while (index < count() && this->item(index).text < item.text) {
            ++index;
        }
    } else if (index < 0 || index > count()) {
        index = count();
    }
    items_.insert(items_.begin() + index, std::move(item));
    if (selection_ >= index) {
        ++selection_;
    }
    invalidate();
    return index;
}

bool ItemList::deleteString(int index) {
    if (!validItem(index)) {
        return false;
    }
    items_.erase(items_.begin() + index);
    if (selection_ == index) {
        selection_ = -1;
    } else if (selection_ > index) {
        --selection_;
    }
    invalidate();
    return true;
}

void ItemList::resetContent() {
    items_.clear();
    selection_ = -1;
    invalidate();
}

bool ItemList::selectItem(int index) {
    if (index != -1 && !validItem(index)) {
        return false;
    }
    selection_ = index;
    return true;
}

bool ItemList::setCurrentSelection(int index) {
    bool ok = selectItem(index);
    invalidate();
    return ok;
}

std::string ItemList::itemText(int index) const {
    return validItem(index) ? item(index).text : std::string();
}

bool ItemList::setItemData(int index, std::intptr_t data) {
    if (!validItem(index)) {
        return false;
    }
    items_[static_cast<std::size_t>(index)].data = data;
    return true;
}

std::intptr_t ItemList::itemData(int index) const {
    return validItem(index) ? item(index).data : 0;
}

int ItemList::findStringExact(int start, std::string_view text) const {
    int n = count();
    for (int k = 0; k < n; ++k) {
        int i = (start + 1 + k) % n;
        if (i < 0) {
            i += n;
        }
        if (platform::text::equalNoCase(item(i).text, text)) {
            return i;
        }
    }
    return -1;
}

}  // namespace platform::ui
