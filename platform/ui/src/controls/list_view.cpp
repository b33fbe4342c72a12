// List views: rows of items with columns, states, check boxes and a header.
#include <algorithm>
#include <cstdlib>
#include <utility>

#include "control_colors.h"
#include "control_drawing.h"
#include "internal.h"
#include "platform/text.h"
#include "platform/ui/controls/list_view.h"
#include "platform/ui/desktop.h"
#include "platform/ui/dialog_colors.h"
#include "platform/ui/keyboard.h"
#include "platform/ui/window_table.h"

namespace platform::ui {

namespace {
// How far a pressed header moves before it is dragged rather than clicked.
constexpr int kDragDistance = 4;
}  // namespace

ListView::ListView() = default;

int ListView::insertColumn(int index, ListViewColumn column) {
    if (index < 0 || index > columnCount()) {
        index = columnCount();
    }
    columns_.insert(columns_.begin() + index, std::move(column));
    // Shown at its index: the columns from that index on move one place to the right.
    for (int& c : order_) {
        c += c >= index ? 1 : 0;
    }
    order_.insert(order_.begin() + index, index);
    for (Row& row : rows_) {
        if (static_cast<int>(row.texts.size()) > index) {
            row.texts.insert(row.texts.begin() + index, std::string());
        }
    }
    invalidate();
    return index;
}

bool ListView::deleteColumn(int index) {
    if (index < 0 || index >= columnCount()) {
        return false;
    }
    columns_.erase(columns_.begin() + index);
    std::erase(order_, index);
    for (int& c : order_) {
        c -= c > index ? 1 : 0;
    }
    for (Row& row : rows_) {
        if (static_cast<int>(row.texts.size()) > index) {
            row.texts.erase(row.texts.begin() + index);
        }
    }
    invalidate();
    return true;
}

bool ListView::setColumnWidth(int index, int width) {
    if (index < 0 || index >= columnCount()) {
        return false;
    }
    columns_[static_cast<std::size_t>(index)].width = std::max(0, width);
    invalidate();
    return true;
}

int ListView::columnWidth(int index) const {
    return index >= 0 && index < columnCount() ? columns_[static_cast<std::size_t>(index)].width
                                               : 0;
}

bool ListView::setColumnText(int index, std::string text) {
    if (index < 0 || index >= columnCount()) {
        return false;
    }
    columns_[static_cast<std::size_t>(index)].text = std::move(text);
    invalidate();
    return true;
}

bool ListView::setColumnOrder(std::vector<int> order) {
    std::vector<int> sorted = order;
    std::sort(sorted.begin(), sorted.end());
    if (static_cast<int>(sorted.size()) != columnCount()) {
        return false;
    }
    for (int i = 0; i < columnCount(); ++i) {
        if (sorted[static_cast<std::size_t>(i)] != i) {
            return false;
        }
    }
    order_ = std::move(order);
    invalidate();
    return true;
}

LResult ListView::sendNotify(int code, int item, int subItem, Point p) {
    ListViewNotify n;
    n.item = item;
    n.subItem = subItem;
    n.point = p;
    if (item >= 0 && item < itemCount()) {
        n.data = rows_[static_cast<std::size_t>(item)].data;
    }
    return notifyParent(n, code);
}

int ListView::insertItem(int index, std::string text, std::intptr_t data, int image) {
    if (index < 0 || index > itemCount()) {
        index = itemCount();
    }
    Row row;
    row.texts.push_back(std::move(text));
    row.data = data;
    row.image = image;
    rows_.insert(rows_.begin() + index, std::move(row));
    invalidate();
    sendNotify(lvn::kInsertItem, index);
    return index;
}

bool ListView::setItemText(int item, int subItem, std::string text) {
    if (item < 0 || item >= itemCount() || subItem < 0 ||
        (subItem >= columnCount() && subItem > 0)) {
        return false;
    }
    auto& texts = rows_[static_cast<std::size_t>(item)].texts;
    if (static_cast<int>(texts.size()) <= subItem) {
        texts.resize(static_cast<std::size_t>(subItem) + 1);
    }
    texts[static_cast<std::size_t>(subItem)] = std::move(text);
    invalidate();
    return true;
}

std::string ListView::itemText(int item, int subItem) const {
    if (item < 0 || item >= itemCount() || subItem < 0) {
        return {};
    }
    const auto& texts = rows_[static_cast<std::size_t>(item)].texts;
    return subItem < static_cast<int>(texts.size()) ? texts[static_cast<std::size_t>(subItem)]
                                                    : std::string();
}

bool ListView::deleteItem(int item) {
    if (item < 0 || item >= itemCount()) {
        return false;
    }
    sendNotify(lvn::kDeleteItem, item);
    if (item >= itemCount()) {
        return false;
    }
    rows_.erase(rows_.begin() + item);
    invalidate();
    return true;
}

bool ListView::deleteAllItems() {
    LResult noPerItem = sendNotify(lvn::kDeleteAllItems, -1);
    if (noPerItem == 0) {
        for (int i = 0; i < itemCount(); ++i) {
            sendNotify(lvn::kDeleteItem, i);
        }
    }
    rows_.clear();
    invalidate();
    return true;
}

bool ListView::setItemData(int item, std::intptr_t data) {
    if (item < 0 || item >= itemCount()) {
        return false;
    }
    rows_[static_cast<std::size_t>(item)].data = data;
    return true;
}

std::intptr_t ListView::itemData(int item) const {
    return item >= 0 && item < itemCount() ? rows_[static_cast<std::size_t>(item)].data : 0;
}

void ListView::sendItemChanged(int item, unsigned oldState, unsigned newState, bool checkChanged) {
    ListViewNotify n;
    n.item = item;
    n.oldState = oldState;
    n.newState = newState;
    n.checkChanged = checkChanged;
    n.data = itemData(item);
    notifyParent(n, lvn::kItemChanged);
}

bool ListView::setItemState(int item, unsigned state, unsigned mask) {
    if (item == -1) {
        bool ok = true;
        for (int i = 0; i < itemCount(); ++i) {
            ok = setItemState(i, state, mask) && ok;
        }
        return ok;
    }
    if (item < 0 || item >= itemCount()) {
        return false;
    }
    Row& row = rows_[static_cast<std::size_t>(item)];
    unsigned old = row.state;
    unsigned now = (old & ~mask) | (state & mask);
    if (now != old) {
        if ((style() & lvs::kSingleSelection) && (now & lvis::kSelected) && !(old & lvis::kSelected)) {
            for (int i = 0; i < itemCount(); ++i) {
                if (i != item && (rows_[static_cast<std::size_t>(i)].state & lvis::kSelected)) {
                    setItemState(i, 0, lvis::kSelected);
                }
            }
        }
        row.state = now;
        invalidate();
        sendItemChanged(item, old, now, false);
    }
    return true;
}

unsigned ListView::itemState(int item, unsigned mask) const {
    return item >= 0 && item < itemCount() ? rows_[static_cast<std::size_t>(item)].state & mask : 0;
}

int ListView::nextItem(int start, unsigned state) const {
    for (int i = std::max(0, start + 1); i < itemCount(); ++i) {
        if ((rows_[static_cast<std::size_t>(i)].state & state) == state) {
            return i;
        }
    }
    return -1;
}

int ListView::selectedCount() const {
    return static_cast<int>(std::count_if(
        rows_.begin(), rows_.end(), [](const Row& r) { return (r.state & lvis::kSelected) != 0; }));
}

bool ListView::isChecked(int item) const {
    return item >= 0 && item < itemCount() && rows_[static_cast<std::size_t>(item)].checked;
}

bool ListView::setChecked(int item, bool on) {
    if (item < 0 || item >= itemCount()) {
        return false;
    }
    Row& row = rows_[static_cast<std::size_t>(item)];
    if (row.checked != on) {
        row.checked = on;
        invalidate();
        sendItemChanged(item, row.state, row.state, true);
    }
    return true;
}

int ListView::findItem(std::string_view text, int start) const {
    for (int i = std::max(0, start + 1); i < itemCount(); ++i) {
        if (platform::text::equalNoCase(itemText(i, 0), text)) {
            return i;
        }
    }
    return -1;
}

int ListView::stringWidth(std::string_view text) const {
    return draw::textExtent(font(), text).width;
}

void ListView::sortItems(const std::function<int(std::intptr_t, std::intptr_t)>& compare) {
    std::stable_sort(rows_.begin(), rows_.end(),
                     [&](const Row& a, const Row& b) { return compare(a.data, b.data) < 0; });
    invalidate();
}

void ListView::setExtendedStyle(std::uint32_t remove, std::uint32_t add) {
    listExStyle_ = (listExStyle_ & ~remove) | add;
    invalidate();
}

ListView::Layout ListView::layout() const {
    const Rect client = clientRect();
    const bool report = (style() & lvs::kTypeMask) == lvs::kReport;
    const int header = report ? headerHeight() : 0;
    Layout l;
    for (const auto& c : columns_) {
        l.contentWidth += c.width;
    }
    // Each bar takes room from the other's direction: look twice.
    bool horizontal = false;
    bool vertical = false;
    for (int pass = 0; pass < 2; ++pass) {
        const int width = client.width() - (vertical ? kScrollBarSize : 0);
        const int height = client.height() - header - (horizontal ? kScrollBarSize : 0);
        horizontal = report && l.contentWidth > width;
        vertical = static_cast<long long>(itemCount()) * rowHeight() > height;
    }
    l.rows = {0, header, client.width() - (vertical ? kScrollBarSize : 0),
              client.height() - (horizontal ? kScrollBarSize : 0)};
    if (l.rows.right < 0 || l.rows.bottom < header) {
        l.rows = {0, header, std::max(0, l.rows.right), std::max(header, l.rows.bottom)};
    }
    l.rowsShown = std::max(1, l.rows.height() / rowHeight());
    if (horizontal) {
        l.horizontalBar = {0, l.rows.bottom, l.rows.right, client.bottom};
    }
    if (vertical) {
        l.verticalBar = {l.rows.right, 0, client.right, l.rows.bottom};
    }
    return l;
}

ListView::ScrollRange ListView::scrollRange(const Layout& l, bool horizontal) const {
    if (horizontal) {
        return {l.contentWidth, l.rows.width(), std::max(1, stringWidth("m") * 2)};
    }
    return {itemCount(), l.rowsShown, 1};
}

bool ListView::hasScrollBar(bool horizontal) const {
    const Layout l = layout();
    return !(horizontal ? l.horizontalBar : l.verticalBar).empty();
}

int ListView::scrollPosition(bool horizontal) const {
    const ScrollRange range = scrollRange(layout(), horizontal);
    return std::clamp(horizontal ? scrollX_ : topRow_, 0, std::max(0, range.total - range.shown));
}

void ListView::scrollTo(bool horizontal, int position) {
    const ScrollRange range = scrollRange(layout(), horizontal);
    const int to = std::clamp(position, 0, std::max(0, range.total - range.shown));
    int& now = horizontal ? scrollX_ : topRow_;
    if (now != to) {
        now = to;
        invalidate();
    }
}

void ListView::ensureVisible(int item) {
    if (item < 0 || item >= itemCount()) {
        return;
    }
    const int top = scrollPosition(false);
    const int shown = layout().rowsShown;
    if (item < top) {
        scrollTo(false, item);
    } else if (item >= top + shown) {
        scrollTo(false, item - shown + 1);
    }
}

Rect ListView::itemRect(int item) const {
    const Layout l = layout();
    const int top = l.rows.top + (item - scrollPosition(false)) * rowHeight();
    const int left = -scrollPosition(true);
    return {left, top, std::max(left + l.contentWidth, l.rows.right), top + rowHeight()};
}

Rect ListView::headerRect(int column) const {
    int x = -scrollPosition(true);
    for (int c : order_) {
        if (c == column) {
            break;
        }
        x += columnWidth(c);
    }
    return {x, 0, x + columnWidth(column), headerHeight()};
}

int ListView::columnAtX(int x) const {
    int left = -scrollPosition(true);
    for (int c : order_) {
        if (x >= left && x < left + columnWidth(c)) {
            return c;
        }
        left += columnWidth(c);
    }
    return -1;
}

ListViewHit ListView::hitTest(Point p) const {
    ListViewHit hitInfo;
    const Layout l = layout();
    if (l.horizontalBar.contains(p) || l.verticalBar.contains(p)) {
        hitInfo.onScrollBar = true;
        return hitInfo;
    }
    bool report = (style() & lvs::kTypeMask) == lvs::kReport;
    if (report && p.y >= 0 && p.y < headerHeight()) {
        hitInfo.onHeader = true;
        hitInfo.subItem = columnAtX(p.x);
        return hitInfo;
    }
    if (p.y < l.rows.top || p.y >= l.rows.bottom) {
        return hitInfo;
    }
    int row = scrollPosition(false) + (p.y - l.rows.top) / rowHeight();
    if (row >= itemCount()) {
        return hitInfo;
    }
    hitInfo.subItem = columnAtX(p.x);
    if (hitInfo.subItem < 0) {
        return hitInfo;  // right of the last column
    }
    hitInfo.item = row;
    const int x = p.x + scrollPosition(true);
    hitInfo.onCheckBox = (listExStyle_ & lvsx::kCheckBoxes) && x >= 0 && x < 16;
    return hitInfo;
}

void ListView::scrollBarPressed(const Layout& l, bool horizontal, Point p) {
    const Rect bar = horizontal ? l.horizontalBar : l.verticalBar;
    const ScrollRange range = scrollRange(l, horizontal);
    const int along = horizontal ? p.x - bar.left : p.y - bar.top;
    const int length = horizontal ? bar.width() : bar.height();
    const int position = scrollPosition(horizontal);
    if (along < kScrollBarSize) {
        scrollTo(horizontal, position - range.step);
        return;
    }
    if (along >= length - kScrollBarSize) {
        scrollTo(horizontal, position + range.step);
        return;
    }
    const Rect thumb = scrollThumb(bar, range.total, range.shown, position);
    if (thumb.empty()) {
        return;
    }
    const int thumbStart = horizontal ? thumb.left - bar.left : thumb.top - bar.top;
    const int thumbLength = horizontal ? thumb.width() : thumb.height();
    if (along < thumbStart) {
        scrollTo(horizontal, position - range.shown);
    } else if (along >= thumbStart + thumbLength) {
        scrollTo(horizontal, position + range.shown);
    } else {
        thumbHorizontal_ = horizontal;
        thumbGrab_ = along - thumbStart;
        setCapture();
    }
}

void ListView::thumbDragged(Point p) {
    const bool horizontal = *thumbHorizontal_;
    const Layout l = layout();
    const Rect bar = horizontal ? l.horizontalBar : l.verticalBar;
    const ScrollRange range = scrollRange(l, horizontal);
    const Rect thumb = scrollThumb(bar, range.total, range.shown, scrollPosition(horizontal));
    if (thumb.empty()) {
        return;
    }
    // The thumb's start follows the pointer over the track; the position follows the thumb.
    const int length = horizontal ? bar.width() : bar.height();
    const int thumbLength = horizontal ? thumb.width() : thumb.height();
    const int room = length - 2 * kScrollBarSize - thumbLength;
    const int start = (horizontal ? p.x - bar.left : p.y - bar.top) - thumbGrab_ - kScrollBarSize;
    if (room <= 0) {
        return;
    }
    const int span = range.total - range.shown;
    scrollTo(horizontal, static_cast<int>((static_cast<long long>(std::clamp(start, 0, room)) * span +
                                           room / 2) /
                                          room));
}

void ListView::headerReleased(Point p) {
    const int pressed = std::exchange(pressedHeader_, -1);
    const bool dragged = std::exchange(draggingHeader_, false);
    if (captureWindow() == this) {
        releaseCapture();
    }
    if (dragged) {
        // The column goes where its header was dropped: before the column under the pointer,
        // or after it when dropped on that column's right half; past either end, to that end.
        std::vector<int> order = order_;
        std::erase(order, pressed);
        int at = static_cast<int>(order.size());
        int left = -scrollPosition(true);
        for (std::size_t i = 0; i < order.size(); ++i) {
            const int w = columnWidth(order[i]);
            if (p.x < left + w) {
                at = static_cast<int>(i) + (p.x >= left + w / 2 ? 1 : 0);
                break;
            }
            left += w;
        }
        order.insert(order.begin() + at, pressed);
        setColumnOrder(std::move(order));
        return;
    }
    const ListViewHit h = hitTest(p);
    if (h.onHeader && h.subItem == pressed) {
        ListViewNotify n;
        n.subItem = pressed;
        notifyParent(n, lvn::kColumnClick);
    }
}

void ListView::selectOnly(int item) {
    for (int i = 0; i < itemCount(); ++i) {
        if (i != item && (rows_[static_cast<std::size_t>(i)].state & lvis::kSelected)) {
            setItemState(i, 0, lvis::kSelected | lvis::kFocused);
        }
    }
    if (item >= 0) {
        setItemState(item, lvis::kSelected | lvis::kFocused, lvis::kSelected | lvis::kFocused);
    }
}

void ListView::mouseDown(Point p, bool right, bool twice) {
    const Layout l = layout();
    if (l.horizontalBar.contains(p) || l.verticalBar.contains(p)) {
        if (!right) {
            scrollBarPressed(l, l.horizontalBar.contains(p), p);
        }
        return;
    }
    setFocus();
    ListViewHit h = hitTest(p);
    if (h.onHeader) {
        pressedHeader_ = right ? -1 : h.subItem;
        pressedAt_ = p;
        draggingHeader_ = false;
        if (pressedHeader_ >= 0) {
            setCapture();
        }
        return;
    }
    WindowHandle self = handle();
    if (h.item >= 0) {
        if (h.onCheckBox && !right && !twice) {
            setChecked(h.item, !isChecked(h.item));
        }
        if (isWindow(self)) {
            selectOnly(h.item);
        }
    } else if (!right) {
        selectOnly(-1);
    }
    if (!isWindow(self)) {
        return;
    }
    if (twice) {
        sendNotify(nm::kDoubleClick, h.item, std::max(0, h.subItem), p);
    }
}

LResult ListView::defaultProc(Message& m) {
    Point p = pointFromParam(m.lParam);
    switch (m.id) {
        case msg::kLeftButtonDown:
            clickPending_ = !hitTest(p).onScrollBar;
            mouseDown(p, false, false);
            return 0;
        case msg::kLeftButtonDoubleClick:
            clickPending_ = false;  // the release of a double click is no click
            mouseDown(p, false, true);
            return 0;
        case msg::kMouseMove:
            if (thumbHorizontal_) {
                thumbDragged(p);
                return 0;
            }
            // A header pressed and moved past the drag distance is being dragged.
            if (pressedHeader_ >= 0 && (listExStyle_ & lvsx::kHeaderDragDrop) &&
                std::abs(p.x - pressedAt_.x) > kDragDistance) {
                draggingHeader_ = true;
            }
            return 0;
        case msg::kLeftButtonUp: {
            if (thumbHorizontal_) {
                thumbHorizontal_.reset();
                if (captureWindow() == this) {
                    releaseCapture();
                }
                return 0;
            }
            if (pressedHeader_ >= 0) {
                clickPending_ = false;
                headerReleased(p);
                return 0;
            }
            ListViewHit h = hitTest(p);
            if (h.onHeader) {
                return 0;
            }
            if (std::exchange(clickPending_, false)) {
                sendNotify(nm::kClick, h.item, std::max(0, h.subItem), p);
            }
            return 0;
        }
        case msg::kRightButtonDown:
            mouseDown(p, true, false);
            return 0;
        case msg::kRightButtonUp: {
            ListViewHit h = hitTest(p);
            WindowHandle self = handle();
            if (sendNotify(nm::kRightClick, h.item, std::max(0, h.subItem), p) == 0 &&
                isWindow(self)) {
                send(msg::kContextMenu, handle().value, pointParam(clientToScreen(p)));
            }
            return 0;
        }
        case msg::kKeyDown: {
            ListViewKeyNotify n;
            n.key = static_cast<unsigned>(m.wParam);
            WindowHandle self = handle();
            notifyParent(n, lvn::kKeyDown);
            if (!isWindow(self)) {
                return 0;
            }
            int sel = selectedItem();
            if (m.wParam == key::kDown || m.wParam == key::kUp) {
                int next = sel + (m.wParam == key::kDown ? 1 : -1);
                if (next >= 0 && next < itemCount()) {
                    selectOnly(next);
                    if (isWindow(self)) {
                        ensureVisible(next);
                    }
                }
            } else if (m.wParam == key::kLeft || m.wParam == key::kRight) {
                const int step = scrollRange(layout(), true).step;
                scrollTo(true, scrollPosition(true) + (m.wParam == key::kRight ? step : -step));
            } else if (m.wParam == key::kSpace && (listExStyle_ & lvsx::kCheckBoxes) && sel >= 0) {
                setChecked(sel, !isChecked(sel));
            } else if (m.wParam == key::kApps) {
                send(msg::kContextMenu, handle().value, -1);
            } else if (m.wParam == key::kReturn) {
                sendNotify(nm::kReturn, sel);
            }
            return 0;
        }
        case msg::kSetFocus: {
            NotifyHeader n;
            notifyParent(n, nm::kSetFocus);
            invalidate(false);
            return 0;
        }
        case msg::kKillFocus: {
            NotifyHeader n;
            notifyParent(n, nm::kKillFocus);
            invalidate(false);
            return 0;
        }
        case msg::kGetDialogCode:
            return dlgcode::kWantArrows | dlgcode::kWantChars;
        default:
            return Window::defaultProc(m);
    }
}

void ListView::paint(DeviceContext& dc) {
    Rect client = clientRect();
    const Layout l = layout();
    dc.fill(client, kWindowColor);
    // Headers and rows are filled first; their texts go on that fill, cut with "..." where a
    // column is too narrow for them, and no text runs under a scroll bar.
    dc.setBackgroundMode(draw::BackgroundMode::Transparent);
    const unsigned cellFlags =
        draw::text::kSingleLine | draw::text::kVerticalCenter | draw::text::kEndEllipsis;
    const auto inRows = [&](Rect r) {
        r.right = std::min(r.right, l.rows.right);
        return r;
    };
    bool report = (style() & lvs::kTypeMask) == lvs::kReport;
    if (report) {
        dc.setTextColor(rgb(0, 0, 0));
        for (int i : order_) {
            Rect r = headerRect(i);
            if (r.left >= l.rows.right || r.right <= 0) {
                continue;
            }
            dc.fill(r, dialogBackground());
            raisedEdge(dc, r);
            dc.drawText(column(i).text, inRows(r.inflate(-3, 0)), cellFlags);
        }
    }
    CustomDrawNotify pre;
    pre.stage = cdds::kPrePaint;
    pre.dc = &dc;
    pre.rect = client;
    LResult answer = notifyParent(pre, nm::kCustomDraw);
    bool perItem = (answer & cdrf::kNotifyItemDraw) != 0;
    bool focused = hasFocus();
    const int first = scrollPosition(false);
    for (int i = first; i < itemCount() && i < first + l.rowsShown; ++i) {
        const Row& row = rows_[static_cast<std::size_t>(i)];
        Rect r = itemRect(i);
        Color textColor = rgb(0, 0, 0);
        Color background = kWindowColor;
        unsigned state = 0;
        if (row.state & lvis::kSelected) {
            state |= itemstate::kSelected;
        }
        if (row.state & lvis::kFocused) {
            state |= itemstate::kFocus;
        }
        if (perItem) {
            CustomDrawNotify item;
            item.stage = cdds::kItemPrePaint;
            item.dc = &dc;
            item.rect = r;
            item.item = i;
            item.itemState = state;
            item.data = row.data;
            item.textColor = textColor;
            item.textBackground = background;
            LResult itemAnswer = notifyParent(item, nm::kCustomDraw);
            if (itemAnswer & cdrf::kSkipDefault) {
                continue;
            }
            textColor = item.textColor;
            background = item.textBackground;
            state = item.itemState;
        }
        bool selectedLook = (row.state & lvis::kSelected) &&
                            (focused || (style() & lvs::kShowSelectionAlways)) &&
                            !(state & itemstate::kDisabled);
        if (selectedLook) {
            background = focused ? kHighlight : dialogBackground();
            textColor = focused ? kHighlightText : rgb(0, 0, 0);
        }
        dc.fill(r, background);
        dc.setTextColor(textColor);
        int x = r.left;
        for (int c : order_) {
            Rect cell{x, r.top, x + columnWidth(c), r.bottom};
            x += columnWidth(c);
            if (cell.left >= l.rows.right || cell.right <= 0) {
                continue;
            }
            if (c == 0 && (listExStyle_ & lvsx::kCheckBoxes)) {
                Rect box{cell.left + 2, cell.top + 2, cell.left + 14, cell.top + 14};
                dc.frame(box, kGrayText);
                if (row.checked) {
                    dc.fill(box.inflate(-3, -3), rgb(0, 0, 0));
                }
                cell.left += 16;
            }
            if (c < static_cast<int>(row.texts.size())) {
                dc.drawText(row.texts[static_cast<std::size_t>(c)], inRows(cell.inflate(-2, 0)),
                            cellFlags);
            }
            if (listExStyle_ & lvsx::kGridLines) {
                dc.frame(Rect{cell.left, r.top, cell.right, r.bottom}, dialogBackground());
            }
        }
    }
    // The scroll bars over whatever ran under them, and the corner square between two.
    const ScrollRange across = scrollRange(l, true);
    const ScrollRange down = scrollRange(l, false);
    if (!l.horizontalBar.empty()) {
        scrollBar(dc, l.horizontalBar, across.total, across.shown, scrollPosition(true));
    }
    if (!l.verticalBar.empty()) {
        scrollBar(dc, l.verticalBar, down.total, down.shown, first);
    }
    if (!l.horizontalBar.empty() && !l.verticalBar.empty()) {
        dc.fill({l.verticalBar.left, l.horizontalBar.top, client.right, client.bottom},
                dialogBackground());
    }
}

}  // namespace platform::ui
