// The console as a display: it prints the program's modal window and the icons of the
// notification area as text and turns typed commands into user input.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <iostream>
#include <set>
#include <utility>

#include "drop.h"
#include "input.h"
#include "platform/console.h"
#include "platform/ui/controls/button.h"
#include "platform/ui/controls/combo_box.h"
#include "platform/ui/controls/edit.h"
#include "platform/ui/controls/list_box.h"
#include "platform/ui/controls/list_view.h"
#include "platform/ui/controls/tab_control.h"
#include "platform/ui/desktop.h"
#include "platform/ui/display.h"
#include "platform/ui/keyboard.h"
#include "platform/ui/menu.h"
#include "platform/ui/window_table.h"
#include "screen.h"

namespace platform::console {

namespace {

// User input as ui::inject takes it; the events stay in the queue for the modal loop.
ui::InputEvent eventFor(ui::InputEvent::Kind kind, ui::Window& w) {
    ui::InputEvent e;
    e.kind = kind;
    e.window = w.handle();
    return e;
}

void clickAt(ui::Window& w, ui::Point p) {
    ui::InputEvent e = eventFor(ui::InputEvent::Kind::ButtonDown, w);
    e.point = p;
    ui::inject(e);
    e.kind = ui::InputEvent::Kind::ButtonUp;
    ui::inject(e);
}

void click(ui::Window& w) {
    clickAt(w, w.clientRect().center());
}

void rightClickAt(ui::Window& w, ui::Point p) {
    ui::InputEvent e = eventFor(ui::InputEvent::Kind::ButtonDown, w);
    e.point = p;
    e.button = ui::MouseButton::Right;
    ui::inject(e);
    e.kind = ui::InputEvent::Kind::ButtonUp;
    ui::inject(e);
}

// Two clicks at one point: the second press is a double click (or, when the first one made a
// double click with a press just before it, a click of its own).
void doubleClickAt(ui::Window& w, ui::Point p) {
    clickAt(w, p);
    clickAt(w, p);
}

void pressKey(ui::Window& w, unsigned key, bool alt = false) {
    ui::InputEvent e = eventFor(ui::InputEvent::Kind::KeyDown, w);
    e.key = key;
    e.alt = alt;
    ui::inject(e);
    e.kind = ui::InputEvent::Kind::KeyUp;
    ui::inject(e);
}

void typeCharacter(ui::Window& w, char c) {
    ui::InputEvent e = eventFor(ui::InputEvent::Kind::Character, w);
    e.character = c;
    ui::inject(e);
}

void chooseItem(ui::Window& w, int index) {
    ui::InputEvent e = eventFor(ui::InputEvent::Kind::ChooseItem, w);
    e.key = static_cast<unsigned>(index);
    ui::inject(e);
}

void chooseMenuCommand(ui::Window& w, unsigned command) {
    ui::InputEvent e = eventFor(ui::InputEvent::Kind::MenuCommand, w);
    e.key = command;
    ui::inject(e);
}

// A window-menu choice, or the close box of the window's caption (the window menu's Close).
void systemCommand(ui::Window& w, unsigned command) {
    ui::InputEvent e = eventFor(ui::InputEvent::Kind::SystemCommand, w);
    e.key = command;
    ui::inject(e);
}

void closeBox(ui::Window& w) {
    systemCommand(w, ui::syscmd::kClose);
}

// The point of a report list's row that a click selects it at: in the leftmost column that has
// a width, whatever the widths and the order of the columns are.
ui::Point rowPoint(const ui::ListView& report, int row) {
    const ui::Rect r = report.itemRect(row);
    int left = 0;
    for (int c : report.columnOrder()) {
        const int width = report.columnWidth(c);
        if (width > 0) {
            return {left + width / 2, r.center().y};
        }
        left += width;
    }
    return r.center();
}

// The window the console shows for the modal loop of `loop`: a shown window with a caption
// (a modeless form, not a tip or a notice) that `loop` owns, directly or through other owned
// windows, shows over it: the active one, else the newest. Without one, the loop's own window.
ui::Window& frontWindow(ui::Window& loop) {
    std::vector<ui::Window*> owned;
    for (ui::Window* w : ui::topLevelWindows()) {
        if (w == &loop || !w->isVisible() || w->isMinimized() ||
            (w->style() & ui::style::kCaption) != ui::style::kCaption) {
            continue;
        }
        for (ui::Window* o = w->owner(); o != nullptr; o = o->owner()) {
            if (o == &loop) {
                owned.push_back(w);
                break;
            }
        }
    }
    if (owned.empty()) {
        return loop;
    }
    ui::Window* active = ui::activeWindow();
    if (active != nullptr && std::find(owned.begin(), owned.end(), active) != owned.end()) {
        return *active;
    }
    return *owned.back();
}

// The keys the console names, as a keyboard has them.
struct NamedKey {
    const char* name;
    unsigned key;
};
constexpr NamedKey kNamedKeys[] = {
    {"delete", ui::key::kDelete}, {"del", ui::key::kDelete},     {"return", ui::key::kReturn},
    {"enter", ui::key::kReturn},  {"escape", ui::key::kEscape},  {"esc", ui::key::kEscape},
    {"space", ui::key::kSpace},   {"tab", ui::key::kTab},        {"backspace", ui::key::kBack},
    {"up", ui::key::kUp},         {"down", ui::key::kDown},      {"left", ui::key::kLeft},
    {"right", ui::key::kRight},   {"home", ui::key::kHome},      {"end", ui::key::kEnd},
    {"menu", ui::key::kApps},     {"f1", ui::key::kF1},
};

// The window a long operation of the thread keeps up while it lets its windows work: the
// active one among the shown, enabled top-level windows with a caption, else the newest of
// them; null when there is none.
ui::Window* operationWindow() {
    std::vector<ui::Window*> open;
    for (ui::Window* w : ui::topLevelWindows()) {
        if (w->isVisible() && !w->isMinimized() && w->isEnabled() &&
            (w->style() & ui::style::kCaption) == ui::style::kCaption) {
            open.push_back(w);
        }
    }
    if (open.empty()) {
        return nullptr;
    }
    ui::Window* active = ui::activeWindow();
    if (active != nullptr && std::find(open.begin(), open.end(), active) != open.end()) {
        return active;
    }
    return open.back();
}

// What changed between two printings of a window, on one line: the lines that differ, without
// their indentation, joined by " | "; the whole new text when it has other lines.
std::string changedLines(std::string_view before, std::string_view after) {
    const auto split = [](std::string_view text) {
        std::vector<std::string_view> lines;
        for (std::size_t at = 0; at < text.size();) {
            const std::size_t end = std::min(text.find('\n', at), text.size());
            lines.push_back(text.substr(at, end - at));
            at = end + 1;
        }
        return lines;
    };
    const std::vector<std::string_view> old = split(before);
    const std::vector<std::string_view> now = split(after);
    if (old.size() != now.size()) {
        return "\n" + std::string(after);
    }
    std::string changed;
    for (std::size_t i = 0; i < now.size(); ++i) {
        if (now[i] != old[i]) {
            changed += (changed.empty() ? "" : " | ") + trimmed(now[i]);
        }
    }
    return numberedLine("", changed) + "\n";
}

// Presses and releases a mouse button on a notification-area icon, `times` over; a command
// is a gesture of its own, never the second half of the one before.
void clickIcon(const ui::tray::Entry& icon, ui::MouseButton button, int times) {
    ui::InputEvent e;
    e.kind = ui::InputEvent::Kind::TrayPointerLeave;
    ui::inject(e);
    e.window = icon.record.window;
    e.key = icon.record.id;
    e.button = button;
    for (int i = 0; i < times; ++i) {
        e.kind = ui::InputEvent::Kind::TrayButtonDown;
        ui::inject(e);
        e.kind = ui::InputEvent::Kind::TrayButtonUp;
        ui::inject(e);
    }
}

constexpr const char* kCommandHelp =
    "Commands:\n"
    "  <button>                  click a button, named by its caption or number\n"
    "  check <control>           check a check box or choose a radio button\n"
    "  uncheck <control>         clear a check box\n"
    "  type <control> <text>     replace the text of an edit box\n"
    "  select <control> <item>   choose an item of a list, by its text or number\n"
    "  tab <page>                show a page of the sheet\n"
    "  context <control> [<row>] open the context menu of a control or of a row of a list, as\n"
    "                            a right click does; the menu then asks for an item\n"
    "  open <control> [<row>]    double-click a control or a row of a list\n"
    "  key <control> <key>       press a key in a control: Delete, Return, Escape, Space, Tab,\n"
    "                            Backspace, Up, Down, Left, Right, Home, End, Menu or F1\n"
    "  menu <item>               choose an item of the menu bar, by its caption or number\n"
    "  window                    open the window menu, as Alt+Space does\n"
    "  window <item>             choose an item of the window menu, by its caption or number\n"
    "  close                     close the window, as its close box does\n"
    "  tray                      list the icons of the notification area\n"
    "  tray [<icon>] <action>    click, double-click or right-click (menu) an icon, named by\n"
    "                            its number (needed when there is more than one icon)\n"
    "  drop <path> [<path>...]   drop files or folders on the window, as from a file manager\n"
    "                            (a path with blanks in double quotes)\n"
    "  help                      show this list\n"
    "The end of the input closes a window that is shown; a program that lives in the\n"
    "notification area goes on running. While a long operation runs (a job's progress), what\n"
    "is typed goes to its window; what is typed before it ends and it has not taken is\n"
    "dropped.\n";

}  // namespace

// Shows modal windows on the console and turns the commands read for them into user input.
// It serves the thread that runs the modal windows.
class ConsoleHost::Display {
  public:
    Display(Input& input, std::ostream& out) : input_(input), out_(out) {}

