// What the console display prints: a modal window as text with the controls its user can act
// on, the icons of the notification area, and popup menus; and how typed names find them.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/text.h"
#include "platform/ui/controls/tab_control.h"
#include "platform/ui/menu.h"
#include "platform/ui/tray.h"

namespace platform::console {

// Text without surrounding whitespace.
inline std::string trimmed(std::string_view text) {
    return std::string(text::trim(text, text::kWhitespace));
}

// The form in which typed names are compared: trimmed, in lower case.
inline std::string folded(std::string_view text) {
    return text::toLower(text::trim(text, text::kWhitespace));
}

// The first word of a command and the rest after it.
std::pair<std::string, std::string> firstWord(std::string_view text);

// One printed line: a number in a column of six (or blanks), two blanks, then the content;
// further lines of the content stand under the first.
std::string numberedLine(std::string_view number, std::string_view content);

// How a control shows on the console.
enum class Shown {
    Nothing,
    Text,
    Group,
    PushButton,
    CheckBox,
    Radio,
    Link,
    Edit,
    Combo,
    List,
    Report,
    Progress,
    Tabs,
    Page,    // a child dialog: its controls show in its place
    Custom,  // a control of the program's own class: pressed by its caption, as a button
};

// Whether the user can click the control by its caption.
bool namedByCaption(Shown kind);

struct Listed {
    ui::Window* window;
    Shown kind;
};

// What the console shows for a modal window: the window with its controls while it is
// visible, then the notification area while it holds icons.
struct Screen {
    std::string text;
    std::vector<Listed> controls;    // numbered, in the order shown
    std::vector<ui::TabControl*> pages;  // page tabs of property sheets and tab strips
    std::vector<ui::tray::Entry> icons;  // the notification area, numbered from 1

    explicit Screen(ui::Window& top);

    // The notification area's lines.
    std::string trayText() const;

  private:
    void addMenuBar(const ui::Menu& bar);
    void addChildren(ui::Window& parent);
    void line(const ui::Window* numbered, std::string_view content, bool enabled = true);
    void item(bool selected, std::string_view content);
    template <class List>
    void addList(List& list, const std::string& title, bool enabled);
    void add(ui::Window& w);
};

// The texts of the items of a combo box, list box or tab strip.
template <class List>
std::vector<std::string> itemTexts(const List& list) {
    std::vector<std::string> texts;
    for (int i = 0; i < list.count(); ++i) {
        texts.push_back(list.itemText(i));
    }
    return texts;
}

// The index of a list's item named by its text, or by its number from 1; -1 when none.
int itemNamed(const std::vector<std::string>& items, std::string_view name);

// The command item of a menu or its submenus named by its caption or command number; null
// when none.
const ui::MenuItem* menuItemNamed(const ui::Menu& menu, std::string_view name);

// A popup menu as text: one line per item, its command number in the column.
std::string menuText(const ui::Menu& menu);

}  // namespace platform::console
