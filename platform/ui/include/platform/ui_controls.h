// The built-in controls of the window model: static texts and pictures, buttons (push, check,
// radio, group box, owner-drawn), edits, combo boxes (plain and with images), list boxes,
// report list views, progress bars, tool tips, tab strips, and image lists.
//
// Each control keeps the state a screen would show and answers the user's input (through
// ui::inject) with the notifications a desktop control sends to its parent.
#pragma once

#include <algorithm>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/ui.h"

namespace platform::ui {

// Class names of the built-in controls.
namespace classname {
inline constexpr const char* Static = "Static";
inline constexpr const char* Button = "Button";
inline constexpr const char* Edit = "Edit";
inline constexpr const char* ComboBox = "ComboBox";
inline constexpr const char* ImageCombo = "ComboBoxEx32";
inline constexpr const char* ListBox = "ListBox";
inline constexpr const char* ListView = "SysListView32";
inline constexpr const char* ProgressBar = "msctls_progress32";
inline constexpr const char* ToolTip = "tooltips_class32";
inline constexpr const char* TabControl = "SysTabControl32";
inline constexpr const char* Dialog = "#32770";
}  // namespace classname

// Static styles and notifications.
namespace ss {
constexpr std::uint32_t Left = 0x0;
constexpr std::uint32_t Center = 0x1;
constexpr std::uint32_t Right = 0x2;
constexpr std::uint32_t Icon = 0x3;
// Rectangles filled with the desktop's shadow grey and highlight white: a one-pixel grey one
// with a white one below makes a separator line.
constexpr std::uint32_t GrayRect = 0x5;
constexpr std::uint32_t WhiteRect = 0x6;
constexpr std::uint32_t Bitmap = 0xE;
constexpr std::uint32_t TypeMask = 0x1F;
constexpr std::uint32_t Notify = 0x100;
constexpr std::uint32_t CenterImage = 0x200;
}  // namespace ss
namespace stn {
constexpr unsigned Clicked = 0;
constexpr unsigned DoubleClicked = 1;
}  // namespace stn

class Static : public Window {
  public:
    Static();
    // The picture of a bitmap or icon static (not owned).
    void setImage(const Bitmap* image);
    const Bitmap* image() const { return image_; }

  protected:
    LResult defaultProc(Message& m) override;
    void paint(DeviceContext& dc) override;
    void eraseBackground(DeviceContext&) override {}

  private:
    const Bitmap* image_ = nullptr;
};

// Button styles, messages and notifications.
namespace bs {
constexpr std::uint32_t PushButton = 0x0;
constexpr std::uint32_t DefPushButton = 0x1;
constexpr std::uint32_t CheckBox = 0x2;
constexpr std::uint32_t AutoCheckBox = 0x3;
constexpr std::uint32_t RadioButton = 0x4;
constexpr std::uint32_t ThreeState = 0x5;
constexpr std::uint32_t AutoThreeState = 0x6;
constexpr std::uint32_t GroupBox = 0x7;
constexpr std::uint32_t AutoRadioButton = 0x9;
constexpr std::uint32_t OwnerDraw = 0xB;
constexpr std::uint32_t TypeMask = 0xF;
constexpr std::uint32_t Notify = 0x4000;
}  // namespace bs
namespace bn {
constexpr unsigned Clicked = 0;
constexpr unsigned DoubleClicked = 5;
}  // namespace bn

class Button : public Window {
  public:
    Button();
    std::uint32_t kind() const { return style() & bs::TypeMask; }
    bool isCheckable() const;
    // 0 unchecked, 1 checked, 2 indeterminate.
    int checkState() const { return check_; }
    void setCheck(int state);
    bool isChecked() const { return check_ == 1; }
    // The pushed (highlighted) look while the mouse or Space holds the button.
    bool isPushed() const { return pushed_; }
    void setPushed(bool on);
    // A click as by the user: the state changes of the kind, then bn::Clicked to the parent.
    void click();

  protected:
    LResult defaultProc(Message& m) override;
    void paint(DeviceContext& dc) override;
    // Owner-drawn buttons: the parent's msg::DrawItem is reflected here first.
    virtual void drawItem(DrawItemInfo& info);