    // `loop` is the window whose modal loop is idle; what shows over it is printed and driven.
    bool idle(ui::Window& loop) {
        if (!loop.exists()) {
            return false;
        }
        if (ui::Window* busy = ui::fromHandle(ui::WindowHandle{operation_.load()});
            busy == nullptr || !busy->isVisible()) {
            finishOperation();  // its window went without closing: the operation is over
        }
        ui::Window& top = frontWindow(loop);
        std::string line;
        switch (input_.poll(line, loop.handle())) {
            case Input::Poll::Line:
                prompted_ = false;
                command(top, line);
                return true;
            case Input::Poll::Ended:
                // A hidden window stays as it is: its program lives in the notification area
                // and ends when its user chooses to, not when the input does.
                if (!top.isVisible()) {
                    if (std::exchange(prompted_, false)) {
                        out_ << "\n" << std::flush;
                    }
                    return false;
                }
                if (!closed_.insert(top.handle().value).second) {
                    return false;  // the window stays open: it refused to close
                }
                if (std::exchange(prompted_, false)) {
                    out_ << "\n";
                }
                show(top);
                out_ << std::flush;
                closeBox(top);
                return true;
            case Input::Poll::Asked:
                show(top);
                prompt();
                return false;
            case Input::Poll::Pending:
                if (top.handle() != shownWindow_) {  // another window took over
                    if (std::exchange(prompted_, false)) {
                        out_ << "\n";
                    }
                    show(top);
                    prompt();
                }
                return false;
        }
        return false;
    }

