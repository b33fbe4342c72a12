// Tab controls: a strip of tabs, as on property sheets.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/ui/message.h"
#include "platform/ui/window.h"

namespace platform::ui {

namespace classname {
inline constexpr const char* kTabControl = "SysTabControl32";
}  // namespace classname

// Each tab is as wide as its caption plus a margin on either side; with tcs::MultiLine the tabs
// that do not fit go on further rows, each row but a lone one stretched to the control's width,
// and the row of the selected tab lies next to the body (the bottom row), the others above it in
// turn.
namespace tcs {
constexpr std::uint32_t kMultiLine = 0x0200;
}  // namespace tcs
namespace tcn {
constexpr int kSelChange = -551;
constexpr int kSelChanging = -552;
}  // namespace tcn

class TabControl : public Window {
  public:
    TabControl();
    int insertItem(int index, std::string text);
    bool setItemText(int index, std::string text);
    std::string itemText(int index) const;
    int count() const { return static_cast<int>(items_.size()); }
    int currentSelection() const { return selection_; }
    bool setCurrentSelection(int index);  // no notification
    // The user clicks a tab: tcn::SelChanging (non-zero answer keeps the old tab), the new
    // selection, then tcn::SelChange.
    void choose(int index);

    // Where the tabs lie, in client coordinates: the rows at the top of the control.
    static constexpr int kTabMargin = 6;  // beside the caption, on either side
    static constexpr int kFirstTab = 2;   // before the first tab of a row
    int rowHeight() const { return font().height + 7; }
    // Rows the tabs take when the control is `width` wide (1 with no tab or one row only).
    int rowsFor(int width) const;
    int rowCount() const { return rowsFor(clientRect().width()); }
    Rect itemRect(int index) const;  // empty when out of range
    int itemAt(Point p) const;       // -1 when no tab is there

  protected:
    LResult defaultProc(Message& m) override;

  private:
    // The tab indices of each row, in the order they were filled.
    std::vector<std::vector<int>> rows(int width) const;
    int tabWidth(int index) const;
    std::vector<std::string> items_{};
    int selection_ = -1;
};

}  // namespace platform::ui