  private:
    void released(bool inside);
    int check_ = 0;
    bool pushed_ = false;
    bool spaceDown_ = false;
};

// Edit styles and notifications.
namespace es {
constexpr std::uint32_t MultiLine = 0x4;
constexpr std::uint32_t Password = 0x20;
constexpr std::uint32_t AutoHScroll = 0x80;
constexpr std::uint32_t ReadOnly = 0x800;
constexpr std::uint32_t Number = 0x2000;
}  // namespace es
namespace en {
constexpr unsigned SetFocus = 0x100;
constexpr unsigned KillFocus = 0x200;
constexpr unsigned Change = 0x300;
constexpr unsigned MaxText = 0x501;
}  // namespace en

class Edit : public Window {
  public:
    Edit();
    bool isReadOnly() const { return (style() & es::ReadOnly) != 0; }
    void setReadOnly(bool on);
    void setLimit(std::size_t chars) { limit_ = chars; }
    std::size_t limit() const { return limit_; }
    // Selection as character positions; end -1 means the end of the text.
    void setSelection(int start, int end);
    std::pair<int, int> selection() const { return {selStart_, selEnd_}; }
    void replaceSelection(std::string_view text);

  protected:
    LResult defaultProc(Message& m) override;
    void paint(DeviceContext& dc) override;

  private:
    void clampSelection();
    std::size_t limit_ = 30000;
    int selStart_ = 0;
    int selEnd_ = 0;
};

// Combo box styles and notifications.
namespace cbs {
constexpr std::uint32_t Simple = 0x1;
constexpr std::uint32_t DropDown = 0x2;
constexpr std::uint32_t DropDownList = 0x3;
constexpr std::uint32_t Sort = 0x100;
}  // namespace cbs
namespace cbn {
constexpr unsigned SelChange = 1;
constexpr unsigned DoubleClicked = 2;
constexpr unsigned SetFocus = 3;
constexpr unsigned KillFocus = 4;
constexpr unsigned EditChange = 5;
constexpr unsigned DropDown = 7;
constexpr unsigned SelEndOk = 9;
}  // namespace cbn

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
    bool dropped_ = false;

  private:
    int droppedHeight_ = 0;
};

// The extended combo box: items with images from an image list.
struct ImageComboItem {
    int index = -1;  // -1 appends
    std::string text{};
    int image = -1;
    int selectedImage = -1;
    int indent = 0;
    std::intptr_t data = 0;
};

class ImageCombo : public ComboBox {
  public:
    ImageCombo();
    int insertItem(const ImageComboItem& item);
    bool deleteItem(int index) { return deleteString(index); }
    ImageComboItem getItem(int index) const;
    void setImageList(ImageList* list) { images_ = list; }
    ImageList* imageList() const { return images_; }

  protected:
    void paint(DeviceContext& dc) override;

  private:
    ImageList* images_ = nullptr;
};

// List box styles and notifications.
namespace lbs {
constexpr std::uint32_t Notify = 0x1;
constexpr std::uint32_t Sort = 0x2;
}  // namespace lbs
namespace lbn {
constexpr unsigned SelChange = 1;
constexpr unsigned DoubleClicked = 2;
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

// List view styles, notifications and item states.
namespace lvs {
constexpr std::uint32_t Icon = 0x0;
constexpr std::uint32_t Report = 0x1;
constexpr std::uint32_t SmallIcon = 0x2;
constexpr std::uint32_t List = 0x3;
constexpr std::uint32_t TypeMask = 0x3;
constexpr std::uint32_t SingleSelection = 0x4;
constexpr std::uint32_t ShowSelectionAlways = 0x8;
constexpr std::uint32_t NoSortHeader = 0x8000;
}  // namespace lvs
namespace lvsx {
constexpr std::uint32_t GridLines = 0x1;
constexpr std::uint32_t CheckBoxes = 0x4;
constexpr std::uint32_t HeaderDragDrop = 0x10;
constexpr std::uint32_t FullRowSelect = 0x20;
}  // namespace lvsx
namespace lvis {
constexpr unsigned Focused = 0x1;
constexpr unsigned Selected = 0x2;
}  // namespace lvis
namespace lvn {
constexpr int ItemChanging = -100;
constexpr int ItemChanged = -101;
constexpr int InsertItem = -102;
constexpr int DeleteItem = -103;
constexpr int DeleteAllItems = -104;
constexpr int ColumnClick = -108;
constexpr int KeyDown = -155;
}  // namespace lvn
// Common notification codes of controls.
namespace nm {
constexpr int Click = -2;
constexpr int DoubleClick = -3;
constexpr int Return = -4;
constexpr int RightClick = -5;
constexpr int SetFocus = -7;
constexpr int KillFocus = -8;
constexpr int CustomDraw = -12;
}  // namespace nm
// Custom-draw stages and answers.
namespace cdds {
constexpr unsigned PrePaint = 0x1;
constexpr unsigned PostPaint = 0x2;
constexpr unsigned Item = 0x10000;
constexpr unsigned ItemPrePaint = Item | PrePaint;
constexpr unsigned ItemPostPaint = Item | PostPaint;
}  // namespace cdds
namespace cdrf {
constexpr LResult DoDefault = 0x0;
constexpr LResult NewFont = 0x2;
constexpr LResult SkipDefault = 0x4;
constexpr LResult NotifyPostPaint = 0x10;
constexpr LResult NotifyItemDraw = 0x20;
}  // namespace cdrf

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
struct CustomDrawNotify : NotifyHeader {
    unsigned stage = 0;
    DeviceContext* dc = nullptr;
    Rect rect{};
    int item = -1;
    unsigned itemState = 0;  // itemstate:: bits
    std::intptr_t data = 0;
    Color textColor = 0;
    Color textBackground = 0;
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
    int selectedItem() const { return nextItem(-1, lvis::Selected); }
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