    // ---- a window a long operation keeps up (a job's progress dialog) ----

    // The thread's queue ran dry inside a long operation: its window is printed when it opens
    // and, as it changes, at most once every kUpdateInterval; the lines typed meanwhile are
    // its commands. The end of the input leaves it alone: the operation goes on.
    bool pumped() {
        ui::Window* busy = operationWindow();
        if (busy == nullptr) {
            return false;
        }
        operationCaption_ = ui::plainCaption(busy->text());
        if (busy->handle().value != operation_.load()) {
            operation_ = busy->handle().value;
            input_.keepReading();
            endPrompt();
            show(*busy);
            shownAt_ = std::chrono::steady_clock::now();
            promptDue_ = true;
        } else {
            update(*busy, false);
            // Asked for at the next step, the reader has found an input that ended (a program
            // started without one) and no prompt is printed.
            if (std::exchange(promptDue_, false) && !input_.ended()) {
                prompt();
            }
        }
        std::string line;
        if (input_.poll(line, {}) != Input::Poll::Line) {
            return false;
        }
        endPrompt();
        command(*busy, line);
        out_ << std::flush;
        return true;
    }

    // The operation's window closes: its last state is printed, and what was typed while it
    // ran and it did not take is dropped, each line said so.
    void closing(ui::Window& window) {
        if (window.handle().value != operation_.load()) {
            return;
        }
        operationCaption_ = ui::plainCaption(window.text());
        update(window, true);
        finishOperation();
    }

