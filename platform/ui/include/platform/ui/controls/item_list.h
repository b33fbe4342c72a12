// Item lists.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/ui/message.h"
#include "platform/ui/window.h"

namespace platform::ui {

class ImageList;

// A control that holds items with texts and data and one selection: the base of combo boxes
// and list boxes.
class ItemList : public Window {
  public:
    struct Item {
        std::string text;
        std::intptr_t data = 0;
        int image = -1;
        int selectedImage = -1;
        int indent = 0;
    };

    // Inserts at `index` (-1 or past the end appends, or in order when the control's sort
    // style is set); returns where the item went.
    int addString(std::string text) { return insertString(-1, std::move(text)); }
    int insertString(int index, std::string text) { return insertItem(index, {std::move(text)}); }
    bool deleteString(int index);
    virtual void resetContent();
    int count() const { return static_cast<int>(items_.size()); }
    int currentSelection() const { return selection_; }
    // Selects without notifying the parent; -1 clears. False when out of range.
    virtual bool setCurrentSelection(int index);
    std::string itemText(int index) const;
    bool setItemData(int index, std::intptr_t data);
    std::intptr_t itemData(int index) const;
    // The first item from `start + 1` (wrapping) whose whole text equals `text`, ignoring
    // case; -1 when none.
    int findStringExact(int start, std::string_view text) const;

  protected:
    // `sortStyle`: the style bit that keeps the items in order of their texts.
    explicit ItemList(std::uint32_t sortStyle) : sortStyle_(sortStyle) {}
    int insertItem(int index, Item item);
    bool validItem(int index) const { return index >= 0 && index < count(); }
    const Item& item(int index) const { return items_[static_cast<std::size_t>(index)]; }
    // Moves the selection; false (and nothing changed) when out of range.
    bool selectItem(int index);

  private:
    std::vector<Item> items_{};
    int selection_ = -1;
    std::uint32_t sortStyle_;
};

}  // namespace platform::ui