    // Geometry (report view): header height, row height, the rectangle of an item.
    int headerHeight() const { return font().height + 5; }
    int rowHeight() const { return font().height + 4; }
    Rect itemRect(int item) const;
    Rect headerRect(int column) const;
    ListViewHit hitTest(Point client) const;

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

    std::vector<ListViewColumn> columns_{};
    std::vector<int> order_{};
    std::vector<Row> rows_{};
    std::uint32_t listExStyle_ = 0;
    ImageList* images_ = nullptr;
    int pressedHeader_ = -1;
    Point pressedAt_{};
    bool draggingHeader_ = false;
    bool clickPending_ = false;
};

class ProgressBar : public Window {
  public:
    ProgressBar();
    void setRange(int low, int high);
    std::pair<int, int> range() const { return {low_, high_}; }
    int setPosition(int pos);  // returns the old position
    int position() const { return pos_; }
    int setStep(int step);
    int stepIt();  // advances by the step, wrapping to the low end past the high end
    int offsetPosition(int delta);

  protected:
    void paint(DeviceContext& dc) override;

  private:
    int clamp(int pos) const;
    int low_ = 0;
    int high_ = 100;
    int pos_ = 0;
    int step_ = 10;
};

// Tool tips: tools over rectangles of windows; relayed mouse messages decide which tip shows.
class ToolTip : public Window {
  public:
    struct Tool {
        WindowHandle window;
        unsigned id = 0;
        Rect rect;
        std::string text;
    };
    ToolTip();
    // Creates the tip window for an owner (a top-level window of its own).
    bool createFor(Window* owner, std::uint32_t styleBits = 0);
    bool addTool(Tool tool);
    bool updateTipText(WindowHandle window, unsigned toolId, std::string text);
    bool setToolRect(WindowHandle window, unsigned toolId, const Rect& rect);
    const Tool* tool(WindowHandle window, unsigned toolId) const;
    void activate(bool on);
    bool isActive() const { return active_; }
    void setMaxTipWidth(int width) { maxWidth_ = width; }
    int maxTipWidth() const { return maxWidth_; }
    void setTipBackground(Color c) { background_ = c; }
    void setTipTextColor(Color c) { textColor_ = c; }
    Color tipBackground() const { return background_; }
    Color tipTextColor() const { return textColor_; }
    // Mouse messages of tool windows pass through here.
    void relayEvent(const Message& m);
    int relayedCount() const { return relayed_; }
    // The tool whose tip shows, or null.
    const Tool* shownTool() const;

  private:
    std::vector<Tool> tools_{};
    bool active_ = true;
    int maxWidth_ = -1;
    Color background_ = rgb(255, 255, 225);
    Color textColor_ = rgb(0, 0, 0);
    int relayed_ = 0;
    int shown_ = -1;
};

// A strip of tabs, as on property sheets. Each tab is as wide as its caption plus a margin on
// either side; with tcs::MultiLine the tabs that do not fit go on further rows, each row but a
// lone one stretched to the control's width, and the row of the selected tab lies next to the
// body (the bottom row), the others above it in turn.
namespace tcs {
constexpr std::uint32_t MultiLine = 0x0200;
}  // namespace tcs
namespace tcn {
constexpr int SelChange = -551;
constexpr int SelChanging = -552;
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

// A list of equally sized pictures.
class ImageList {
  public:
    ImageList() = default;
    ImageList(int width, int height) : size_{width, height} {}
    Size imageSize() const { return size_; }
    // Adds a picture; with a mask colour, its pixels of that colour become transparent.
    // Returns the index, or -1 when the picture is empty.
    int add(const Bitmap& picture, std::optional<Color> maskColor = std::nullopt);
    int count() const { return static_cast<int>(images_.size()); }
    const Bitmap* image(int index) const;
    bool remove(int index);
    void clear() { images_.clear(); }
    void draw(DeviceContext& dc, int index, Point at) const;

  private:
    Size size_{16, 16};
    std::vector<Bitmap> images_{};
};

// Adds the built-in control classes to the window factories (done on first use of the model).
void registerBuiltInControls();

}  // namespace platform::ui