  private:
    static constexpr auto kUpdateInterval = std::chrono::milliseconds(500);

    // Prints what changed on the operation's window since it was printed last, unless that
    // was less than kUpdateInterval ago and this is not its last state.
    void update(ui::Window& busy, bool last) {
        const auto now = std::chrono::steady_clock::now();
        if (!last && now - shownAt_ < kUpdateInterval) {
            return;
        }
        std::string text = Screen(busy).text;
        if (text == shownText_) {
            return;
        }
        endPrompt();
        out_ << (busy.handle() == shownWindow_ ? changedLines(shownText_, text) : "\n" + text)
             << std::flush;
        shownWindow_ = busy.handle();
        shownText_ = std::move(text);
        shownAt_ = now;
    }

    void finishOperation() {
        if (operation_.exchange(0) == 0) {
            return;
        }
        for (const std::string& line : input_.stopKeepingOn()) {
            if (!trimmed(line).empty()) {
                endPrompt();
                out_ << "Dropped \"" << trimmed(line) << "\": typed while \"" << operationCaption_
                     << "\" was at work.\n";
            }
        }
        out_ << std::flush;
    }

    // A prompt awaiting its line ends before anything else is printed.
    void endPrompt() {
        if (std::exchange(prompted_, false)) {
            out_ << "\n";
        }
    }

    // Prints the window when it is not the one printed last or changed since.
    void show(ui::Window& top) {
        std::string text = Screen(top).text;
        if (top.handle() == shownWindow_ && text == shownText_) {
            return;
        }
        out_ << "\n" << text;
        shownWindow_ = top.handle();
        shownText_ = std::move(text);
    }

    void prompt() {
        out_ << "Command (help lists them): " << std::flush;
        prompted_ = true;
    }

    void command(ui::Window& top, std::string_view input) {
        const std::string line = trimmed(input);
        if (line.empty()) {
            return;
        }
        const Screen screen(top);
        if (folded(line) == "help") {
            out_ << kCommandHelp;
            return;
        }
        if (!named(screen, line).empty()) {
            clickControl(top, screen, line);
            return;
        }
        auto [verb, rest] = firstWord(line);
        verb = folded(verb);
        if (verb == "check" || verb == "uncheck") {
            setCheck(top, screen, rest, verb == "check");
        } else if (verb == "type") {
            auto [name, text] = firstWord(rest);
            typeText(top, screen, name, text);
        } else if (verb == "select") {
            auto [name, item] = firstWord(rest);
            select(top, screen, name, item);
        } else if (verb == "tab") {
            showPage(screen, rest);
        } else if (verb == "context" || verb == "open") {
            auto [name, row] = firstWord(rest);
            pointAt(top, screen, name, row, verb == "context");
        } else if (verb == "key") {
            auto [name, key] = firstWord(rest);
            pressNamedKey(top, screen, name, key);
        } else if (verb == "menu") {
            chooseMenu(top, rest);
        } else if (verb == "window") {
            windowMenu(top, rest);
        } else if (verb == "close" && rest.empty()) {
            if (top.isVisible()) {
                closeBox(top);
            } else {
                out_ << "No window is shown.\n";
            }
        } else if (verb == "tray") {
            trayCommand(screen, rest);
        } else if (verb == "drop") {
            dropCommand(top, rest, out_);
        } else {
            out_ << "Unknown command \"" << line << "\"; help lists the commands.\n";
        }
    }

