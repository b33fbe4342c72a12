// What the console display prints, and how typed names find what it printed.
#include "screen.h"

#include <algorithm>
#include <charconv>

#include "platform/ui/controls/button.h"
#include "platform/ui/controls/combo_box.h"
#include "platform/ui/controls/edit.h"
#include "platform/ui/controls/list_box.h"
#include "platform/ui/controls/list_view.h"
#include "platform/ui/controls/progress_bar.h"
#include "platform/ui/controls/static.h"
#include "platform/ui/controls/tab_control.h"
#include "platform/ui/display.h"
#include "platform/ui/menu.h"
#include "platform/ui/sheet.h"
#include "platform/ui/window_class.h"

namespace platform::console {

std::pair<std::string, std::string> firstWord(std::string_view text) {
    const std::string line = trimmed(text);
    const std::size_t end = line.find_first_of(" \t");
    if (end == std::string::npos) {
        return {line, {}};
    }
    return {line.substr(0, end), trimmed(line.substr(end))};
}

std::string numberedLine(std::string_view number, std::string_view content) {
    std::string text(number.size() < 6 ? 6 - number.size() : 0, ' ');
    text += number;
    text += "  ";
    for (std::size_t i = 0; i < content.size(); ++i) {
        if (content[i] == '\r') {
            continue;
        }
        text += content[i];
        if (content[i] == '\n' && i + 1 < content.size() && content[i + 1] != '\n' &&
            content[i + 1] != '\r') {
            text += "        ";
        }
    }
    return text;
}

namespace {

template <class Control>
bool is(ui::Window& w) {
    return dynamic_cast<Control*>(&w) != nullptr;
}

Shown shownAs(ui::Window& w) {
    if (auto* b = dynamic_cast<ui::Button*>(&w)) {
        switch (b->kind()) {
            case ui::bs::kGroupBox:
                return Shown::Group;
            case ui::bs::kCheckBox:
            case ui::bs::kAutoCheckBox:
            case ui::bs::kThreeState:
            case ui::bs::kAutoThreeState:
                return Shown::CheckBox;
            case ui::bs::kRadioButton:
            case ui::bs::kAutoRadioButton:
                return Shown::Radio;
            default:
                return Shown::PushButton;
        }
    }
    if (is<ui::Static>(w)) {
        const std::uint32_t type = w.style() & ui::ss::kTypeMask;
        const bool picture = type == ui::ss::kBitmap || type == ui::ss::kIcon;
        if (w.style() & ui::ss::kNotify) {
            return Shown::Link;
        }
        return picture ? Shown::Nothing : Shown::Text;
    }
    if (is<ui::Dialog>(w) && (w.style() & ui::style::kChild)) {
        return Shown::Page;
    }
    if (is<ui::Edit>(w)) {
        return Shown::Edit;
    }
    if (is<ui::ComboBox>(w)) {
        return Shown::Combo;
    }
    if (is<ui::ListBox>(w)) {
        return Shown::List;
    }
    if (is<ui::ListView>(w)) {
        return Shown::Report;
    }
    if (is<ui::ProgressBar>(w)) {
        return Shown::Progress;
    }
    if (is<ui::TabControl>(w)) {
        return Shown::Tabs;
    }
    // A window of a class the program registered draws itself and takes clicks as it likes.
    if (!w.className().empty() && ui::isWindowClassRegistered(w.className())) {
        return Shown::Custom;
    }
    return Shown::Text;
}

}  // namespace

bool namedByCaption(Shown kind) {
    return kind == Shown::PushButton || kind == Shown::CheckBox || kind == Shown::Radio ||
           kind == Shown::Link || kind == Shown::Custom;
}

Screen::Screen(ui::Window& top) : icons(ui::tray::icons()) {
    if (top.exists() && top.isVisible()) {
        text = "== " + ui::plainCaption(top.text()) + " ==\n";
        if (const ui::Menu* bar = top.menuBar()) {
            addMenuBar(*bar);
        }
        addChildren(top);
    }
    text += trayText();
    if (text.empty()) {
        text = "(no window is shown)\n";
    }
}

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
void Screen::addMenuBar(const ui::Menu& bar) {
    for (int i = 0; i < bar.count(); ++i) {
        const ui::MenuItem* menu = bar.itemAt(i);
        if (menu->separator) {
            continue;
        }
        std::string shown = "menu " + ui::plainCaption(menu->text) + ":";
        const char* gap = " ";
        for (int j = 0; menu->submenu && j < menu->submenu->count(); ++j) {
            const ui::MenuItem* item = menu->submenu->itemAt(j);
            if (!item->separator) {
                shown += gap + ui::plainCaption(item->text) + (item->grayed ? " (disabled)" : "");
                gap = " | ";
            }
        }
        line(nullptr, shown, !menu->grayed);
    }
}

void Screen::addChildren(ui::Window& parent) {
    auto* sheet = dynamic_cast<ui::PropertySheet*>(&parent);
    if (sheet != nullptr) {
        // The page tabs, then the page, then the sheet's buttons.
        if (ui::TabControl* tabs = sheet->tabs(); tabs != nullptr && tabs->isShown()) {
            add(*tabs);
        }
        if (ui::PropertyPage* page = sheet->activePage(); page != nullptr && page->isShown()) {
            add(*page);
        }
    }
    for (ui::Window* child : parent.children()) {
        const bool placed = sheet != nullptr && (child == sheet->tabs() ||
                                                 dynamic_cast<ui::PropertyPage*>(child) != nullptr);
        if (child->isShown() && !placed) {
            add(*child);
        }
    }
}

// One control: its number (when the user can act on it), then its content.
void Screen::line(const ui::Window* numbered, std::string_view content, bool enabled) {
    text += numberedLine(numbered != nullptr ? std::to_string(numbered->id()) : "", content);
    text += enabled ? "\n" : " (disabled)\n";
}

void Screen::item(bool selected, std::string_view content) {
    text += std::string(selected ? "          * " : "            ") + std::string(content) + "\n";
}

// A combo box or list box: its items, the selected one marked.
template <class List>
void Screen::addList(List& list, const std::string& title, bool enabled) {
    line(&list, list.count() == 0 ? title + " (no items)" : title, enabled);
    for (int i = 0; i < list.count(); ++i) {
        item(i == list.currentSelection(), list.itemText(i));
    }
}

void Screen::add(ui::Window& w) {
    const Shown kind = shownAs(w);
    bool enabled = true;
    for (ui::Window* up = &w; up != nullptr; up = up->parent()) {
        enabled = enabled && up->isEnabled();
    }
    const std::string caption = ui::plainCaption(w.text());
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
            auto& bar = static_cast<ui::ProgressBar&>(w);
            const auto [low, high] = bar.range();
            const long long span = high > low ? static_cast<long long>(high) - low : 1;
            line(nullptr,
                 "progress: " + std::to_string((bar.position() - low) * 100LL / span) + "%");
            return;
        }
        case Shown::Tabs: {
            auto& tabs = static_cast<ui::TabControl&>(w);
            std::string shown = "pages:";
            for (int i = 0; i < tabs.count(); ++i) {
                const std::string title = ui::plainCaption(tabs.itemText(i));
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
            addChildren(w);
            return;
        default:
            break;
    }
    controls.push_back({&w, kind});
    switch (kind) {
        case Shown::PushButton: {
            const bool isDefault = static_cast<ui::Button&>(w).kind() == ui::bs::kDefPushButton;
            line(&w, "[ " + caption + " ]" + (isDefault ? " (default)" : ""), enabled);
            return;
        }
        case Shown::CheckBox: {
            const int state = static_cast<ui::Button&>(w).checkState();
            line(&w,
                 std::string(state == 1   ? "[x] "
                             : state == 2 ? "[-] "
                                          : "[ ] ") +
                     caption,
                 enabled);
            return;
        }
        case Shown::Radio:
            line(&w, (static_cast<ui::Button&>(w).isChecked() ? "(o) " : "( ) ") + caption, enabled);
            return;
        case Shown::Link:
            line(&w, caption.empty() ? "(picture)" : caption, enabled);
            return;
        case Shown::Edit: {
            auto& edit = static_cast<ui::Edit&>(w);
            const std::string shown = (edit.style() & ui::es::kPassword)
                                          ? std::string(edit.text().size(), '*')
                                          : edit.text();
            line(&w, "edit: \"" + shown + "\"" + (edit.isReadOnly() ? " (read-only)" : ""),
                 enabled);
            return;
        }
        case Shown::Combo:
            addList(static_cast<ui::ComboBox&>(w), "combo:", enabled);
            return;
        case Shown::List:
            addList(static_cast<ui::ListBox&>(w), "list:", enabled);
            return;
        case Shown::Report: {
            auto& report = static_cast<ui::ListView&>(w);
            std::string columns;
            for (int c = 0; c < report.columnCount(); ++c) {
                columns += (c > 0 ? " | " : "") + report.column(c).text;
            }
            line(&w, report.itemCount() == 0 ? "list: (no items)" : "list:", enabled);
            if (!columns.empty()) {
                item(false, "(" + columns + ")");
            }
            for (int i = 0; i < report.itemCount(); ++i) {
                std::string row;
                for (int c = 0; c < std::max(1, report.columnCount()); ++c) {
                    row += (c > 0 ? " | " : "") + report.itemText(i, c);
                }
                if (report.extendedStyle() & ui::lvsx::kCheckBoxes) {
                    row = (report.isChecked(i) ? "[x] " : "[ ] ") + row;
                }
                item(report.itemState(i, ui::lvis::kSelected) != 0, row);
            }
            return;
        }
        default:
            return;
    }
}

int itemNamed(const std::vector<std::string>& items, std::string_view name) {
    const std::string key = folded(name);
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (folded(ui::plainCaption(items[i])) == key) {
            return static_cast<int>(i);
        }
    }
    int number = 0;
    auto [end, error] = std::from_chars(key.data(), key.data() + key.size(), number);
    if (error == std::errc() && end == key.data() + key.size() && number >= 1 &&
        number <= static_cast<int>(items.size())) {
        return number - 1;
    }
    return -1;
}

