// Combo boxes: a field with a list that drops down.
#pragma once

#include <cstdint>

#include "platform/ui/controls/item_list.h"

namespace platform::ui {

namespace classname {
inline constexpr const char* kComboBox = "ComboBox";
}  // namespace classname

// Combo box styles and notifications.
namespace cbs {
constexpr std::uint32_t kSimple = 0x1;
constexpr std::uint32_t kDropDown = 0x2;
constexpr std::uint32_t kDropDownList = 0x3;
constexpr std::uint32_t kSort = 0x100;
}  // namespace cbs
namespace cbn {
constexpr unsigned kSelChange = 1;
constexpr unsigned kDoubleClicked = 2;
constexpr unsigned kSetFocus = 3;
constexpr unsigned kKillFocus = 4;
constexpr unsigned kEditChange = 5;
constexpr unsigned kDropDown = 7;
constexpr unsigned kSelEndOk = 9;
}  // namespace cbn

class ComboBox : public ItemList {
  public:
    ComboBox();
    // Drop-down lists lose their text as well.
    void resetContent() override;
    // Shows the selected item's text; an index out of range clears the selection.
    bool setCurrentSelection(int index) override;
    // The user picks an item: selection, text, then cbn::SelChange to the parent.
    void choose(int index);
    bool isDroppedDown() const { return dropped_; }
    void showDropDown(bool on);
    // The closed field's height, which a drop-down combo's window has; the height its
    // rectangle was made with is the dropped list's.
    int closedHeight() const;
    int droppedHeight() const { return droppedHeight_; }

  protected:
    explicit ComboBox(std::uint32_t sortStyle);
    LResult defaultProc(Message& m) override;
    void paint(DeviceContext& dc) override;
    // Draws the sunken field in the colours its parent gives, with its drop-down button (and,
    // for a focused drop-down list, the selection behind its text, whose colour it sets);
    // returns the part of the field left for the text.
    Rect paintFrame(DeviceContext& dc);
    bool dropped_ = false;
    static constexpr int kArrowWidth = 16;

  private:
    int droppedHeight_ = 0;
};

}  // namespace platform::ui