    // The listed controls a name means: their number, or the caption of a button.
    static std::vector<Listed> named(const Screen& screen, std::string_view name) {
        const std::string key = folded(name);
        std::vector<Listed> found;
        for (const Listed& c : screen.controls) {
            if (std::to_string(c.window->id()) == key ||
                (namedByCaption(c.kind) &&
                 folded(ui::plainCaption(c.window->text())) == key)) {
                found.push_back(c);
            }
        }
        return found;
    }

    // The one enabled control a name means, or nothing after telling the user why.
    std::optional<Listed> one(ui::Window& top, const Screen& screen, std::string_view name) {
        std::vector<Listed> found = named(screen, name);
        if (found.empty()) {
            out_ << "No control \"" << name << "\" here.\n";
            return std::nullopt;
        }
        if (found.size() > 1) {
            out_ << "\"" << name << "\" names more than one control; use its number.\n";
            return std::nullopt;
        }
        for (ui::Window* w = found.front().window; w != nullptr && w != &top; w = w->parent()) {
            if (!w->isEnabled()) {
                out_ << "\"" << name << "\" is disabled.\n";
                return std::nullopt;
            }
        }
        return found.front();
    }

    void clickControl(ui::Window& top, const Screen& screen, std::string_view name) {
        auto c = one(top, screen, name);
        if (!c) {
            return;
        }
        if (namedByCaption(c->kind)) {
            click(*c->window);
        } else if (c->kind == Shown::Edit) {
            out_ << "\"" << name << "\" is an edit box: type " << name << " <text>\n";
        } else {
            out_ << "\"" << name << "\" is a list: select " << name << " <item>\n";
        }
    }

    void setCheck(ui::Window& top, const Screen& screen, std::string_view name, bool on) {
        auto c = one(top, screen, name);
        if (!c) {
            return;
        }
        auto* button = dynamic_cast<ui::Button*>(c->window);
        if (c->kind == Shown::Radio) {
            if (!on) {
                out_ << "A radio button is cleared by choosing another one of its group.\n";
            } else if (!button->isChecked()) {
                click(*button);
            }
            return;
        }
        if (c->kind != Shown::CheckBox) {
            out_ << "\"" << name << "\" is not a check box.\n";
            return;
        }
        const int state = button->checkState();
        const int wanted = on ? 1 : 0;
        // An automatic three-state box goes unchecked, checked, indeterminate at each click.
        const int clicks = button->kind() == ui::bs::kAutoThreeState ? (wanted - state + 3) % 3
                                                                : (state != wanted ? 1 : 0);
        for (int i = 0; i < clicks; ++i) {
            click(*button);
        }
    }

    void typeText(ui::Window& top, const Screen& screen, std::string_view name, std::string_view text) {
        auto c = one(top, screen, name);
        if (!c) {
            return;
        }
        auto* edit = dynamic_cast<ui::Edit*>(c->window);
        if (edit == nullptr) {
            out_ << "\"" << name << "\" is not an edit box.\n";
            return;
        }
        if (edit->isReadOnly()) {
            out_ << "\"" << name << "\" is read-only.\n";
            return;
        }
        // Click into the box, delete what it holds around the caret, then type.
        click(*edit);
        auto [start, end] = edit->selection();
        int length = static_cast<int>(edit->text().size());
        start = std::clamp(start, 0, length);
        end = std::clamp(end, start, length);
        if (start != end) {
            pressKey(*edit, ui::key::kDelete);
            length -= end - start;
        }
        for (int i = start; i < length; ++i) {
            pressKey(*edit, ui::key::kDelete);
        }
        for (int i = 0; i < start; ++i) {
            pressKey(*edit, ui::key::kBack);
        }
        for (char ch : text) {
            typeCharacter(*edit, ch);
        }
    }

