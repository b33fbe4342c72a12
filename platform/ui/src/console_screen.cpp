// What the console display prints, and how typed names find what it printed.
#include "console_screen.h"

#include <algorithm>
#include <charconv>

#include "internal.h"
#include "platform/ui_dialog.h"
#include "platform/ui_display.h"

namespace platform::ui::console {

// Turns a window tree into lines of text and finds what a typed name refers to. Building a Screen
// takes one pass: the top window's caption, its menu bar, then its children, where add sorts a
// window by shownAs, appends its lines to text and records it in controls or pages. The
// notification area follows the window. A parent that holds controls is walked by addChildren, so
// add and addChildren call each other down the tree. The lookup functions compare folded captions,
// and menuText prints popup menus in the same column layout.
std::pair<std::string, std::string> firstWord(std::string_view text) {
    const std::string line = trimmed(text);
    const std::size_t end = line.find_first_of(" \t");
    if (end == std::string::npos) {
        return {line, {}};
    }
    return {line.substr(0, end), trimmed(line.substr(end))};
}

// Pads the number on the left to six places: "12" gets four blanks, so the content starts after
// eight characters. A number longer than six characters is kept whole and pushes its content to
// the right.
std::string numberedLine(std::string_view number, std::string_view content) {
    std::string text(number.size() < 6 ? 6 - number.size() : 0, ' ');
    text += number;
    text += "  ";
    for (std::size_t i = 0; i < content.size(); ++i) {
        if (content[i] == '\r') {
            continue;
        }
        text += content[i];
        // The eight blanks match the number column plus its two blanks. They are added just where
        // text follows the line break, so an empty line stays empty and a closing line break
        // leaves no stray blanks. Carriage returns were dropped above, so "a\r\nb" and "a\nb"
        // print alike.
        if (content[i] == '\n' && i + 1 < content.size() && content[i + 1] != '\n' &&
            content[i + 1] != '\r') {
            text += "        ";
        }
    }
    return text;
}

namespace {

template <class Control>
bool is(Window& w) {
    return dynamic_cast<Control*>(&w) != nullptr;
}

// The order of the tests decides. The built-in types come first and the registered class name
// last, so a control derived from a built-in type keeps the look of that type even when the
// program registered its class.
Shown shownAs(Window& w) {
    if (auto* b = dynamic_cast<Button*>(&w)) {
        switch (b->kind()) {
            case bs::GroupBox:
                return Shown::Group;
            case bs::CheckBox:
            case bs::AutoCheckBox:
            case bs::ThreeState:
            case bs::AutoThreeState:
                return Shown::CheckBox;
            case bs::RadioButton:
            case bs::AutoRadioButton:
                return Shown::Radio;
            // Default and owner-drawn push buttons end here too; add marks the default one.
            default:
                return Shown::PushButton;
        }
    }
    if (is<Static>(w)) {
        const std::uint32_t type = w.style() & ss::TypeMask;
        const bool picture = type == ss::Bitmap || type == ss::Icon;
        // Tested before the picture type, so a bitmap or icon that reports clicks stays reachable
        // as a link instead of being left out.
        if (w.style() & ss::Notify) {
            return Shown::Link;
        }
        return picture ? Shown::Nothing : Shown::Text;
    }
    // Without the child style a dialog is not a page and goes on to the tests below.
    if (is<Dialog>(w) && (w.style() & style::Child)) {
        return Shown::Page;
    }
    if (is<Edit>(w)) {
        return Shown::Edit;
    }
    if (is<ComboBox>(w)) {
        return Shown::Combo;
    }
    if (is<ListBox>(w)) {
        return Shown::List;
    }
    if (is<ListView>(w)) {
        return Shown::Report;
    }
    if (is<ProgressBar>(w)) {
        return Shown::Progress;
    }
    if (is<TabControl>(w)) {
        return Shown::Tabs;
    }
    // A window of a class the program registered draws itself and takes clicks as it likes.
    if (!w.className().empty() && isWindowClassRegistered(w.className())) {
        return Shown::Custom;
    }
    return Shown::Text;
}

}  // namespace

// Edit boxes, combo boxes and lists are left out because add prints their content, not a caption
// that could name them.
bool namedByCaption(Shown kind) {
    return kind == Shown::PushButton || kind == Shown::CheckBox || kind == Shown::Radio ||
           kind == Shown::Link || kind == Shown::Custom;
}

// The icons are copied first, so the numbers printed for the notification area keep matching this
// vector even if the area changes later. With a hidden top window, controls and pages stay empty.
Screen::Screen(Window& top) : icons(tray::icons()) {
    if (top.exists() && top.isVisible()) {
        text = "== " + plainCaption(top.text()) + " ==\n";
        if (const Menu* bar = top.menuBar()) {
            addMenuBar(*bar);
        }
        addChildren(top);
    }
    text += trayText();
    if (text.empty()) {
        text = "(no window is shown)\n";
    }
}

// The numbers here are positions from 1, not window ids, so a control with id 1 and the first icon
// can both show a 1.
std::string Screen::trayText() const {
    if (icons.empty()) {
        return {};
    }
    std::string shown = "== Notification area ==\n";
    for (std::size_t i = 0; i < icons.size(); ++i) {
        const std::string& tip = icons[i].record.tip;
        shown += numberedLine(std::to_string(i + 1), tip.empty() ? "(icon)" : tip) + "\n";
    }
    return shown;
}

// One line per menu of the bar: its name, then its items.
void Screen::addMenuBar(const Menu& bar) {
    for (int i = 0; i < bar.count(); ++i) {
        const MenuItem* menu = bar.itemAt(i);
        if (menu->separator) {
            continue;
        }
        std::string shown = "menu " + plainCaption(menu->text) + ":";
        const char* gap = " ";
        // A menu without a submenu prints its name alone. A submenu inside this one shows as its
        // caption and is not opened up here.
        for (int j = 0; menu->submenu && j < menu->submenu->count(); ++j) {
            const MenuItem* item = menu->submenu->itemAt(j);
            if (!item->separator) {
                shown += gap + plainCaption(item->text) + (item->grayed ? " (disabled)" : "");
                // The bar is set after the first printed item, and separators don't touch it, so
                // the line reads "menu File: Open | Exit" with no doubled bars.
                gap = " | ";
            }
        }
        line(nullptr, shown, !menu->grayed);
    }
}

void Screen::addChildren(Window& parent) {
    auto* sheet = dynamic_cast<PropertySheet*>(&parent);
    if (sheet != nullptr) {
        // The page tabs, then the page, then the sheet's buttons.
        if (TabControl* tabs = sheet->tabs(); tabs != nullptr && tabs->isShown()) {
            add(*tabs);
        }
        if (PropertyPage* page = sheet->activePage(); page != nullptr && page->isShown()) {
            add(*page);
        }
    }
    for (Window* child : parent.children()) {
        // The tab control and the active page were added above, so they would show twice. The
        // other pages are held back here as well, which leaves just the active page on the screen.
        const bool placed = sheet != nullptr && (child == sheet->tabs() ||
                                                 dynamic_cast<PropertyPage*>(child) != nullptr);
        if (child->isShown() && !placed) {
            add(*child);
        }
    }
}

// One control: its number (when the user can act on it), then its content.
void Screen::line(const Window* numbered, std::string_view content, bool enabled) {
    text += numberedLine(numbered != nullptr ? std::to_string(numbered->id()) : "", content);
    text += enabled ? "\n" : " (disabled)\n";
}

void Screen::item(bool selected, std::string_view content) {
    // Both prefixes are twelve characters wide, so selected and unselected items line up.
    text += std::string(selected ? "          * " : "            ") + std::string(content) + "\n";
}

// A combo box or list box: its items, the selected one marked.
template <class List>
void Screen::addList(List& list, const std::string& title, bool enabled) {
    line(&list, list.count() == 0 ? title + " (no items)" : title, enabled);
    for (int i = 0; i < list.count(); ++i) {
        // With no selection the index is -1, which equals no item, so nothing is marked.
        item(i == list.currentSelection(), list.itemText(i));
    }
}

void Screen::add(Window& w) {
    const Shown kind = shownAs(w);
    bool enabled = true;
    // A control inside a disabled parent can't be used although its own flag says enabled, so the
    // whole chain up to the top window has to agree.
    for (Window* up = &w; up != nullptr; up = up->parent()) {
        enabled = enabled && up->isEnabled();
    }
    const std::string caption = plainCaption(w.text());
    // This switch finishes the kinds that get no entry in controls, and Custom, which gets one
    // just when it has a caption. The kinds left over share the entry made after the switch.
    switch (kind) {
        case Shown::Nothing:
            return;
        case Shown::Page:
            addChildren(w);
            return;
        case Shown::Text:
            if (!caption.empty()) {
                line(nullptr, caption, enabled);
            }
            return;
        case Shown::Group:
            if (!caption.empty()) {
                line(nullptr, "-- " + caption + " --", enabled);
            }
            return;
        case Shown::Progress: {
            auto& bar = static_cast<ProgressBar&>(w);
            const auto [low, high] = bar.range();
            // An empty or reversed range gives 1, which avoids a division by zero; widening before
            // the subtraction keeps a very large range from overflowing. With a range of 0 to 200
            // and position 50 the line says 25%.
            const long long span = high > low ? static_cast<long long>(high) - low : 1;
            line(nullptr,
                 "progress: " + std::to_string((bar.position() - low) * 100LL / span) + "%");
            return;
        }
        case Shown::Tabs: {
            auto& tabs = static_cast<TabControl&>(w);
            std::string shown = "pages:";
            for (int i = 0; i < tabs.count(); ++i) {
                const std::string title = plainCaption(tabs.itemText(i));
                // The current page stands in angle brackets, as in "pages: <General> | Advanced".
                shown += (i > 0 ? " | " : " ") +
                         (i == tabs.currentSelection() ? "<" + title + ">" : title);
            }
            line(nullptr, shown, enabled);
            pages.push_back(&tabs);
            return;
        }
        case Shown::Custom:
            // Pressed by its caption or number, as a button, when it has a caption; what it
            // holds shows after it.
            if (!caption.empty()) {
                controls.push_back({&w, kind});
                line(&w, "[ " + caption + " ]", enabled);
            }
            // Runs with or without a caption, so controls inside an unnamed custom window still
            // show.
            addChildren(w);
            return;
        default:
            break;
    }
    // Recorded just before its line is written, so controls has the same order as the printed
    // text.
    controls.push_back({&w, kind});
    switch (kind) {
        case Shown::PushButton: {
            const bool isDefault = static_cast<Button&>(w).kind() == bs::DefPushButton;
            line(&w, "[ " + caption + " ]" + (isDefault ? " (default)" : ""), enabled);
            return;
        }
        case Shown::CheckBox: {
            const int state = static_cast<Button&>(w).checkState();
            // State 2 is the third state of a three-state box, the one Button::click reaches after
            // 1.
            line(&w,
                 std::string(state == 1   ? "[x] "
                             : state == 2 ? "[-] "
                                          : "[ ] ") +
                     caption,
                 enabled);
            return;
        }
        case Shown::Radio:
            line(&w, (static_cast<Button&>(w).isChecked() ? "(o) " : "( ) ") + caption, enabled);
            return;
        case Shown::Link:
            line(&w, caption.empty() ? "(picture)" : caption, enabled);
            return;
        case Shown::Edit: {
            auto& edit = static_cast<Edit&>(w);
            // Shows one star per character of the string, so the length can be seen but not the
            // password.
            const std::string shown = (edit.style() & es::Password)
                                          ? std::string(edit.text().size(), '*')
                                          : edit.text();
            line(&w, "edit: \"" + shown + "\"" + (edit.isReadOnly() ? " (read-only)" : ""),
                 enabled);
            return;
        }
        case Shown::Combo:
            addList(static_cast<ComboBox&>(w), "combo:", enabled);
            return;
        case Shown::List:
            addList(static_cast<ListBox&>(w), "list:", enabled);
            return;
        case Shown::Report: {
            auto& report = static_cast<ListView&>(w);
            std::string columns;
            for (int c = 0; c < report.columnCount(); ++c) {
                columns += (c > 0 ? " | " : "") + report.column(c).text;
            }
            line(&w, report.itemCount() == 0 ? "list: (no items)" : "list:", enabled);
            // One column without a caption leaves this empty, and then no heading line is printed.
            if (!columns.empty()) {
                item(false, "(" + columns + ")");
            }
            for (int i = 0; i < report.itemCount(); ++i) {
                std::string row;
                // A list without columns still has a text at sub-item 0, so at least one cell is
                // read per row.
                for (int c = 0; c < std::max(1, report.columnCount()); ++c) {
                    row += (c > 0 ? " | " : "") + report.itemText(i, c);
                }
                if (report.extendedStyle() & lvsx::CheckBoxes) {
                    // The check mark is part of the row's text, apart from the star for selection,
                    // because a row can be checked without being selected.
                    row = (report.isChecked(i) ? "[x] " : "[ ] ") + row;
                }
                item(report.itemState(i, lvis::Selected) != 0, row);
            }
            return;
        }
        default:
            return;
    }
}

// Texts are tried before numbers, so an item captioned "2" wins over the second item. With
// duplicate captions the first one is taken. For Red and Green, "2" matches no text and gives
// index 1.
int itemNamed(const std::vector<std::string>& items, std::string_view name) {
    const std::string key = folded(name);
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (folded(plainCaption(items[i])) == key) {
            return static_cast<int>(i);
        }
    }
    int number = 0;
    auto [end, error] = std::from_chars(key.data(), key.data() + key.size(), number);
    // The whole key has to be a number within the list: "2x", "0" and a value too big for an int
    // all give -1.
    if (error == std::errc() && end == key.data() + key.size() && number >= 1 &&
        number <= static_cast<int>(items.size())) {
        return number - 1;
    }
    return -1;
}