const ui::MenuItem* menuItemNamed(const ui::Menu& menu, std::string_view name) {
    const std::string key = folded(name);
    for (int i = 0; i < menu.count(); ++i) {
        const ui::MenuItem* item = menu.itemAt(i);
        if (item->separator) {
            continue;
        }
        if (item->submenu) {
            if (const ui::MenuItem* inner = menuItemNamed(*item->submenu, name)) {
                return inner;
            }
        } else if (folded(ui::menuItemText(*item).caption) == key ||
                   std::to_string(item->id) == key) {
            return item;
        }
    }
    return nullptr;
}

std::string menuText(const ui::Menu& menu) {
    std::string text;
    for (int i = 0; i < menu.count(); ++i) {
        const ui::MenuItem* item = menu.itemAt(i);
        if (item->separator) {
            text += numberedLine("", "----") + "\n";
            continue;
        }
        if (item->submenu) {
            text += numberedLine("", ui::plainCaption(item->text) + ":") + "\n";
            std::string inner = menuText(*item->submenu);
            for (std::size_t at = 0; at < inner.size();) {
                const std::size_t end = inner.find('\n', at);
                text += "  " + inner.substr(at, end - at + 1);
                at = end + 1;
            }
            continue;
        }
        auto [shown, shortcut] = ui::menuItemText(*item);
        if (!shortcut.empty()) {
            shown += "  " + shortcut;
        }
        if (item->checked) {
            shown += " (checked)";
        }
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

}  // namespace platform::console
