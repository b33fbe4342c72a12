// Report list views: rows of items with texts in columns, headers, check boxes and images.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/message.h"
#include "platform/ui/window.h"
#include "platform/ui/controls/notify.h"

namespace platform::ui {

namespace classname {
inline constexpr const char* kListView = "SysListView32";
}  // namespace classname

class ImageList;

// List view styles, notifications and item states.
namespace lvs {
constexpr std::uint32_t kIcon = 0x0;
constexpr std::uint32_t kReport = 0x1;
constexpr std::uint32_t kSmallIcon = 0x2;
constexpr std::uint32_t kList = 0x3;
constexpr std::uint32_t kTypeMask = 0x3;
constexpr std::uint32_t kSingleSelection = 0x4;
constexpr std::uint32_t kShowSelectionAlways = 0x8;
constexpr std::uint32_t kNoSortHeader = 0x8000;
}  // namespace lvs
namespace lvsx {
constexpr std::uint32_t kGridLines = 0x1;
constexpr std::uint32_t kCheckBoxes = 0x4;
constexpr std::uint32_t kHeaderDragDrop = 0x10;
constexpr std::uint32_t kFullRowSelect = 0x20;
}  // namespace lvsx
namespace lvis {
constexpr unsigned kFocused = 0x1;
constexpr unsigned kSelected = 0x2;
}  // namespace lvis
namespace lvn {
constexpr int kItemChanging = -100;
constexpr int kItemChanged = -101;
constexpr int kInsertItem = -102;
constexpr int kDeleteItem = -103;
constexpr int kDeleteAllItems = -104;
constexpr int kColumnClick = -108;
constexpr int kKeyDown = -155;
}  // namespace lvn

// Payloads of list-view notifications.
struct ListViewNotify : NotifyHeader {
    int item = -1;
    int subItem = 0;
    unsigned newState = 0;
    unsigned oldState = 0;
    bool checkChanged = false;
    Point point{};
    std::intptr_t data = 0;
};
struct ListViewKeyNotify : NotifyHeader {
    unsigned key = 0;
};

struct ListViewColumn {
    std::string text{};
    int width = 0;
    int format = 0;  // 0 left, 1 right, 2 centre
};

struct ListViewHit {
    int item = -1;
    int subItem = -1;
    bool onCheckBox = false;
    bool onHeader = false;
    bool onScrollBar = false;
};

class ListView : public Window {
  public:
    ListView();

    // Columns.
    int insertColumn(int index, ListViewColumn column);
    bool deleteColumn(int index);
    int columnCount() const { return static_cast<int>(columns_.size()); }
    const ListViewColumn& column(int index) const {
        return columns_[static_cast<std::size_t>(index)];
    }
    bool setColumnWidth(int index, int width);
    int columnWidth(int index) const;
    bool setColumnText(int index, std::string text);
    // The columns from left to right as they show, by index; the items keep their texts by
    // column index whatever the order. With lvsx::HeaderDragDrop the user reorders them by
    // dragging a header. A new column shows at its index; setting needs every index once.
    const std::vector<int>& columnOrder() const { return order_; }
    bool setColumnOrder(std::vector<int> order);

    // Items; the insert and delete notifications go to the parent.
    int insertItem(int index, std::string text, std::intptr_t data = 0, int image = -1);
    bool setItemText(int item, int subItem, std::string text);
    std::string itemText(int item, int subItem) const;
    bool deleteItem(int item);
    bool deleteAllItems();
    int itemCount() const { return static_cast<int>(rows_.size()); }
    bool setItemData(int item, std::intptr_t data);
    std::intptr_t itemData(int item) const;
    // Item state bits (lvis::); lvn::ItemChanged goes to the parent on a change.
    bool setItemState(int item, unsigned state, unsigned mask);
    unsigned itemState(int item, unsigned mask) const;
    // The first item after `start` with all of `state` set; -1 when none.
    int nextItem(int start, unsigned state) const;
    int selectedItem() const { return nextItem(-1, lvis::kSelected); }
    int selectedCount() const;
    // Check boxes (lvsx::CheckBoxes).
    bool isChecked(int item) const;
    bool setChecked(int item, bool on);
    // The first item from `start + 1` whose text equals `text`, ignoring case.
    int findItem(std::string_view text, int start = -1) const;
    // Width of a text in the list's font.
    int stringWidth(std::string_view text) const;
    // Sorts the items by their data with the comparison (negative: first before second).
    void sortItems(const std::function<int(std::intptr_t, std::intptr_t)>& compare);
    std::uint32_t extendedStyle() const { return listExStyle_; }
    void setExtendedStyle(std::uint32_t remove, std::uint32_t add);
    void setImageList(ImageList* list) { images_ = list; }

