// List boxes.
#pragma once

#include <algorithm>
#include <cstdint>

#include "platform/ui/controls/item_list.h"

namespace platform::ui {

namespace classname {
inline constexpr const char* kListBox = "ListBox";
}  // namespace classname

// List box styles and notifications.
namespace lbs {
constexpr std::uint32_t kNotify = 0x1;
constexpr std::uint32_t kSort = 0x2;
}  // namespace lbs
namespace lbn {
constexpr unsigned kSelChange = 1;
constexpr unsigned kDoubleClicked = 2;
}  // namespace lbn

// The rows that do not fit scroll: the arrow keys, Home and End move the selection and the
// rows shown follow it.
class ListBox : public ItemList {
  public:
    ListBox();
    int itemHeight() const { return font().height + 3; }
    int itemAt(Point client) const;
    // The first row shown.
    int topIndex() const { return top_; }
    bool setCurrentSelection(int index) override;
    void resetContent() override;

  protected:
    LResult defaultProc(Message& m) override;
    void paint(DeviceContext& dc) override;

  private:
    int visibleRows() const { return std::max(1, clientRect().height() / itemHeight()); }
    // Scrolls so that row `index` shows.
    void showRow(int index);
    int top_ = 0;
};

}  // namespace platform::ui
