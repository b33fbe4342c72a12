// The built-in controls.
#include <algorithm>
#include <cctype>
#include <mutex>
#include <utility>

#include "internal.h"
#include "platform/ui_controls.h"
#include "platform/ui_dialog.h"

namespace platform::ui {

namespace {

// Implements the built-in controls on top of Window. A control holds its own state, changes it in
// defaultProc as messages arrive, reports to its parent with notifyParent and draws from that
// state in paint. Setters called by the program mostly just store and invalidate, while user input
// runs through methods such as click and choose, which also notify. A parent's handler may destroy
// the control during a notification, so several paths keep the handle and test it with isWindow
// before going on. registerBuiltInControls links the class names to these types.
const Color kWindowColor = rgb(255, 255, 255);
const Color kGrayText = rgb(128, 128, 128);
const Color kHighlight = rgb(49, 106, 197);
const Color kHighlightText = rgb(255, 255, 255);

// Colours of a control from its parent's answer, with the defaults of its kind.
struct Colors {
    // Empty when the parent answered hollow: paint then fills nothing and what lies under the
    // control stays visible.
    std::optional<Color> fill;
    Color text;
};

// A hollow answer beats a brush, and a brush beats defaultFill. Call it after askColors, since the
// text colour is read back from the device context that was passed there.
Colors controlColors(Window& w, DeviceContext& dc, ControlColorRequest::Kind kind,
                     const ControlColorRequest& answer, Color defaultFill) {
    Colors c;
    c.text = dc.textColor();
    if (answer.hollow) {
        c.fill.reset();
    } else if (answer.brush) {
        c.fill = *answer.brush;
    } else {
        c.fill = defaultFill;
    }
    (void)w;
    (void)kind;
    return c;
}

Point paramPoint(LParam l) {
    return pointFromParam(l);
}

}  // namespace

// ---- Static ----

Static::Static() = default;

// Keeps the pointer and makes no copy, so the bitmap must outlive its use by this control. With
// null, paint falls back to drawing the text.
void Static::setImage(const Bitmap* image) {
    image_ = image;
    invalidate();
}

LResult Static::defaultProc(Message& m) {
    switch (m.id) {
        case msg::HitTest:
            // A label that doesn't report clicks lets the mouse through to the window beneath it.
            return (style() & ss::Notify) ? hit::Client : hit::Transparent;
        case msg::LeftButtonUp:
            if (style() & ss::Notify) {
                notifyParent(stn::Clicked);
            }
            return 0;
        case msg::LeftButtonDoubleClick:
            if (style() & ss::Notify) {
                notifyParent(stn::DoubleClicked);
            }
            return 0;
        default:
            return Window::defaultProc(m);
    }
}

void Static::paint(DeviceContext& dc) {
    // The defaults go into the device context before askColors, so that colours the parent sets
    // there replace them.
    dc.setTextColor(dialogTextColor());
    dc.setBackgroundColor(dialogBackground());
    ControlColorRequest answer = askColors(dc, ControlColorRequest::Kind::Static);
    Colors colors =
        controlColors(*this, dc, ControlColorRequest::Kind::Static, answer, dialogBackground());
    Rect r = clientRect();
    if (colors.fill) {
        dc.fill(r, *colors.fill);
    }
    std::uint32_t type = style() & ss::TypeMask;
    // A picture type without an image goes on to the text drawing below.
    if ((type == ss::Bitmap || type == ss::Icon) && image_ != nullptr) {
        Rect dest = Rect::fromSize(0, 0, image_->width(), image_->height());
        if (style() & ss::CenterImage) {
            // An image 32 wide in a client area 100 wide starts at 34. For an image larger than
            // the area the offset is negative, so it is cut on both sides.
            dest = dest.offset((r.width() - dest.width()) / 2, (r.height() - dest.height()) / 2);
        }
        if (type == ss::Icon) {
            dc.drawIcon(dest, *image_);
        } else {
            dc.blit(dest, *image_, Rect::fromSize(0, 0, image_->width(), image_->height()));
        }
        return;
    }
    unsigned flags = draw::text::WordBreak;
    if (type == ss::Center) {
        flags |= draw::text::Center;
    } else if (type == ss::Right) {
        flags |= draw::text::Right;
    }
    // For text the same style bit means one line, centred vertically.
    if (style() & ss::CenterImage) {
        flags |= draw::text::VerticalCenter | draw::text::SingleLine;
    }
    // Set after the parent's answer, so the gray of a disabled control wins over the parent's text
    // colour.
    if (!isEnabled()) {
        dc.setTextColor(kGrayText);
    }
    dc.drawText(text(), r, flags);
}

// ---- Button ----

Button::Button() = default;

bool Button::isCheckable() const {
    switch (kind()) {
        case bs::CheckBox:
        case bs::AutoCheckBox:
        case bs::RadioButton:
        case bs::ThreeState:
        case bs::AutoThreeState:
        case bs::AutoRadioButton:
            return true;
        default:
            return false;
    }
}

// Changes this button alone and sends no notification. Clearing the other radio buttons of a group
// is done in click, so a program that checks a radio button here has to clear the others itself.
void Button::setCheck(int state) {
    if (check_ != state) {
        check_ = state;
        invalidate();
    }
}

void Button::setPushed(bool on) {
    if (pushed_ != on) {
        pushed_ = on;
        invalidate(false);
    }
}

// The check changes before the parent gets Clicked, so its handler reads the new state. Kinds
// without "Auto" in their name keep their check, leaving the change to the parent. A disabled
// button does nothing and reports nothing.
void Button::click() {
    if (!exists() || !isEnabled()) {
        return;
    }
    switch (kind()) {
        case bs::AutoCheckBox:
            setCheck(check_ == 1 ? 0 : 1);
            break;
        case bs::AutoThreeState:
            // Runs through 0, 1, 2 and back to 0.
            setCheck((check_ + 1) % 3);
            break;
        case bs::AutoRadioButton: {
            setCheck(1);
            // The other automatic radio buttons of the group lose their check.
            if (Window* p = parent()) {
                auto& kids = p->children();
                auto self = std::find(kids.begin(), kids.end(), this);
                auto groupStart = self;
                // Walks back to the nearest sibling with the Group style, or to the first child if
                // there is none. For siblings A (Group), B, C, D (Group), a click on C starts at
                // A, clears A and B, and stops at D.
                while (groupStart != kids.begin() && !((*groupStart)->style() & style::Group)) {
                    --groupStart;
                }
                for (auto it = groupStart; it != kids.end(); ++it) {
                    // The starting sibling usually carries the Group style itself, so it must not
                    // end the loop.
                    if (it != groupStart && ((*it)->style() & style::Group)) {
                        break;
                    }
                    auto* b = dynamic_cast<Button*>(*it);
                    if (b != nullptr && b != this && b->kind() == bs::AutoRadioButton) {
                        b->setCheck(0);
                    }
                }
            }
            break;
        }
        default:
            break;
    }
    notifyParent(bn::Clicked);
}

// The capture and the pushed look are given up before click runs, because the parent's handler may
// open another window or destroy this button. Releasing the mouse outside the button cancels the
// click.
void Button::released(bool inside) {
    releaseCapture();
    bool wasPushed = pushed_;
    setPushed(false);
    if (inside && wasPushed) {
        click();
    }
}

LResult Button::defaultProc(Message& m) {
    switch (m.id) {
        case msg::LeftButtonDown:
        // The second press of a fast double click counts as an ordinary press, so quick clicking
        // toggles a check box each time.
        case msg::LeftButtonDoubleClick:
            if (kind() == bs::GroupBox || !isEnabled()) {
                return 0;
            }
            setFocus();
            setCapture();
            setPushed(true);
            return 0;
        case msg::LeftButtonUp:
            // A release with no press before it on this button is ignored.
            if (hasCapture() || pushed_) {
                released(clientRect().contains(paramPoint(m.lParam)));
            }
            return 0;
        case msg::KeyDown:
            if (m.wParam == key::Space && isEnabled() && kind() != bs::GroupBox) {
                spaceDown_ = true;
                setPushed(true);
                return 0;
            }
            return Window::defaultProc(m);
        case msg::KeyUp:
            // Needs the matching key press here: a Space pressed in another control and released
            // after the focus moved does not click.
            if (m.wParam == key::Space && spaceDown_) {
                spaceDown_ = false;
                released(true);
                return 0;
            }
            return Window::defaultProc(m);
        case msg::KillFocus:
            spaceDown_ = false;
            // Losing the focus cancels a press made with Space. A press made with the mouse holds
            // the capture and is settled when the mouse button comes up.
            if (pushed_ && !hasCapture()) {
                setPushed(false);
            }
            invalidate(false);
            return 0;
        case msg::SetFocus:
            invalidate(false);
            return 0;
        case msg::GetDialogCode:
            return dlgcode::Button;
        case msg::HitTest:
            // A group box lies around other controls, so it lets the mouse through to them.
            return kind() == bs::GroupBox ? hit::Transparent : hit::Client;
        default:
            return Window::defaultProc(m);
    }
}

// Draws nothing by default. paint calls it for an owner-drawn button whose parent answered
// DrawItem with 0.
void Button::drawItem(DrawItemInfo&) {}

void Button::paint(DeviceContext& dc) {
    Rect r = clientRect();
    if (kind() == bs::OwnerDraw) {
        DrawItemInfo info;
        info.controlId = id();
        info.control = this;
        info.dc = &dc;
        info.rect = r;
        info.itemState = (pushed_ ? itemstate::Selected : 0u) |
                         (hasFocus() ? itemstate::Focus : 0u) |
                         (isEnabled() ? 0u : itemstate::Disabled);
        LResult handled = 0;
        if (parent() != nullptr) {
            // info lives on the stack, so the parent may use the pointer just while it handles
            // this message.
            handled = parent()->send(msg::DrawItem, id(), reinterpret_cast<LParam>(&info));
        }
        if (handled == 0) {
            drawItem(info);
        }
        return;
    }
    dc.setTextColor(dialogTextColor());
    ControlColorRequest answer = askColors(dc, ControlColorRequest::Kind::Button);
    Colors colors =
        controlColors(*this, dc, ControlColorRequest::Kind::Button, answer, dialogBackground());
    if (colors.fill) {
        dc.fill(r, *colors.fill);
    }
    if (!isEnabled()) {
        dc.setTextColor(kGrayText);
    }
    switch (kind()) {
        case bs::GroupBox:
            // The frame starts half a line down, so the caption drawn next sits across its top
            // edge.
            dc.frame(Rect{r.left, r.top + font().height / 2, r.right, r.bottom}, kGrayText);
            dc.drawText(text(), Rect{r.left + 8, r.top, r.right, r.top + font().height},
                        draw::text::SingleLine);
            return;
        case bs::PushButton:
        case bs::DefPushButton:
            dc.frame(r, pushed_ ? rgb(0, 0, 0) : kGrayText);
            dc.drawText(text(), pushed_ ? r.offset(1, 1) : r,
                        draw::text::Center | draw::text::VerticalCenter | draw::text::SingleLine);
            return;
        default: {
            // A box of 13 by 13 pixels, centred vertically: in a height of 21 it runs from 4 to
            // 17. Check boxes and radio buttons are both drawn with it.
            Rect box{r.left, r.top + (r.height() - 13) / 2, r.left + 13,
                     r.top + (r.height() + 13) / 2};
            dc.fill(box, kWindowColor);
            dc.frame(box, kGrayText);
            if (check_ != 0) {
                // State 1 is black; another nonzero state, the third one, is gray.
                dc.fill(box.inflate(-3, -3), check_ == 1 ? rgb(0, 0, 0) : kGrayText);
            }
            dc.drawText(text(), Rect{r.left + 17, r.top, r.right, r.bottom},
                        draw::text::VerticalCenter | draw::text::SingleLine);
            return;
        }
    }
}

// ---- Edit ----

Edit::Edit() = default;

void Edit::setReadOnly(bool on) {
    modifyStyle(es::ReadOnly, on ? es::ReadOnly : 0);
}

// Brings both ends into the text and in order, since the text may have become shorter since they
// were set. With 5 characters, 8 and 2 become 2 and 5. replaceSelection relies on this, as it
// subtracts the start from the end.
void Edit::clampSelection() {
    int n = static_cast<int>(text().size());
    selStart_ = std::clamp(selStart_, 0, n);
    selEnd_ = std::clamp(selEnd_, 0, n);
    if (selStart_ > selEnd_) {
        std::swap(selStart_, selEnd_);
    }
}

// A negative value stands for the end of the text, for either end, so (0, -1) selects everything.
void Edit::setSelection(int start, int end) {
    int n = static_cast<int>(text().size());
    selStart_ = start < 0 ? n : start;
    selEnd_ = end < 0 ? n : end;
    clampSelection();
}

// Typing, Backspace and Delete all end up here, the last two with an empty insert, so the length
// limit and the caret are handled in one place.
void Edit::replaceSelection(std::string_view insert) {
    clampSelection();
    std::string t = text();
    std::string piece(insert);
    // Room is the limit less the text that stays. With a limit of 10, 8 characters and 2 of them
    // selected, 6 stay and 4 fit; a longer insert is cut to 4 and the parent gets MaxText.
    std::size_t room =
        limit_ > t.size() - (selEnd_ - selStart_) ? limit_ - (t.size() - (selEnd_ - selStart_)) : 0;
    if (piece.size() > room) {
        piece.resize(room);
        notifyParent(en::MaxText);
    }
    t.replace(static_cast<std::size_t>(selStart_), static_cast<std::size_t>(selEnd_ - selStart_),
              piece);
    selStart_ = selEnd_ = selStart_ + static_cast<int>(piece.size());
    int keepStart = selStart_;
    setText(t);
    // The handling of SetText in defaultProc moves the caret to 0, so its place after the inserted
    // piece is put back here.
    selStart_ = selEnd_ = keepStart;
}

LResult Edit::defaultProc(Message& m) {
    switch (m.id) {
        case msg::SetText: {
            // The base stores the text first, so a parent that handles Change reads the new text.
            LResult r = Window::defaultProc(m);
            selStart_ = selEnd_ = 0;
            notifyParent(en::Change);
            return r;
        }
        case msg::LeftButtonDown:
            setFocus();
            return 0;
        case msg::SetFocus:
            notifyParent(en::SetFocus);
            return 0;
        case msg::KillFocus:
            notifyParent(en::KillFocus);
            return 0;
        case msg::Char: {
            char c = static_cast<char>(m.wParam);
            // Compared as unsigned, so bytes from 0x80 up are not mistaken for control characters.
            // Backspace also sends a character below 0x20; it is dropped here because KeyDown does
            // the deleting.
            if (isReadOnly() || static_cast<unsigned char>(c) < 0x20) {
                return 0;
            }
            if ((style() & es::Number) && !std::isdigit(static_cast<unsigned char>(c))) {
                return 0;
            }
            replaceSelection(std::string_view(&c, 1));
            return 0;
        }
        case msg::KeyDown:
            if (m.wParam == key::Back && !isReadOnly()) {
                clampSelection();
                // Without a selection Backspace selects the character before the caret and deletes
                // that; at the start of the text there is none to take.
                if (selStart_ == selEnd_ && selStart_ > 0) {
                    --selStart_;
                }
                replaceSelection("");
                return 0;
            }
            if (m.wParam == key::Delete && !isReadOnly()) {
                clampSelection();
                // Delete does the same with the character after the caret.
                if (selStart_ == selEnd_ && selEnd_ < static_cast<int>(text().size())) {
                    ++selEnd_;
                }
                replaceSelection("");
                return 0;
            }
            return Window::defaultProc(m);
        case msg::GetDialogCode:
            // Tells the dialog to leave characters and arrow keys to the edit instead of using
            // them for navigation.
            return dlgcode::WantChars | dlgcode::WantArrows;
        default:
            return Window::defaultProc(m);
    }
}

void Edit::paint(DeviceContext& dc) {
    ControlColorRequest answer = askColors(dc, ControlColorRequest::Kind::Edit);
    Colors colors = controlColors(*this, dc, ControlColorRequest::Kind::Edit, answer,
                                  isReadOnly() ? dialogBackground() : kWindowColor);
    if (colors.fill) {
        dc.fill(clientRect(), *colors.fill);
    }
    if (!isEnabled()) {
        dc.setTextColor(kGrayText);
    }
    // Masks the drawing; text() still returns the real content.
    std::string shown = (style() & es::Password) ? std::string(text().size(), '*') : text();
    dc.drawText(shown, clientRect().inflate(-1, -1),
                (style() & es::MultiLine) ? draw::text::WordBreak : draw::text::SingleLine);
}

// ---- lists ----

int ListModel::insert(int index, Item item) {
    // When sorted, the index passed in is ignored. The item goes before the first one that is not
    // smaller, so among equal texts the newest comes first. The comparison is by bytes, so "Zebra"
    // stands before "apple".
    if (sorted) {
        index = 0;
        while (index < count() && at(index).text < item.text) {
            ++index;
        }
    } else if (index < 0 || index > count()) {
        index = count();
    }
    items_.insert(items_.begin() + index, std::move(item));
    // Keeps the same item selected: with selection 2, an insert at 1 moves it to 3. A selection of
    // -1 is below any valid index and stays.
    if (selection_ >= index) {
        ++selection_;
    }
    return index;
}

bool ListModel::remove(int index) {
    if (!valid(index)) {
        return false;
    }
    items_.erase(items_.begin() + index);
    // Removing the selected item leaves nothing selected; removing an earlier one moves the
    // selection down by one.
    if (selection_ == index) {
        selection_ = -1;
    } else if (selection_ > index) {
        --selection_;
    }
    return true;
}

void ListModel::clear() {
    items_.clear();
    selection_ = -1;
}

// Searches from the item after start and wraps around, so start itself is tried last: with 3 items
// and start 1 the order is 2, 0, 1. A start of -1 begins at the first item. Case is ignored.
int ListModel::findExact(int start, std::string_view text) const {
    int n = count();
    for (int k = 0; k < n; ++k) {
        int i = (start + 1 + k) % n;
        if (i < 0) {
            i += n;
        }
        if (platform::text::equalNoCase(at(i).text, text)) {
            return i;
        }
    }
    return -1;
}

// -1 clears the selection. Another index outside the list is refused and the old selection stays.
bool ListModel::select(int index) {
    if (index != -1 && !valid(index)) {
        return false;
    }
    selection_ = index;
    return true;
}

ComboBox::ComboBox() = default;

// The -1 means the end of the list, unless the Sort style picks the place.
int ComboBox::addString(std::string text) {
    return insertString(-1, std::move(text));
}

int ComboBox::insertString(int index, std::string text) {
    // The style is read again at each insertion, so the model follows the window's current Sort
    // bit. Items already in the list are not reordered.
    items_.sorted = (style() & cbs::Sort) != 0;
    int at = items_.insert(index, {std::move(text)});
    invalidate();
    return at;
}

bool ComboBox::deleteString(int index) {
    bool ok = items_.remove(index);
    invalidate();
    return ok;
}

void ComboBox::resetContent() {
    items_.clear();
    // In a drop-down list the text is that of the chosen item, so it goes with the items. In the
    // other types the user may have typed it, and it stays.
    if ((style() & 0x3) == cbs::DropDownList) {
        Window::setText("");
    }
    invalidate();
}

// The route for the program: no notification is sent. -1 is a valid request for no selection and
// empties the text, while an index out of range drops the selection and returns false.
bool ComboBox::setCurrentSelection(int index) {
    if (!items_.select(index)) {
        items_.select(-1);
        return false;
    }
    Window::setText(index >= 0 ? items_.at(index).text : std::string());
    return true;
}

std::string ComboBox::itemText(int index) const {
    return items_.valid(index) ? items_.at(index).text : std::string();
}

bool ComboBox::setItemData(int index, std::intptr_t data) {
    if (!items_.valid(index)) {
        return false;
    }
    items_.at(index).data = data;
    return true;
}

std::intptr_t ComboBox::itemData(int index) const {
    return items_.valid(index) ? items_.at(index).data : 0;
}

// The route for the user: unlike setCurrentSelection it notifies the parent, even if the same item
// is chosen again, and it does nothing while the combo box is disabled.
void ComboBox::choose(int index) {
    if (!items_.valid(index) || !isEnabled()) {
        return;
    }
    WindowHandle h = handle();
    setCurrentSelection(index);
    dropped_ = false;
    notifyParent(cbn::SelChange);
    // The handler of SelChange may have destroyed the combo box, so the handle saved before is
    // tested and no member is touched until then.
    if (isWindow(h)) {
        notifyParent(cbn::SelEndOk);
    }
}

// Just opening is reported to the parent; closing is silent.
void ComboBox::showDropDown(bool on) {
    if (dropped_ != on) {
        dropped_ = on;
        if (on) {
            notifyParent(cbn::DropDown);
        }
    }
}

LResult ComboBox::defaultProc(Message& m) {
    switch (m.id) {
        case msg::ChooseItem:
            choose(static_cast<int>(m.wParam));
            return 0;
        case msg::LeftButtonDown:
            setFocus();
            showDropDown(!dropped_);
            return 0;
        case msg::SetFocus:
            notifyParent(cbn::SetFocus);
            return 0;
        case msg::KillFocus:
            dropped_ = false;
            notifyParent(cbn::KillFocus);
            return 0;
        case msg::KeyDown:
            if (m.wParam == key::Down || m.wParam == key::Up) {
                // With nothing selected Down gives 0, the first item, and Up gives -2, which is
                // refused. At either end the selection stays where it is.
                int next = currentSelection() + (m.wParam == key::Down ? 1 : -1);
                if (items_.valid(next)) {
                    choose(next);
                }
                return 0;
            }
            return Window::defaultProc(m);
        case msg::GetDialogCode:
            return dlgcode::WantArrows | dlgcode::WantChars;
        default:
            return Window::defaultProc(m);
    }
}

void ComboBox::paint(DeviceContext& dc) {
    ControlColorRequest answer = askColors(dc, ControlColorRequest::Kind::Edit);
    Colors colors = controlColors(*this, dc, ControlColorRequest::Kind::Edit, answer, kWindowColor);
    if (colors.fill) {
        dc.fill(clientRect(), *colors.fill);
    }
    // Draws the window text, not the selected item, which is why setCurrentSelection has to keep
    // the two in step.
    dc.drawText(text(), clientRect().inflate(-2, 0),
                draw::text::SingleLine | draw::text::VerticalCenter);
}

ImageCombo::ImageCombo() = default;

int ImageCombo::insertItem(const ImageComboItem& item) {
    // The values are matched to the model's item by position, so their order has to follow the
    // fields of that type.
    int at = items_.insert(item.index,
                           {item.text, item.data, item.image, item.selectedImage, item.indent});
    invalidate();
    return at;
}

// For an index outside the list the caller gets a default-built item.
ImageComboItem ImageCombo::getItem(int index) const {
    ImageComboItem out;
    if (!items_.valid(index)) {
        return out;
    }
    const auto& it = items_.at(index);
    out.index = index;
    out.text = it.text;
    out.image = it.image;
    out.selectedImage = it.selectedImage;
    out.indent = it.indent;
    out.data = it.data;
    return out;
}

void ImageCombo::paint(DeviceContext& dc) {
    dc.fill(clientRect(), kWindowColor);
    int x = 2;
    int sel = currentSelection();
    if (sel >= 0 && images_ != nullptr) {
        // The closed box shows the selected item, so it takes the image meant for that state.
        int image = items_.at(sel).selectedImage;
        if (image >= 0 && image < images_->count()) {
            images_->draw(dc, image,
                          {x, (clientRect().height() - images_->imageSize().height) / 2});
        }
        // Moves the text past the image even when the item has no valid image, so the texts of
        // different items start at the same place.
        x += images_->imageSize().width + 4;
    }
    dc.drawText(text(), Rect{x, 0, clientRect().right, clientRect().bottom},
                draw::text::SingleLine | draw::text::VerticalCenter);
}

ListBox::ListBox() = default;

int ListBox::addString(std::string text) {
    return insertString(-1, std::move(text));
}

int ListBox::insertString(int index, std::string text) {
    items_.sorted = (style() & lbs::Sort) != 0;
    int at = items_.insert(index, {std::move(text)});
    invalidate();
    return at;
}

bool ListBox::deleteString(int index) {
    bool ok = items_.remove(index);
    invalidate();
    return ok;
}

void ListBox::resetContent() {
    items_.clear();
    invalidate();
}

// An index out of range leaves the old selection in place, unlike in ComboBox, which clears it.
// The parent is not notified.
bool ListBox::setCurrentSelection(int index) {
    bool ok = items_.select(index);
    invalidate();
    return ok;
}

std::string ListBox::itemText(int index) const {
    return items_.valid(index) ? items_.at(index).text : std::string();
}

bool ListBox::setItemData(int index, std::intptr_t data) {
    if (!items_.valid(index)) {
        return false;
    }
    items_.at(index).data = data;
    return true;
}

std::intptr_t ListBox::itemData(int index) const {
    return items_.valid(index) ? items_.at(index).data : 0;
}

int ListBox::itemAt(Point client) const {
    // Needed before the division: -3 divided by the item height rounds to 0 and would hit the
    // first item.
    if (client.y < 0) {
        return -1;
    }
    int i = client.y / itemHeight();
    return items_.valid(i) ? i : -1;
}

LResult ListBox::defaultProc(Message& m) {
    switch (m.id) {
        case msg::LeftButtonDown: {
            setFocus();
            int i = itemAt(paramPoint(m.lParam));
            // A click on blank space or on the item already selected changes nothing and sends
            // nothing.
            if (i >= 0 && i != currentSelection()) {
                setCurrentSelection(i);
                if (style() & lbs::Notify) {
                    notifyParent(lbn::SelChange);
                }
            }
            return 0;
        }
        case msg::LeftButtonDoubleClick:
            if (style() & lbs::Notify) {
                notifyParent(lbn::DoubleClicked);
            }
            return 0;
        case msg::ChooseItem:
            // Differs from the mouse in that choosing the item already selected is reported again.
            if (items_.valid(static_cast<int>(m.wParam))) {
                setCurrentSelection(static_cast<int>(m.wParam));
                if (style() & lbs::Notify) {
                    notifyParent(lbn::SelChange);
                }
            }
            return 0;
        case msg::GetDialogCode:
            return dlgcode::WantArrows | dlgcode::WantChars;
        default:
            return Window::defaultProc(m);
    }
}

void ListBox::paint(DeviceContext& dc) {
    dc.fill(clientRect(), kWindowColor);
    for (int i = 0; i < count(); ++i) {
        // Items are laid out from the top without a scroll offset, and itemAt relies on the same
        // layout.
        Rect r{0, i * itemHeight(), clientRect().right, (i + 1) * itemHeight()};
        if (i == currentSelection()) {
            dc.fill(r, kHighlight);
            dc.setTextColor(kHighlightText);
        } else {
            dc.setTextColor(rgb(0, 0, 0));
        }
        dc.drawText(items_.at(i).text, r, draw::text::SingleLine | draw::text::VerticalCenter);
    }
}

// ---- ListView ----

ListView::ListView() = default;

int ListView::insertColumn(int index, ListViewColumn column) {
    if (index < 0 || index > columnCount()) {
        index = columnCount();
    }
    columns_.insert(columns_.begin() + index, std::move(column));
    for (Row& row : rows_) {
        // A row may hold fewer texts than there are columns, and itemText reads the missing ones
        // as empty. So just rows that reach this column need a gap: {a, b} with a column put in at
        // 1 becomes {a, "", b}.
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
    for (Row& row : rows_) {
        // Rows too short to have a text in this column need no change.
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

// Fills in the row's data so that the parent can identify the item. An item of -1, as for a click
// on blank space, leaves the data at its default. The parent's answer is returned, as some callers
// act on it.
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
    // Sent once the row is in place, so the parent can already read and change it under this
    // index.
    sendNotify(lvn::InsertItem, index);
    return index;
}

bool ListView::setItemText(int item, int subItem, std::string text) {
    // Sub-item 0 is allowed even with no columns, since it is the text of the item itself.
    if (item < 0 || item >= itemCount() || subItem < 0 ||
        (subItem >= columnCount() && subItem > 0)) {
        return false;
    }
    auto& texts = rows_[static_cast<std::size_t>(item)].texts;
    if (static_cast<int>(texts.size()) <= subItem) {
        // Cells between the last stored text and this one become empty strings.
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
    // Sent while the row still exists, so the parent can read its data and release what it refers
    // to.
    sendNotify(lvn::DeleteItem, item);
    // The handler may have removed rows itself, so the index is checked again before erasing.
    if (item >= itemCount()) {
        return false;
    }
    rows_.erase(rows_.begin() + item);
    invalidate();
    return true;
}

bool ListView::deleteAllItems() {
    LResult noPerItem = sendNotify(lvn::DeleteAllItems, -1);
    // By answering DeleteAllItems with nonzero the parent says it needs no DeleteItem per row. The
    // rows are still there during these calls and are cleared afterwards.
    if (noPerItem == 0) {
        for (int i = 0; i < itemCount(); ++i) {
            sendNotify(lvn::DeleteItem, i);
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

// Used for state changes and for check marks. For a check mark both states are equal and
// checkChanged tells the parent what happened.
void ListView::sendItemChanged(int item, unsigned oldState, unsigned newState, bool checkChanged) {
    ListViewNotify n;
    n.item = item;
    n.oldState = oldState;
    n.newState = newState;
    n.checkChanged = checkChanged;
    n.data = itemData(item);
    notifyParent(n, lvn::ItemChanged);
}

bool ListView::setItemState(int item, unsigned state, unsigned mask) {
    if (item == -1) {
        bool ok = true;
        for (int i = 0; i < itemCount(); ++i) {
            // The call stands before "&& ok", so the remaining rows are still set after one has
            // failed. With an empty list the result is true.
            ok = setItemState(i, state, mask) && ok;
        }
        return ok;
    }
    if (item < 0 || item >= itemCount()) {
        return false;
    }
    Row& row = rows_[static_cast<std::size_t>(item)];
    unsigned old = row.state;
    // Bits outside mask keep their old value; bits inside it are taken from state.
    unsigned now = (old & ~mask) | (state & mask);
    if (now != old) {
        // Under single selection the others lose theirs first, each with its own ItemChanged,
        // before this row gains it. Those inner calls clear the bit, so they don't enter this
        // branch again.
        if ((style() & lvs::SingleSelection) && (now & lvis::Selected) && !(old & lvis::Selected)) {
            for (int i = 0; i < itemCount(); ++i) {
                if (i != item && (rows_[static_cast<std::size_t>(i)].state & lvis::Selected)) {
                    setItemState(i, 0, lvis::Selected);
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

// Looks after start, so -1 begins at the first row, and passing the last result finds the next
// one. A row has to have all the bits of state, and a state of 0 matches any row.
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
        rows_.begin(), rows_.end(), [](const Row& r) { return (r.state & lvis::Selected) != 0; }));
}

bool ListView::isChecked(int item) const {
    return item >= 0 && item < itemCount() && rows_[static_cast<std::size_t>(item)].checked;
}

bool ListView::setChecked(int item, bool on) {
    if (item < 0 || item >= itemCount()) {
        return false;
    }
    Row& row = rows_[static_cast<std::size_t>(item)];
    // An unchanged check sends nothing, so a parent that sets the same value again while handling
    // ItemChanged does not start a loop.
    if (row.checked != on) {
        row.checked = on;
        invalidate();
        sendItemChanged(item, row.state, row.state, true);
    }
    return true;
}

// Compares the first column without regard to case and stops at the end, with no wrap as in
// ListModel::findExact.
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

// compare gets the data values of two rows, not their texts, and has to return a negative number
// when the first belongs before the second, with consistent answers. Rows that compare equal keep
// their order. Texts, states and check marks move along with their row.
void ListView::sortItems(const std::function<int(std::intptr_t, std::intptr_t)>& compare) {
    std::stable_sort(rows_.begin(), rows_.end(),
                     [&](const Row& a, const Row& b) { return compare(a.data, b.data) < 0; });
    invalidate();
}

void ListView::setExtendedStyle(std::uint32_t remove, std::uint32_t add) {
    // Bits are removed before others are added, so a bit named in both ends up set.
    listExStyle_ = (listExStyle_ & ~remove) | add;
    invalidate();
}

Rect ListView::itemRect(int item) const {
    // Rows start below the header just in report view. With a header of 20 and rows of 18, item 2
    // begins at 56.
    int top = ((style() & lvs::TypeMask) == lvs::Report ? headerHeight() : 0) + item * rowHeight();
    int width = 0;
    for (const auto& c : columns_) {
        width += c.width;
    }
    // The row reaches at least across the client area, so the highlight also covers the space
    // right of the last column.
    return {0, top, std::max(width, clientRect().width()), top + rowHeight()};
}

Rect ListView::headerRect(int column) const {
    int x = 0;
    for (int i = 0; i < column && i < columnCount(); ++i) {
        x += columns_[static_cast<std::size_t>(i)].width;
    }
    return {x, 0, x + columnWidth(column), headerHeight()};
}

ListViewHit ListView::hitTest(Point p) const {
    ListViewHit hitInfo;
    bool report = (style() & lvs::TypeMask) == lvs::Report;
    // The header is tested first and reports just a column. Right of the last column onHeader is
    // set while subItem keeps its default.
    if (report && p.y >= 0 && p.y < headerHeight()) {
        hitInfo.onHeader = true;
        for (int i = 0; i < columnCount(); ++i) {
            if (headerRect(i).contains(p)) {
                hitInfo.subItem = i;
            }
        }
        return hitInfo;
    }
    int top = report ? headerHeight() : 0;
    // Also catches points above the control, which the division below would round into row 0.
    if (p.y < top) {
        return hitInfo;
    }
    int row = (p.y - top) / rowHeight();
    if (row >= itemCount()) {
        return hitInfo;
    }
    int x = 0;
    for (int i = 0; i < columnCount(); ++i) {
        int w = columnWidth(i);
        if (p.x >= x && p.x < x + w) {
            hitInfo.subItem = i;
        }
        x += w;
    }
    if (hitInfo.subItem < 0) {
        return hitInfo;  // right of the last column
    }
    hitInfo.item = row;
    // The 16 pixels match the space paint keeps for the check box at the left of the first column.
    hitInfo.onCheckBox = (listExStyle_ & lvsx::CheckBoxes) && p.x >= 0 && p.x < 16;
    return hitInfo;
}

// Clears the other selected rows first, then selects and focuses this one; -1 just clears. It goes
// through setItemState, so the parent hears of each change.
void ListView::selectOnly(int item) {
    for (int i = 0; i < itemCount(); ++i) {
        if (i != item && (rows_[static_cast<std::size_t>(i)].state & lvis::Selected)) {
            setItemState(i, 0, lvis::Selected | lvis::Focused);
        }
    }
    if (item >= 0) {
        setItemState(item, lvis::Selected | lvis::Focused, lvis::Selected | lvis::Focused);
    }
}

void ListView::mouseDown(Point p, bool right, bool twice) {
    setFocus();
    ListViewHit h = hitTest(p);
    if (h.onHeader) {
        // A right press stores -1, so it can't become a column click when a button is released.
        pressedHeader_ = right ? -1 : h.subItem;
        return;
    }
    WindowHandle self = handle();
    if (h.item >= 0) {
        // The second press of a double click must not toggle again, or it would undo the first.
        if (h.onCheckBox && !right && !twice) {
            setChecked(h.item, !isChecked(h.item));
        }
        // Toggling the check notified the parent, which may have destroyed the list; the same is
        // tested once more after the selection has changed.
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
        // Sent for blank space too, with item -1; the sub-item is raised to 0 there.
        sendNotify(nm::DoubleClick, h.item, std::max(0, h.subItem), p);
    }
}

LResult ListView::defaultProc(Message& m) {
    Point p = paramPoint(m.lParam);
    switch (m.id) {
        case msg::LeftButtonDown:
            // Remembers that a press happened here, so that its release counts as one click.
            clickPending_ = true;
            mouseDown(p, false, false);
            return 0;
        case msg::LeftButtonDoubleClick:
            clickPending_ = false;  // the release of a double click is no click
            mouseDown(p, false, true);
            return 0;
        case msg::LeftButtonUp: {
            ListViewHit h = hitTest(p);
            if (h.onHeader) {
                // A column click needs the press and the release on the same heading; dragging to
                // another one does nothing.
                if (pressedHeader_ >= 0 && pressedHeader_ == h.subItem) {
                    pressedHeader_ = -1;
                    ListViewNotify n;
                    n.subItem = h.subItem;
                    notifyParent(n, lvn::ColumnClick);
                }
                return 0;
            }
            // Cleared before the parent is told, so one press gives at most one Click, even if the
            // handler causes more messages.
            if (std::exchange(clickPending_, false)) {
                sendNotify(nm::Click, h.item, std::max(0, h.subItem), p);
            }
            return 0;
        }
        case msg::RightButtonDown:
            mouseDown(p, true, false);
            return 0;
        case msg::RightButtonUp: {
            ListViewHit h = hitTest(p);
            WindowHandle self = handle();
            // An answer of 0 means the parent did not deal with the right click itself, and a
            // context menu request follows in screen coordinates. The handle test comes first
            // because the handler may have closed the window.
            if (sendNotify(nm::RightClick, h.item, std::max(0, h.subItem), p) == 0 &&
                isWindow(self)) {
                send(msg::ContextMenu, handle().value, pointParam(clientToScreen(p)));
            }
            return 0;
        }
        case msg::KeyDown: {
            ListViewKeyNotify n;
            n.key = static_cast<unsigned>(m.wParam);
            WindowHandle self = handle();
            // The parent hears of the key before the list acts on it, and the selection is read
            // afterwards, so changes the handler made are taken into account.
            notifyParent(n, lvn::KeyDown);
            if (!isWindow(self)) {
                return 0;
            }
            int sel = selectedItem();
            if (m.wParam == key::Down || m.wParam == key::Up) {
                int next = sel + (m.wParam == key::Down ? 1 : -1);
                // If sel is -1, Down gives row 0 and Up gives -2, which is refused. The selection
                // does not wrap at the ends.
                if (next >= 0 && next < itemCount()) {
                    selectOnly(next);
                }
            } else if (m.wParam == key::Space && (listExStyle_ & lvsx::CheckBoxes) && sel >= 0) {
                setChecked(sel, !isChecked(sel));
            } else if (m.wParam == key::Apps) {
                // The -1 in place of a point marks a menu opened from the keyboard, which has no
                // mouse position.
                send(msg::ContextMenu, handle().value, -1);
            } else if (m.wParam == key::Return) {
                sendNotify(nm::Return, sel);
            }
            return 0;
        }
        case msg::SetFocus: {
            NotifyHeader n;
            notifyParent(n, nm::SetFocus);
            invalidate(false);
            return 0;
        }
        case msg::KillFocus: {
            NotifyHeader n;
            notifyParent(n, nm::KillFocus);
            invalidate(false);
            return 0;
        }
        case msg::GetDialogCode:
            return dlgcode::WantArrows | dlgcode::WantChars;
        default:
            return Window::defaultProc(m);
    }
}

void ListView::paint(DeviceContext& dc) {
    Rect client = clientRect();
    dc.fill(client, kWindowColor);
    bool report = (style() & lvs::TypeMask) == lvs::Report;
    if (report) {
        dc.setTextColor(rgb(0, 0, 0));
        for (int i = 0; i < columnCount(); ++i) {
            Rect r = headerRect(i);
            dc.fill(r, dialogBackground());
            dc.frame(r, kGrayText);
            dc.drawText(column(i).text, r.inflate(-2, 0),
                        draw::text::SingleLine | draw::text::VerticalCenter);
        }
    }
    CustomDrawNotify pre;
    pre.stage = cdds::PrePaint;
    pre.dc = &dc;
    pre.rect = client;
    LResult answer = notifyParent(pre, nm::CustomDraw);
    // Rows are offered to the parent one by one just if it asked for that in its answer to
    // PrePaint.
    bool perItem = (answer & cdrf::NotifyItemDraw) != 0;
    bool focused = hasFocus();
    for (int i = 0; i < itemCount(); ++i) {
        const Row& row = rows_[static_cast<std::size_t>(i)];
        Rect r = itemRect(i);
        Color textColor = rgb(0, 0, 0);
        Color background = kWindowColor;
        unsigned state = 0;
        if (row.state & lvis::Selected) {
            state |= itemstate::Selected;
        }
        if (row.state & lvis::Focused) {
            state |= itemstate::Focus;
        }
        if (perItem) {
            CustomDrawNotify item;
            item.stage = cdds::ItemPrePaint;
            item.dc = &dc;
            item.rect = r;
            item.item = i;
            item.itemState = state;
            item.data = row.data;
            // The usual colours go in as a starting point; the parent may change them, and they
            // are read back after the call.
            item.textColor = textColor;
            item.textBackground = background;
            LResult itemAnswer = notifyParent(item, nm::CustomDraw);
            // The parent has drawn this row itself.
            if (itemAnswer & cdrf::SkipDefault) {
                continue;
            }
            textColor = item.textColor;
            background = item.textBackground;
            state = item.itemState;
        }
        // A selected row stands out while the list has the focus, or without it under
        // ShowSelectionAlways, then in the duller dialog colour. This replaces the parent's
        // colours, but a parent can prevent it by setting Disabled in the item state.
        bool selectedLook = (row.state & lvis::Selected) &&
                            (focused || (style() & lvs::ShowSelectionAlways)) &&
                            !(state & itemstate::Disabled);
        if (selectedLook) {
            background = focused ? kHighlight : dialogBackground();
            textColor = focused ? kHighlightText : rgb(0, 0, 0);
        }
        dc.fill(r, background);
        dc.setTextColor(textColor);
        int x = 0;
        for (int c = 0; c < columnCount(); ++c) {
            Rect cell{x, r.top, x + columnWidth(c), r.bottom};
            if (c == 0 && (listExStyle_ & lvsx::CheckBoxes)) {
                Rect box{cell.left + 2, cell.top + 2, cell.left + 14, cell.top + 14};
                dc.frame(box, kGrayText);
                if (row.checked) {
                    dc.fill(box.inflate(-3, -3), rgb(0, 0, 0));
                }
                // Moves the text of the first column clear of the check box.
                cell.left += 16;
            }
            // Columns for which the row has no text stay blank.
            if (c < static_cast<int>(row.texts.size())) {
                dc.drawText(row.texts[static_cast<std::size_t>(c)], cell.inflate(-2, 0),
                            draw::text::SingleLine | draw::text::VerticalCenter);
            }
            if (listExStyle_ & lvsx::GridLines) {
                dc.frame(Rect{cell.left, r.top, x + columnWidth(c), r.bottom}, dialogBackground());
            }
            x += columnWidth(c);
        }
    }
}

// ---- ProgressBar ----

ProgressBar::ProgressBar() = default;

int ProgressBar::clamp(int pos) const {
    // std::clamp is undefined when the upper bound is below the lower one, so a reversed range is
    // treated as holding just low_.
    return std::clamp(pos, low_, std::max(low_, high_));
}

void ProgressBar::setRange(int low, int high) {
    low_ = low;
    high_ = high;
    // The old position may lie outside the new range.
    pos_ = clamp(pos_);
    invalidate();
}

int ProgressBar::setPosition(int pos) {
    int old = pos_;
    pos_ = clamp(pos);
    invalidate();
    return old;
}

int ProgressBar::setStep(int step) {
    return std::exchange(step_, step);
}

int ProgressBar::stepIt() {
    int old = pos_;
    pos_ += step_;
    if (pos_ > high_) {
        // Going past the end starts over with the excess: with a range of 0 to 100, position 90
        // and step 30, 120 becomes 20. Landing exactly on the end stays there until the next step.
        pos_ = low_ + (pos_ - high_);
    }
    // Catches a negative step that falls below the range and a step longer than the whole range.
    pos_ = clamp(pos_);
    invalidate();
    return old;
}

int ProgressBar::offsetPosition(int delta) {
    int old = pos_;
    // Stops at the ends, where stepIt starts over.
    pos_ = clamp(pos_ + delta);
    invalidate();
    return old;
}

void ProgressBar::paint(DeviceContext& dc) {
    Rect r = clientRect();
    dc.fill(r, dialogBackground());
    // At least 1, so an empty range doesn't divide by zero. The product is computed in long long
    // because width times position can exceed an int. A width of 200 at position 10 of 0 to 50
    // fills 40 pixels.
    long long span = std::max(1, high_ - low_);
    int filled = static_cast<int>(static_cast<long long>(r.width()) * (pos_ - low_) / span);
    dc.fill(Rect{r.left, r.top, r.left + filled, r.bottom}, kHighlight);
}

// ---- ToolTip ----

ToolTip::ToolTip() = default;

bool ToolTip::createFor(Window* owner, std::uint32_t styleBits) {
    CreateParams params;
    params.className = classname::ToolTip;
    params.style = style::Popup | styleBits;
    params.owner = owner;
    return create(params);
}

bool ToolTip::addTool(Tool t) {
    // Window and id together identify a tool; a second one with the same pair is refused.
    if (tool(t.window, t.id) != nullptr) {
        return false;
    }
    tools_.push_back(std::move(t));
    return true;
}

bool ToolTip::updateTipText(WindowHandle window, unsigned toolId, std::string text) {
    for (Tool& t : tools_) {
        if (t.window == window && t.id == toolId) {
            t.text = std::move(text);
            return true;
        }
    }
    return false;
}

bool ToolTip::setToolRect(WindowHandle window, unsigned toolId, const Rect& rect) {
    for (Tool& t : tools_) {
        if (t.window == window && t.id == toolId) {
            t.rect = rect;
            return true;
        }
    }
    return false;
}

// The result points into tools_ and is not a copy; null means there is no such tool.
const ToolTip::Tool* ToolTip::tool(WindowHandle window, unsigned toolId) const {
    for (const Tool& t : tools_) {
        if (t.window == window && t.id == toolId) {
            return &t;
        }
    }
    return nullptr;
}

void ToolTip::activate(bool on) {
    active_ = on;
    if (!on) {
        // Turning the tip on again shows nothing until the next mouse move over a tool.
        shown_ = -1;
    }
}

// The owner passes its mouse messages here. Leaving the window or pressing the left or right
// button hides the tip, a move picks the tool anew, and other messages leave it as it is.
void ToolTip::relayEvent(const Message& m) {
    ++relayed_;
    if (m.id == msg::MouseLeave) {
        shown_ = -1;
        return;
    }
    if (m.id != msg::MouseMove) {
        if (m.id == msg::LeftButtonDown || m.id == msg::RightButtonDown) {
            shown_ = -1;
        }
        return;
    }
    shown_ = -1;
    Point p = pointFromParam(m.lParam);
    for (std::size_t i = 0; i < tools_.size(); ++i) {
        // The rectangle and the point are both relative to the tool's window. Where rectangles
        // overlap, the tool added first wins.
        if (tools_[i].window == m.window && tools_[i].rect.contains(p)) {
            shown_ = static_cast<int>(i);
            break;
        }
    }
}

// A tool with an empty text counts as not shown, yet shown_ keeps its index, so a text given later
// through updateTipText appears without another mouse move.
const ToolTip::Tool* ToolTip::shownTool() const {
    if (!active_ || shown_ < 0 || shown_ >= static_cast<int>(tools_.size()) ||
        tools_[static_cast<std::size_t>(shown_)].text.empty()) {
        return nullptr;
    }
    return &tools_[static_cast<std::size_t>(shown_)];
}

// ---- TabControl ----

TabControl::TabControl() = default;

int TabControl::insertItem(int index, std::string text) {
    if (index < 0 || index > count()) {
        index = count();
    }
    items_.insert(items_.begin() + index, std::move(text));
    // The first tab becomes the selected one by itself. After that an insert at or before the
    // selection moves it up by one, so the same page stays selected: selection 1 with an insert at
    // 0 becomes 2.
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

// The route for the program: the parent is neither asked nor told, unlike in choose.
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
    // The parent can refuse the change by answering nonzero, and the old page then stays selected.
    if (notifyParent(changing, tcn::SelChanging) != 0) {
        return;
    }
    selection_ = index;
    invalidate();
    NotifyHeader changed;
    // Sent after selection_ has changed, so the parent reads the new page.
    notifyParent(changed, tcn::SelChange);
}

LResult TabControl::defaultProc(Message& m) {
    if (m.id == msg::ChooseItem) {
        choose(static_cast<int>(m.wParam));
        return 0;
    }
    return Window::defaultProc(m);
}

// ---- ImageList ----

int ImageList::add(const Bitmap& picture, std::optional<Color> maskColor) {
    if (picture.empty()) {
        return -1;
    }
    // Each image gets the size of the list and starts out transparent. For a list of 16 by 16, a
    // picture of 10 by 20 leaves the six columns on the right transparent and loses its last four
    // rows.
    Bitmap image(size_.width, size_.height, draw::kTransparentPixel, picture.name());
    for (int y = 0; y < size_.height && y < picture.height(); ++y) {
        for (int x = 0; x < size_.width && x < picture.width(); ++x) {
            Color c = picture.pixel(x, y);
            // The top byte is left out on both sides, so just the colour itself decides what
            // becomes transparent.
            if (maskColor && (c & 0x00FFFFFFu) == (*maskColor & 0x00FFFFFFu)) {
                c = draw::kTransparentPixel;
            }
            image.setPixel(x, y, c);
        }
    }
    images_.push_back(std::move(image));
    return count() - 1;
}

const Bitmap* ImageList::image(int index) const {
    return index >= 0 && index < count() ? &images_[static_cast<std::size_t>(index)] : nullptr;
}

// Later images move down by one, so indexes stored elsewhere for them have to be adjusted.
bool ImageList::remove(int index) {
    if (index < 0 || index >= count()) {
        return false;
    }
    images_.erase(images_.begin() + index);
    return true;
}

void ImageList::draw(DeviceContext& dc, int index, Point at) const {
    // An index outside the list gives null, and then nothing is drawn.
    if (const Bitmap* b = image(index)) {
        dc.drawIcon(Rect::fromSize(at.x, at.y, b->width(), b->height()), *b);
    }
}

// ---- registration ----

void registerBuiltInControls() {
    // Lets the function be called repeatedly and from several threads: the factories are
    // registered once, and a caller that arrives meanwhile waits until that is done.
    static std::once_flag once;
    std::call_once(once, [] {
        registerWindowFactory(classname::Static, [] { return std::make_unique<Static>(); });
        registerWindowFactory(classname::Button, [] { return std::make_unique<Button>(); });
        registerWindowFactory(classname::Edit, [] { return std::make_unique<Edit>(); });
        registerWindowFactory(classname::ComboBox, [] { return std::make_unique<ComboBox>(); });
        registerWindowFactory(classname::ImageCombo, [] { return std::make_unique<ImageCombo>(); });
        registerWindowFactory(classname::ListBox, [] { return std::make_unique<ListBox>(); });
        registerWindowFactory(classname::ListView, [] { return std::make_unique<ListView>(); });
        registerWindowFactory(classname::ProgressBar,
                              [] { return std::make_unique<ProgressBar>(); });
        registerWindowFactory(classname::ToolTip, [] { return std::make_unique<ToolTip>(); });
        registerWindowFactory(classname::TabControl, [] { return std::make_unique<TabControl>(); });
    });
}

}  // namespace platform::ui