    // Geometry (report view): header height, row height, the rectangle of an item and of a
    // column's header where they show now (scrolled).
    int headerHeight() const { return font().height + 5; }
    int rowHeight() const { return font().height + 4; }
    Rect itemRect(int item) const;
    Rect headerRect(int column) const;
    ListViewHit hitTest(Point client) const;

    // Scrolling. Columns wider together than the list scroll sideways under a scroll bar along
    // its bottom, rows more than it shows scroll up and down beside a scroll bar along its
    // right; the user scrolls with the bars' arrows, troughs and thumbs, the arrow keys follow
    // the selection, and Left and Right scroll sideways. A position is in pixels sideways and
    // in rows up and down; it is kept within what there is to scroll.
    static constexpr int kScrollBarSize = 16;
    bool hasScrollBar(bool horizontal) const;
    int scrollPosition(bool horizontal) const;
    void scrollTo(bool horizontal, int position);
    // Scrolls so that the whole row of `item` shows.
    void ensureVisible(int item);

  protected:
    LResult defaultProc(Message& m) override;
    void paint(DeviceContext& dc) override;

  private:
    struct Row {
        std::vector<std::string> texts;
        std::intptr_t data = 0;
        int image = -1;
        unsigned state = 0;
        bool checked = false;
    };
    void sendItemChanged(int item, unsigned oldState, unsigned newState, bool checkChanged);
    LResult sendNotify(int code, int item, int subItem = 0, Point p = {});
    void selectOnly(int item);
    void mouseDown(Point p, bool right, bool twice);
    // The column whose header or cells cover x, by index; -1 right of the last.
    int columnAtX(int x) const;
    // Ends a press on a header: a column click, or a drop of the dragged column.
    void headerReleased(Point p);
    // Where the parts show: the rows' area (below the header, inside the scroll bars) and the
    // bars, whose rectangles are empty when there is none.
    struct Layout {
        Rect rows;
        Rect horizontalBar;
        Rect verticalBar;
        int contentWidth = 0;
        int rowsShown = 1;  // whole rows
    };
    Layout layout() const;
    // The range a bar scrolls over, the part of it shown and the step of its arrows.
    struct ScrollRange {
        int total = 0;
        int shown = 0;
        int step = 1;
    };
    ScrollRange scrollRange(const Layout& l, bool horizontal) const;
    // A press on a scroll bar: its arrows step, its trough pages, its thumb is dragged.
    void scrollBarPressed(const Layout& l, bool horizontal, Point p);
    void thumbDragged(Point p);

    std::vector<ListViewColumn> columns_{};
    std::vector<int> order_{};
    std::vector<Row> rows_{};
    std::uint32_t listExStyle_ = 0;
    ImageList* images_ = nullptr;
    int pressedHeader_ = -1;
    Point pressedAt_{};
    bool draggingHeader_ = false;
    bool clickPending_ = false;
    int scrollX_ = 0;    // pixels the columns are scrolled to the left
    int topRow_ = 0;     // the first row shown
    // A thumb being dragged: which bar, and where in the thumb it was taken.
    std::optional<bool> thumbHorizontal_{};
    int thumbGrab_ = 0;
};

}  // namespace platform::ui