// Searches depth first in menu order and returns the first match by caption or by command number,
// so an earlier item with that number wins over a later one with that caption. An item that opens
// a submenu is not itself returned. Disabled items are found too, so a caller has to look at
// grayed.
const MenuItem* menuItemNamed(const Menu& menu, std::string_view name) {
    const std::string key = folded(name);
    for (int i = 0; i < menu.count(); ++i) {
        const MenuItem* item = menu.itemAt(i);
        if (item->separator) {
            continue;
        }
        if (item->submenu) {
            if (const MenuItem* inner = menuItemNamed(*item->submenu, name)) {
                return inner;
            }
        } else if (folded(menuItemText(*item).caption) == key ||
                   std::to_string(item->id) == key) {
            return item;
        }
    }
    return nullptr;
}

std::string menuText(const Menu& menu) {
    std::string text;
    for (int i = 0; i < menu.count(); ++i) {
        const MenuItem* item = menu.itemAt(i);
        if (item->separator) {
            text += numberedLine("", "----") + "\n";
            continue;
        }
        if (item->submenu) {
            text += numberedLine("", plainCaption(item->text) + ":") + "\n";
            std::string inner = menuText(*item->submenu);
            // Each line menuText builds ends in a line break, so the search finds one on every
            // pass. Two blanks go in front per level, so a submenu within a submenu is indented by
            // four.
            for (std::size_t at = 0; at < inner.size();) {
                const std::size_t end = inner.find('\n', at);
                text += "  " + inner.substr(at, end - at + 1);
                at = end + 1;
            }
            continue;
        }
        auto [shown, shortcut] = menuItemText(*item);
        if (!shortcut.empty()) {
            shown += "  " + shortcut;
        }
        if (item->checked) {
            shown += " (checked)";
        }
        // Compares positions, in which separators count, not command numbers. A submenu is checked
        // against its own default.
        if (i == menu.defaultPosition()) {
            shown += " (default)";
        }
        if (item->grayed) {
            shown += " (disabled)";
        }
        text += numberedLine(std::to_string(item->id), shown) + "\n";
    }
    return text;
}

}  // namespace platform::ui::console
