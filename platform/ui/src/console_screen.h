// What the console display prints: a modal window as text with the controls its user can act
// on, the icons of the notification area, and popup menus; and how typed names find them.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/ui.h"
#include "platform/ui_controls.h"
#include "platform/ui_display.h"
#include "platform/ui_menu.h"
#include "platform/ui_tray.h"

namespace platform::ui::console {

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
    Window* window;
    Shown kind;
};

// What the console shows for a modal window: the window with its controls while it is
// visible, then the notification area while it holds icons.
struct Screen {
    std::string text;
    std::vector<Listed> controls;    // numbered, in the order shown
    std::vector<TabControl*> pages;  // page tabs of property sheets and tab strips
    std::vector<tray::Entry> icons;  // the notification area, numbered from 1

    explicit Screen(Window& top);

    // The notification area's lines.
    std::string trayText() const;

  private:
    void addMenuBar(const Menu& bar);
    void addChildren(Window& parent);
    void line(const Window* numbered, std::string_view content, bool enabled = true);
    void item(bool selected, std::string_view content);
    template <class List>
    void addList(List& list, const std::string& title, bool enabled);
    void add(Window& w);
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
const MenuItem* menuItemNamed(const Menu& menu, std::string_view name);

// A popup menu as text: one line per item, its command number in the column.
std::string menuText(const Menu& menu);

}  // namespace platform::ui::console