    void select(ui::Window& top, const Screen& screen, std::string_view name,
                std::string_view itemName) {
        auto c = one(top, screen, name);
        if (!c) {
            return;
        }
        std::vector<std::string> items;
        if (auto* combo = dynamic_cast<ui::ComboBox*>(c->window)) {
            items = itemTexts(*combo);
        } else if (auto* list = dynamic_cast<ui::ListBox*>(c->window)) {
            items = itemTexts(*list);
        } else if (auto* report = dynamic_cast<ui::ListView*>(c->window)) {
            for (int i = 0; i < report->itemCount(); ++i) {
                items.push_back(report->itemText(i, 0));
            }
        } else {
            out_ << "\"" << name << "\" is not a list.\n";
            return;
        }
        const int index = itemNamed(items, itemName);
        if (index < 0) {
            out_ << "No item \"" << itemName << "\" in " << name << ".\n";
            return;
        }
        if (auto* report = dynamic_cast<ui::ListView*>(c->window)) {
            // A click on the row; a second click on a selected row would open it.
            if (report->itemState(index, ui::lvis::kSelected) == 0) {
                clickAt(*report, rowPoint(*report, index));
            }
            return;
        }
        chooseItem(*c->window, index);
    }

    // context: a right click on the control, or on a row of a report list; open: a double
    // click there.
    void pointAt(ui::Window& top, const Screen& screen, std::string_view name, std::string_view row,
                 bool context) {
        auto c = one(top, screen, name);
        if (!c) {
            return;
        }
        ui::Point at = c->window->clientRect().center();
        if (!row.empty()) {
            auto* report = dynamic_cast<ui::ListView*>(c->window);
            if (report == nullptr) {
                out_ << "\"" << name << "\" has no rows.\n";
                return;
            }
            std::vector<std::string> rows;
            for (int i = 0; i < report->itemCount(); ++i) {
                rows.push_back(report->itemText(i, 0));
            }
            const int index = itemNamed(rows, row);
            if (index < 0) {
                out_ << "No item \"" << row << "\" in " << name << ".\n";
                return;
            }
            at = rowPoint(*report, index);
        }
        if (context) {
            rightClickAt(*c->window, at);
        } else {
            doubleClickAt(*c->window, at);
        }
    }

    void pressNamedKey(ui::Window& top, const Screen& screen, std::string_view name,
                       std::string_view keyName) {
        const std::string wanted = folded(keyName);
        const auto* named = std::find_if(std::begin(kNamedKeys), std::end(kNamedKeys),
                                         [&](const NamedKey& k) { return wanted == k.name; });
        if (named == std::end(kNamedKeys)) {
            out_ << "Unknown key \"" << keyName << "\"; help lists the keys.\n";
            return;
        }
        if (auto c = one(top, screen, name)) {
            pressKey(*c->window, named->key);
        }
    }

    // The enabled command item of a menu that a name means, or null after telling the user why
    // (`notFound` when the menu has no such item).
    const ui::MenuItem* enabledItem(const ui::Menu* menu, std::string_view name,
                                const std::string& notFound) {
        const ui::MenuItem* item = menu != nullptr ? menuItemNamed(*menu, name) : nullptr;
        if (item == nullptr) {
            out_ << notFound;
        } else if (item->grayed) {
            out_ << "\"" << name << "\" is disabled.\n";
            item = nullptr;
        }
        return item;
    }

    void chooseMenu(ui::Window& top, std::string_view name) {
        const std::string notFound = "No menu item \"" + std::string(name) + "\" here.\n";
        if (const ui::MenuItem* item = enabledItem(top.menuBar(), name, notFound)) {
            chooseMenuCommand(top, item->id);
        }
    }

