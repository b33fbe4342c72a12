// Menus: resource menus, popup menus, menu bars and the window menu.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/message.h"

namespace platform::ui {

class Menu;
class Window;

struct MenuItem {
    unsigned id = 0;
    std::string text{};
    bool separator = false;
    bool checked = false;
    bool grayed = false;
    std::unique_ptr<Menu> submenu{};
};

// What an item shows: its caption without the access-key mark ('&'), and the shortcut written
// after a tab ("&Close\tAlt+F4" shows "Close" and "Alt+F4").
struct MenuItemText {
    std::string caption;
    std::string shortcut;
};
MenuItemText menuItemText(const MenuItem& item);

// How an item is looked up: by its command id or by its position.
enum class By { Command, Position };

class Menu {
  public:
    Menu() = default;
    Menu(const Menu& other);
    Menu& operator=(const Menu& other);
    Menu(Menu&&) = default;
    Menu& operator=(Menu&&) = default;

    void append(unsigned id, std::string text);
    void appendSeparator();
    void appendPopup(std::string text, Menu submenu);
    // Inserts before `position` (appends past the end).
    void insert(int position, unsigned id, std::string text, bool grayed = false);
    void insertSeparator(int position);
    // Removes an item (its submenu with it); false when there is none.
    bool remove(unsigned which, By by);

    int count() const { return static_cast<int>(items_.size()); }
    MenuItem* itemAt(int position);
    const MenuItem* itemAt(int position) const;
    // The item with that command id, searched through the submenus too.
    MenuItem* find(unsigned commandId);
    const MenuItem* find(unsigned commandId) const;
    MenuItem* item(unsigned which, By by) {
        return by == By::Command ? find(which) : itemAt(static_cast<int>(which));
    }
    Menu* submenu(int position);

    bool setText(unsigned which, By by, std::string text);
    bool check(unsigned which, By by, bool on);
    bool enable(unsigned which, By by, bool on);
    // The default (bold) item; -1 clears it.
    bool setDefault(unsigned which, By by);
    int defaultPosition() const { return default_; }
    const MenuItem* defaultItem() const { return default_ >= 0 ? itemAt(default_) : nullptr; }

  private:
    int positionOf(unsigned which, By by) const;
    std::vector<MenuItem> items_{};
    int default_ = -1;
};

// Flags of trackPopupMenu.
namespace popup {
constexpr unsigned kLeftButton = 0x0000;
constexpr unsigned kRightButton = 0x0002;
constexpr unsigned kRightAlign = 0x0008;
constexpr unsigned kReturnCommand = 0x0100;
}  // namespace popup

// Shows a popup menu at a screen point; the host (the user) picks an item. With
// popup::ReturnCommand the chosen id is returned; otherwise it is posted to `owner` as a
// command and the result is non-zero when an item was chosen. Grayed, separator and unknown
// answers count as dismissing the menu.
unsigned trackPopupMenu(const Menu& menu, unsigned flags, Point at, Window* owner);

// The window menu of `window`'s top-level window as its user sees it: its items, with those the
// desktop governs greyed where they do not apply to the window's style and state, as the desktop
// greys them each time the menu opens: Restore unless the window is minimized, Size unless it
// has a sizing frame (style::kThickFrame) and is not minimized, Minimize without a minimize box
// or when minimized, Maximize without a maximize box. Move and Close and the program's own
// items keep their state.
Menu windowMenuOf(Window& window);

// Shows the window menu of `window`'s top-level window (windowMenuOf) at the top-left corner of
// its client area; the host (the user) picks an item, which is posted to the window as msg::SysCommand
// with the item's command, as the desktop delivers window-menu choices. False when the window
// has no window menu (no style::SysMenu) or the menu was dismissed.
bool trackWindowMenu(Window& window);

}  // namespace platform::ui
