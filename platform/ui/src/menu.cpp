// Menus, and popup-menu and window-menu tracking through the host.
#include "platform/ui/menu.h"

#include <algorithm>

#include "platform/ui/display.h"
#include "platform/ui/host.h"
#include "platform/ui/window.h"
#include "platform/ui/window_table.h"

namespace platform::ui {

MenuItemText menuItemText(const MenuItem& item) {
    const std::size_t tab = item.text.find('\t');
    if (tab == std::string::npos) {
        return {plainCaption(item.text), {}};
    }
    return {plainCaption(std::string_view(item.text).substr(0, tab)), item.text.substr(tab + 1)};
}

Menu::Menu(const Menu& other) : default_(other.default_) {
    for (const MenuItem& item : other.items_) {
        MenuItem copy;
        copy.id = item.id;
        copy.text = item.text;
        copy.separator = item.separator;
        copy.checked = item.checked;
        copy.grayed = item.grayed;
        if (item.submenu) {
            copy.submenu = std::make_unique<Menu>(*item.submenu);
        }
        items_.push_back(std::move(copy));
    }
}

Menu& Menu::operator=(const Menu& other) {
    if (this != &other) {
        Menu copy(other);
        *this = std::move(copy);
    }
    return *this;
}

void Menu::append(unsigned id, std::string text) {
    insert(count(), id, std::move(text));
}

void Menu::appendSeparator() {
    insertSeparator(count());
}

void Menu::appendPopup(std::string text, Menu submenu) {
    MenuItem item;
    item.text = std::move(text);
    item.submenu = std::make_unique<Menu>(std::move(submenu));
    items_.push_back(std::move(item));
}

void Menu::insert(int position, unsigned id, std::string text, bool grayed) {
    MenuItem item;
    item.id = id;
    item.text = std::move(text);
    item.grayed = grayed;
    position = std::clamp(position, 0, count());
    items_.insert(items_.begin() + position, std::move(item));
    if (default_ >= position) {
        ++default_;
    }
}

void Menu::insertSeparator(int position) {
    MenuItem item;
    item.separator = true;
    position = std::clamp(position, 0, count());
    items_.insert(items_.begin() + position, std::move(item));
    if (default_ >= position) {
        ++default_;
    }
}

int Menu::positionOf(unsigned which, By by) const {
    if (by == By::Position) {
        return static_cast<int>(which) < count() ? static_cast<int>(which) : -1;
    }
    for (int i = 0; i < count(); ++i) {
        if (!items_[i].separator && !items_[i].submenu && items_[i].id == which) {
            return i;
        }
    }
    return -1;
}

bool Menu::remove(unsigned which, By by) {
    int pos = positionOf(which, by);
    if (pos < 0) {
        if (by == By::Command) {
            for (MenuItem& item : items_) {
                if (item.submenu && item.submenu->remove(which, by)) {
                    return true;
                }
            }
        }
        return false;
    }
    items_.erase(items_.begin() + pos);
    if (default_ == pos) {
        default_ = -1;
    } else if (default_ > pos) {
        --default_;
    }
    return true;
}

MenuItem* Menu::itemAt(int position) {
    return position >= 0 && position < count() ? &items_[static_cast<std::size_t>(position)]
                                               : nullptr;
}

const MenuItem* Menu::itemAt(int position) const {
    return position >= 0 && position < count() ? &items_[static_cast<std::size_t>(position)]
                                               : nullptr;
}

MenuItem* Menu::find(unsigned commandId) {
    for (MenuItem& item : items_) {
        if (item.submenu) {
            if (MenuItem* inner = item.submenu->find(commandId)) {
                return inner;
            }
        } else if (!item.separator && item.id == commandId) {
            return &item;
        }
    }
    return nullptr;
}

const MenuItem* Menu::find(unsigned commandId) const {
    return const_cast<Menu*>(this)->find(commandId);
}

Menu* Menu::submenu(int position) {
    MenuItem* item = itemAt(position);
    return item != nullptr ? item->submenu.get() : nullptr;
}

bool Menu::setText(unsigned which, By by, std::string text) {
    MenuItem* it = item(which, by);
    if (it == nullptr) {
        return false;
    }
    it->text = std::move(text);
    return true;
}

bool Menu::check(unsigned which, By by, bool on) {
    MenuItem* it = item(which, by);
    if (it == nullptr) {
        return false;
    }
    it->checked = on;
    return true;
}

bool Menu::enable(unsigned which, By by, bool on) {
    MenuItem* it = item(which, by);
    if (it == nullptr) {
        return false;
    }
    it->grayed = !on;
    return true;
}

bool Menu::setDefault(unsigned which, By by) {
    if (by == By::Position && which == static_cast<unsigned>(-1)) {
        default_ = -1;
        return true;
    }
    int pos = positionOf(which, by);
    if (pos < 0) {
        return false;
    }
    default_ = pos;
    return true;
}

unsigned trackPopupMenu(const Menu& menu, unsigned flags, Point at, Window* owner) {
    MenuRequest request;
    request.owner = owner != nullptr ? owner->handle() : WindowHandle{};
    request.menu = &menu;
    request.at = at;
    request.flags = flags;
    // A menu may be the first thing a program shows: its display (and that display's host) is
    // chosen now, as for a first window or box.
    display();
    unsigned chosen = host().chooseMenuItem(request);
    const MenuItem* item = chosen != 0 ? menu.find(chosen) : nullptr;
    if (item == nullptr || item->grayed) {
        return 0;
    }
    if (flags & popup::kReturnCommand) {
        return chosen;
    }
    if (owner != nullptr) {
        owner->post(msg::kCommand, commandParam(chosen, 0), 0);
    }
    return 1;
}

Menu windowMenuOf(Window& window) {
    Window* top = window.topLevel();
    Menu menu = top->systemMenu();
    const std::uint32_t bits = top->style();
    const bool minimized = top->isMinimized();
    menu.enable(syscmd::kRestore, By::Command, minimized);
    menu.enable(syscmd::kSize, By::Command, (bits & style::kThickFrame) != 0 && !minimized);
    menu.enable(syscmd::kMinimize, By::Command, (bits & style::kMinimizeBox) != 0 && !minimized);
    menu.enable(syscmd::kMaximize, By::Command, (bits & style::kMaximizeBox) != 0);
    return menu;
}

bool trackWindowMenu(Window& window) {
    Window* top = window.topLevel();
    if (top == nullptr || !top->exists() || (top->style() & style::kSysMenu) == 0) {
        return false;
    }
    // The owner's loop runs while the user chooses and may change or destroy the window: the
    // menu shown is a copy, and the choice goes to the window by its handle.
    const Menu shown = windowMenuOf(*top);
    const WindowHandle target = top->handle();
    const Point corner = top->clientToScreen({0, 0});
    MenuRequest request;
    request.owner = target;
    request.menu = &shown;
    // (0, 0) asks a host for the pointer's place.
    request.at = {std::max(1, corner.x), std::max(1, corner.y)};
    const unsigned chosen = host().chooseMenuItem(request);
    const MenuItem* item = chosen != 0 ? shown.find(chosen) : nullptr;
    if (item == nullptr || item->grayed) {
        return false;
    }
    return post(target, msg::kSysCommand, chosen, 0);
}

}  // namespace platform::ui