    // window: the window menu opens as for Alt+Space and the host asks for an item;
    // window <item>: that item is chosen.
    void windowMenu(ui::Window& top, std::string_view name) {
        if (!top.isVisible()) {
            out_ << "No window is shown.\n";
            return;
        }
        if ((top.style() & ui::style::kSysMenu) == 0) {
            out_ << "This window has no window menu.\n";
            return;
        }
        if (name.empty()) {
            pressKey(top, ui::key::kSpace, true);  // Alt+Space, the keyboard's way to the menu
            return;
        }
        const std::string notFound = "No item \"" + std::string(name) + "\" in the window menu.\n";
        const ui::Menu shown = ui::windowMenuOf(top);
        if (const ui::MenuItem* item = enabledItem(&shown, name, notFound)) {
            systemCommand(top, item->id);
        }
    }

    void showPage(const Screen& screen, std::string_view pageName) {
        if (screen.pages.empty()) {
            out_ << "This window has no pages.\n";
            return;
        }
        for (ui::TabControl* tabs : screen.pages) {
            const int index = itemNamed(itemTexts(*tabs), pageName);
            if (index >= 0) {
                if (!tabs->isEnabled()) {
                    out_ << "The pages are disabled.\n";
                } else {
                    chooseItem(*tabs, index);
                }
                return;
            }
        }
        out_ << "No page \"" << pageName << "\".\n";
    }

    // tray; tray <icon> <action>; tray <action> when there is one icon.
    void trayCommand(const Screen& screen, std::string_view args) {
        if (screen.icons.empty()) {
            out_ << "The notification area holds no icons.\n";
            return;
        }
        auto [first, rest] = firstWord(args);
        if (first.empty()) {
            out_ << screen.trayText();
            return;
        }
        std::string action = rest;
        std::size_t index = 0;
        if (rest.empty()) {
            if (screen.icons.size() > 1) {
                out_ << "Name the icon by its number: tray <icon> " << first << "\n";
                return;
            }
            action = first;
        } else {
            std::vector<std::string> numbers;
            for (std::size_t i = 0; i < screen.icons.size(); ++i) {
                numbers.push_back(std::to_string(i + 1));
            }
            const int found = itemNamed(numbers, first);
            if (found < 0) {
                out_ << "No icon \"" << first << "\" in the notification area.\n";
                return;
            }
            index = static_cast<std::size_t>(found);
        }
        action = folded(action);
        const ui::tray::Entry& icon = screen.icons[index];
        if (action == "click") {
            clickIcon(icon, ui::MouseButton::Left, 1);
        } else if (action == "double") {
            clickIcon(icon, ui::MouseButton::Left, 2);
        } else if (action == "menu") {
            clickIcon(icon, ui::MouseButton::Right, 1);
        } else {
            out_ << "Unknown action \"" << action << "\": click, double or menu.\n";
        }
    }

    Input& input_;
    std::ostream& out_;
    ui::WindowHandle shownWindow_{};
    std::string shownText_;
    bool prompted_ = false;
    std::set<std::uint64_t> closed_;  // windows the end of the input closed
    // The window a long operation keeps up (0: none); its thread may differ from the one that
    // destroys other windows.
    std::atomic<std::uint64_t> operation_{0};
    std::string operationCaption_;
    bool promptDue_ = false;
    std::chrono::steady_clock::time_point shownAt_{};
};

// ---- ConsoleHost ----

ConsoleHost::ConsoleHost(std::istream& in, std::ostream& out)
    : HeadlessHost(out),
      input_(std::make_unique<Input>(in)),
      display_(std::make_unique<Display>(*input_, out)) {}

ConsoleHost::~ConsoleHost() = default;

std::optional<std::string> ConsoleHost::readLine() {
    return input_->readLine();
}

bool ConsoleHost::displayModal(ui::Window& window) {
    return display_->idle(window);
}

bool ConsoleHost::displayPumped() {
    return display_->pumped();
}

void ConsoleHost::windowClosing(ui::Window& window) {
    display_->closing(window);
}

}  // namespace platform::console
