// The console as a display: its one reader of standard input, and the text display of modal
// windows that prints them and turns typed commands into user input.
#include <algorithm>
#include <atomic>
#include <cctype>
#include <charconv>
#include <condition_variable>
#include <cstdio>
#include <iostream>
#include <mutex>
#include <set>
#include <sstream>
#include <system_error>
#include <thread>
#include <utility>

#include "internal.h"
#include "platform/ui_controls.h"
#include "platform/ui_display.h"
#include "platform/ui_host.h"

namespace platform::ui {
// ---- the console's input ----

// The one reader of the console's input. A worker thread reads a line whenever one is asked
// for and none is waiting, so a modal loop runs its queue while its user types; message boxes
// and common dialogs wait for their line instead.
class ConsoleHost::Input {
  public:
    explicit Input(std::istream& in) : in_(in) {}
    // stop_ is looked at between reads, so a getline in progress has to return before the join
    // ends. The join stands in the destructor body because the worker uses the members until it
    // leaves.
    ~Input() {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        asked_.notify_all();
        if (worker_.joinable()) {
            worker_.join();
        }
    }
    Input(const Input&) = delete;
    Input& operator=(const Input&) = delete;

    // The next line, once it is read; nothing at the end of the input.
    std::optional<std::string> readLine() {
        std::unique_lock lock(mutex_);
        // Does nothing when poll() already has a read running or a line waiting; this call then
        // takes that line. The exchange empties line_, so a line is handed out once.
        askLocked();
        arrived_.wait(lock, [this] { return line_.has_value() || ended_; });
        return std::exchange(line_, std::nullopt);
    }

    // What poll() found: a line, the end of the input, a read it started, or a read that was
    // already running.
    enum class Poll { Line, Ended, Asked, Pending };
    // Takes a line that was read, or has one read without waiting for it; `notify` is posted
    // msg::Null when the read ends.
    Poll poll(std::string& line, WindowHandle notify) {
        std::lock_guard lock(mutex_);
        if (line_) {
            line = std::move(*line_);
            line_.reset();
            return Poll::Line;
        }
        if (ended_) {
            return Poll::Ended;
        }
        // The latest caller is the one to wake: when another modal window polls during a read, its
        // handle replaces the earlier one and the worker posts to it alone.
        notify_ = notify;
        if (reading_) {
            return Poll::Pending;
        }
        askLocked();
        return Poll::Asked;
    }

  private:
    // Called with mutex_ held. At most one read is outstanding, and none starts while a line waits
    // to be taken. The thread starts with the first request, so a program that asks for nothing
    // leaves its input unread.
    void askLocked() {
        if (line_ || ended_ || reading_) {
            return;
        }
        if (!worker_.joinable()) {
            try {
                worker_ = std::thread([this] { work(); });
            } catch (const std::system_error&) {
                ended_ = true;  // no reader: the input counts as ended, so nothing waits on it
                arrived_.notify_all();
                return;
            }
        }
        // Set before the wake-up because the worker's wait tests it: a worker that has just
        // started and missed the notification still finds the request.
        reading_ = true;
        asked_.notify_all();
    }

    // Sleeps until a read is wanted, reads one line, stores it and wakes whoever waits. The loop
    // ends at the first failed read; ended_ then keeps askLocked from asking a worker that is
    // gone.
    void work() {
        std::unique_lock lock(mutex_);
        while (!ended_) {
            asked_.wait(lock, [this] { return reading_ || stop_; });
            if (stop_) {
                return;
            }
            // getline blocks for as long as the user takes, so it runs without the lock. Meanwhile
            // poll() can answer Pending and the modal loop goes on with its timers and messages.
            lock.unlock();
            std::string line;
            const bool read = static_cast<bool>(std::getline(in_, line));
            // Input with CR LF line ends leaves the CR on the line: "yes\r" becomes "yes", which
            // compares equal to a button name.
            if (read && !line.empty() && line.back() == '\r') {
                line.pop_back();
            }
            lock.lock();
            reading_ = false;
            if (read) {
                line_ = std::move(line);
            } else {
                ended_ = true;
            }
            // Taken once, so a later read that readLine() asks for does not post to a window that
            // polled long ago.
            const WindowHandle notify = std::exchange(notify_, WindowHandle{});
            arrived_.notify_all();
            if (notify) {
                // Posted without the lock, so whatever locking post() does cannot nest inside
                // mutex_.
                lock.unlock();
                post(notify, msg::Null);
                lock.lock();
            }
        }
    }

    std::istream& in_;
    // Guards the state below, but not in_, which the worker alone reads.
    std::mutex mutex_;
    std::condition_variable asked_;
    std::condition_variable arrived_;
    // A line read and not yet taken; no new read starts while it holds one.
    std::optional<std::string> line_;
    // True from the request until the line or the end is stored; it is also the worker's signal to
    // start.
    bool reading_ = false;
    // Not cleared again: after the end of the input readLine() and poll() answer at once.
    bool ended_ = false;
    bool stop_ = false;
    WindowHandle notify_{};
    std::thread worker_;
};

// ---- the console's display of modal windows ----

namespace {


// The first word of a command and the rest after it.
std::pair<std::string, std::string> firstWord(std::string_view text) {
    // "type 12 new text" gives "type" and "12 new text"; a line of one word gives an empty rest.
    // Commands with two arguments call this again on the rest.
    const std::string line = trimmed(text);
    const std::size_t end = line.find_first_of(" \t");
    if (end == std::string::npos) {
        return {line, {}};
    }
    return {line.substr(0, end), trimmed(line.substr(end))};
}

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
    Page,  // a child dialog: its controls show in its place
};

template <class Control>
bool is(Window& w) {
    // A dynamic_cast, so a class derived from Control counts as that control too.
    return dynamic_cast<Control*>(&w) != nullptr;
}

// Picks the kind that decides whether a control is numbered, how it prints and which commands act
// on it. A window of none of the classes tested shows as its text.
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
            // Takes in default buttons and the other kinds not named above; add() marks the
            // default one.
            default:
                return Shown::PushButton;
        }
    }
    if (is<Static>(w)) {
        const std::uint32_t type = w.style() & ss::TypeMask;
        const bool picture = type == ss::Bitmap || type == ss::Icon;
        // Tested before the picture types: a static that reports clicks is a link even when it
        // holds a picture, while a plain picture has nothing to print.
        if (w.style() & ss::Notify) {
            return Shown::Link;
        }
        return picture ? Shown::Nothing : Shown::Text;
    }
    if (is<Dialog>(w) && (w.style() & style::Child)) {
        return Shown::Page;
    }
    return is<Edit>(w)          ? Shown::Edit
           : is<ComboBox>(w)    ? Shown::Combo
           : is<ListBox>(w)     ? Shown::List
           : is<ListView>(w)    ? Shown::Report
           : is<ProgressBar>(w) ? Shown::Progress
           : is<TabControl>(w)  ? Shown::Tabs
                                : Shown::Text;
}

// Whether the user can click the control by its caption.
bool namedByCaption(Shown kind) {
    // clickControl() relies on this as well: these kinds are clicked, the other numbered ones get
    // a hint instead.
    return kind == Shown::PushButton || kind == Shown::CheckBox || kind == Shown::Radio ||
           kind == Shown::Link;
}

struct Listed {
    Window* window;
    Shown kind;
};

// A modal window as text, with the controls its user can act on.
struct Screen {
    std::string text;
    std::vector<Listed> controls;    // numbered, in the order shown
    std::vector<TabControl*> pages;  // page tabs of property sheets and tab strips

    // Fills the text and both lists in one walk over the shown windows. The lists point to live
    // windows without owning them, so a Screen serves one print or one command and is then
    // dropped.
    explicit Screen(Window& top) {
        text = "== " + plainCaption(top.text()) + " ==\n";
        if (const Menu* bar = top.menuBar()) {
            addMenuBar(*bar);
        }
        addChildren(top);
    }

  private:
    // One line per menu of the bar: its name, then its items.
    void addMenuBar(const Menu& bar) {
        for (int i = 0; i < bar.count(); ++i) {
            const MenuItem* menu = bar.itemAt(i);
            if (menu->separator) {
                continue;
            }
            std::string shown = "menu " + plainCaption(menu->text) + ":";
            // A blank before the first item and a bar before the later ones, as in "menu File:
            // Open | Save (disabled)". A separator leaves the gap as it is, so no empty entry
            // appears.
            const char* gap = " ";
            for (int j = 0; menu->submenu && j < menu->submenu->count(); ++j) {
                const MenuItem* item = menu->submenu->itemAt(j);
                if (!item->separator) {
                    shown += gap + plainCaption(item->text) + (item->grayed ? " (disabled)" : "");
                    gap = " | ";
                }
            }
            // Menus carry no number and stay out of controls; the menu command looks its item up
            // in the bar itself.
            line(nullptr, shown, !menu->grayed);
        }
    }

    void addChildren(Window& parent) {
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
            // The strip and the active page of a sheet were added above. Skipping them here
            // prevents a second printing, and skipping every PropertyPage keeps the inactive ones
            // out.
            const bool placed = sheet != nullptr && (child == sheet->tabs() ||
                                                     dynamic_cast<PropertyPage*>(child) != nullptr);
            if (child->isShown() && !placed) {
                add(*child);
            }
        }
    }

    // One control: its number (when the user can act on it), then its content; further lines
    // of the content stand under the first.
    void line(const Window* numbered, std::string_view content, bool enabled = true) {
        // The number is right-aligned in six columns with two blanks after it: id 12 prints as
        // four blanks, "12" and two blanks. Content thus starts after eight characters, the indent
        // of its further lines. The size test keeps the unsigned subtraction from wrapping for a
        // longer number, which is printed whole.
        const std::string number = numbered != nullptr ? std::to_string(numbered->id()) : "";
        text += std::string(number.size() < 6 ? 6 - number.size() : 0, ' ') + number + "  ";
        for (std::size_t i = 0; i < content.size(); ++i) {
            if (content[i] == '\r') {
                continue;
            }
            text += content[i];
            // The indent is added only when the next line has content, so blank lines and a final
            // newline get no trailing blanks. CR is dropped: "a\r\nb" becomes "a", a newline,
            // eight blanks and "b".
            if (content[i] == '\n' && i + 1 < content.size() && content[i + 1] != '\n' &&
                content[i + 1] != '\r') {
                text += "        ";
            }
        }
        text += enabled ? "\n" : " (disabled)\n";
    }

    void item(bool selected, std::string_view content) {
        text +=
            std::string(selected ? "          * " : "            ") + std::string(content) + "\n";
    }

    // A combo box or list box: its items, the selected one marked.
    template <class List>
    void addList(List& list, const std::string& title, bool enabled) {
        line(&list, list.count() == 0 ? title + " (no items)" : title, enabled);
        // When no index equals currentSelection(), no item is marked.
        for (int i = 0; i < list.count(); ++i) {
            item(i == list.currentSelection(), list.itemText(i));
        }
    }

    void add(Window& w) {
        const Shown kind = shownAs(w);
        bool enabled = true;
        // A control counts as enabled only when every window on its parent() chain is enabled too,
        // so the controls of a disabled page show as disabled.
        for (Window* up = &w; up != nullptr; up = up->parent()) {
            enabled = enabled && up->isEnabled();
        }
        const std::string caption = plainCaption(w.text());
        // This first switch deals with the kinds that get no number, and each of its cases
        // returns. What falls out of it is a control the user can name.
        switch (kind) {
            case Shown::Nothing:
                return;
            case Shown::Page:
                // A page prints no line of its own; its children are added at this place, and
                // through the same code, so pages may nest.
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
                // An empty or reversed range gets a span of 1, which avoids a division by zero.
                // The product is formed in 64 bits: a range of 0 to 200 at position 50 gives 5000
                // / 200, so 25%.
                const long long span = high > low ? static_cast<long long>(high) - low : 1;
                line(nullptr,
                     "progress: " + std::to_string((bar.position() - low) * 100LL / span) + "%");
                return;
            }
            case Shown::Tabs: {
                auto& tabs = static_cast<TabControl&>(w);
                // With the second of two pages current this gives "pages: General | <Advanced>".
                std::string shown = "pages:";
                for (int i = 0; i < tabs.count(); ++i) {
                    const std::string title = plainCaption(tabs.itemText(i));
                    shown += (i > 0 ? " | " : " ") +
                             (i == tabs.currentSelection() ? "<" + title + ">" : title);
                }
                line(nullptr, shown, enabled);
                // Strips take no number; showPage() searches this list for the page named.
                pages.push_back(&tabs);
                return;
            }
            default:
                break;
        }
        // Disabled controls are listed as well, so that one() can report them as disabled instead
        // of unknown.
        controls.push_back({&w, kind});
        switch (kind) {
            case Shown::PushButton: {
                const bool isDefault = static_cast<Button&>(w).kind() == bs::DefPushButton;
                line(&w, "[ " + caption + " ]" + (isDefault ? " (default)" : ""), enabled);
                return;
            }
            case Shown::CheckBox: {
                const int state = static_cast<Button&>(w).checkState();
                // State 1 is checked and 2 indeterminate, shown as "[-] "; anything else prints as
                // unchecked. setCheck() counts its clicks from the same numbers.
                line(&w,
                     std::string(state == 1   ? "[x] "
                                 : state == 2 ? "[-] "
                                              : "[ ] ") +
                         caption,
                     enabled);
                return;
            }
            case Shown::Radio:
                line(&w, (static_cast<Button&>(w).isChecked() ? "(o) " : "( ) ") + caption,
                     enabled);
                return;
            case Shown::Link:
                line(&w, caption.empty() ? "(picture)" : caption, enabled);
                return;
            case Shown::Edit: {
                auto& edit = static_cast<Edit&>(w);
                // A password box prints one asterisk for each char of its text, so the length
                // shows but not the content.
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
                if (!columns.empty()) {
                    item(false, "(" + columns + ")");
                }
                for (int i = 0; i < report.itemCount(); ++i) {
                    std::string row;
                    // A list without columns still prints the text of column 0 for its rows.
                    for (int c = 0; c < std::max(1, report.columnCount()); ++c) {
                        row += (c > 0 ? " | " : "") + report.itemText(i, c);
                    }
                    if (report.extendedStyle() & lvsx::CheckBoxes) {
                        row = (report.isChecked(i) ? "[x] " : "[ ] ") + row;
                    }
                    // The mark comes from the state of each row, so several rows can be marked in
                    // a list that allows it.
                    item(report.itemState(i, lvis::Selected) != 0, row);
                }
                return;
            }
            default:
                return;
        }
    }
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
int itemNamed(const std::vector<std::string>& items, std::string_view name) {
    // Texts are tried before numbers, so an item whose text is "2" wins over the second item.
    // Among equal texts the first is taken.
    const std::string key = folded(name);
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (folded(plainCaption(items[i])) == key) {
            return static_cast<int>(i);
        }
    }
    int number = 0;
    // The number has to fill the whole key and lie within the list: with three items "3" gives
    // index 2, while "0", "4", "2x" and a number too large for int give -1.
    auto [end, error] = std::from_chars(key.data(), key.data() + key.size(), number);
    if (error == std::errc() && end == key.data() + key.size() && number >= 1 &&
        number <= static_cast<int>(items.size())) {
        return number - 1;
    }
    return -1;
}

// User input as ui::inject takes it; the events stay in the queue for the modal loop.
InputEvent eventFor(InputEvent::Kind kind, Window& w) {
    InputEvent e;
    e.kind = kind;
    e.window = w.handle();
    return e;
}

// A press and a release at the same point, queued in that order; the control sees them when the
// modal loop runs its queue, not during this call.
void clickAt(Window& w, Point p) {
    InputEvent e = eventFor(InputEvent::Kind::ButtonDown, w);
    e.point = p;
    inject(e);
    e.kind = InputEvent::Kind::ButtonUp;
    inject(e);
}

void click(Window& w) {
    clickAt(w, w.clientRect().center());
}

// The release has to follow the press: a key pressed through inject() counts as held down until
// its release enters.
void pressKey(Window& w, unsigned key) {
    InputEvent e = eventFor(InputEvent::Kind::KeyDown, w);
    e.key = key;
    inject(e);
    e.kind = InputEvent::Kind::KeyUp;
    inject(e);
}

void typeCharacter(Window& w, char c) {
    InputEvent e = eventFor(InputEvent::Kind::Character, w);
    e.character = c;
    inject(e);
}

// The index travels in the key field, which is unsigned; select() and showPage() turn away a
// negative index before they call this.
void chooseItem(Window& w, int index) {
    InputEvent e = eventFor(InputEvent::Kind::ChooseItem, w);
    e.key = static_cast<unsigned>(index);
    inject(e);
}

// The item of the window's menu bar named by its caption or command number; null when none.
const MenuItem* menuItemNamed(const Menu& bar, std::string_view name) {
    // Looks through the items of each menu on the bar, but not into submenus below those. The
    // first match is taken. A grayed item is returned too, so that chooseMenu() can say it is
    // disabled.
    const std::string key = folded(name);
    for (int i = 0; i < bar.count(); ++i) {
        const Menu* menu = bar.itemAt(i)->submenu.get();
        for (int j = 0; menu != nullptr && j < menu->count(); ++j) {
            const MenuItem* item = menu->itemAt(j);
            if (!item->separator && (folded(plainCaption(item->text)) == key ||
                                     std::to_string(item->id) == key)) {
                return item;
            }
        }
    }
    return nullptr;
}

void chooseMenuCommand(Window& w, unsigned command) {
    InputEvent e = eventFor(InputEvent::Kind::MenuCommand, w);
    e.key = command;
    inject(e);
}

// The close box of the window's caption.
void closeBox(Window& w) {
    // Enters as a system command to the window, whose own handlers run and may keep it open.
    InputEvent e = eventFor(InputEvent::Kind::SystemCommand, w);
    e.key = syscmd::Close;
    inject(e);
}

// Printed by command(); a verb added or changed there needs its line here.
constexpr const char* kCommandHelp =
    "Commands:\n"
    "  <button>                  click a button, named by its caption or number\n"
    "  check <control>           check a check box or choose a radio button\n"
    "  uncheck <control>         clear a check box\n"
    "  type <control> <text>     replace the text of an edit box\n"
    "  select <control> <item>   choose an item of a list, by its text or number\n"
    "  tab <page>                show a page of the sheet\n"
    "  menu <item>               choose an item of the menu bar, by its caption or number\n"
    "  close                     close the window, as its close box does\n"
    "  help                      show this list\n"
    "The end of the input closes the window.\n";

}  // namespace

// Shows modal windows on the console and turns the commands read for them into user input.
// It serves the thread that runs the modal windows.
class ConsoleHost::Display {
  public:
    Display(Input& input, std::ostream& out) : input_(input), out_(out) {}

    // A typed command takes two calls. The first gets Asked, prints the window and the prompt, and
    // lets the loop wait; the worker's msg::Null wakes the loop, and the next call gets Line and
    // runs it.
    bool idle(Window& top) {
        if (!top.exists()) {
            return false;
        }
        std::string line;
        switch (input_.poll(line, top.handle())) {
            case Input::Poll::Line:
                // The user's Enter ended the prompt's line, so no newline is owed.
                prompted_ = false;
                command(top, line);
                // Also true when the command only printed a message: the loop comes back here, and
                // the next poll asks for a line and prompts again.
                return true;
            case Input::Poll::Ended:
                // insert() fails for a handle that is already in the set. Each window thus gets
                // one close at the end of the input, and the loop does not spin on one that stays
                // open.
                if (!closed_.insert(top.handle().value).second) {
                    return false;  // the window stays open: it refused to close
                }
                // An unanswered prompt leaves the cursor on its line; the newline keeps the next
                // text from running on behind it.
                if (std::exchange(prompted_, false)) {
                    out_ << "\n";
                }
                show(top);
                out_ << std::flush;
                closeBox(top);
                return true;
            case Input::Poll::Asked:
                // show() prints only on a change, but the prompt comes with every read that starts
                // here.
                show(top);
                prompt();
                return false;
            case Input::Poll::Pending:
                // A window that opened while a read was running is printed and prompted for
                // without a second read. The line, once it arrives, goes to the window that polls
                // next.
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

  private:
    // Prints the window when it is not the one printed last or changed since.
    void show(Window& top) {
        // The text is built anew at each call and compared whole, so any visible change counts, be
        // it a caption, a selection or a disabled control. Comparing the handle too makes a second
        // window with the same text print again.
        std::string text = Screen(top).text;
        if (top.handle() == shownWindow_ && text == shownText_) {
            return;
        }
        out_ << "\n" << text;
        shownWindow_ = top.handle();
        shownText_ = std::move(text);
    }

    void prompt() {
        // Flushed because no newline follows the prompt, which could otherwise stay in the buffer
        // while the user is expected to type.
        out_ << "Command (help lists them): " << std::flush;
        prompted_ = true;
    }

    void command(Window& top, std::string_view input) {
        const std::string line = trimmed(input);
        if (line.empty()) {
            return;
        }
        // Built from the windows as they are now, which timers or messages may have changed since
        // the last print; names are looked up in this state.
        const Screen screen(top);
        // Tested before the controls, so "help" lists the commands in every window; a button with
        // the caption Help is reached by its number.
        if (folded(line) == "help") {
            out_ << kCommandHelp;
            return;
        }
        // The whole line is tried as a control before any verb. Captions with blanks such as "Save
        // as" therefore need no quotes, and "close" clicks a button of that caption when there is
        // one.
        if (!named(screen, line).empty()) {
            clickControl(top, screen, line);
            return;
        }
        auto [verb, rest] = firstWord(line);
        verb = folded(verb);
        if (verb == "check" || verb == "uncheck") {
            setCheck(top, screen, rest, verb == "check");
        } else if (verb == "type") {
            // The second split of "type 12 new text": the rest "12 new text" gives the name "12"
            // and the text "new text". The name is a single word here, as it is for select.
            auto [name, text] = firstWord(rest);
            typeText(top, screen, name, text);
        } else if (verb == "select") {
            auto [name, item] = firstWord(rest);
            select(top, screen, name, item);
        } else if (verb == "tab") {
            showPage(screen, rest);
        } else if (verb == "menu") {
            chooseMenu(top, rest);
        } else if (verb == "close" && rest.empty()) {
            closeBox(top);
        } else {
            out_ << "Unknown command \"" << line << "\"; help lists the commands.\n";
        }
    }

    // The listed controls a name means: their number, or the caption of a button.
    static std::vector<Listed> named(const Screen& screen, std::string_view name) {
        // Ids are compared as text, and captions only for the kinds clicked by caption; edit boxes
        // and lists answer to their number alone. Ids and captions may repeat, hence a list.
        const std::string key = folded(name);
        std::vector<Listed> found;
        for (const Listed& c : screen.controls) {
            if (std::to_string(c.window->id()) == key ||
                (namedByCaption(c.kind) && folded(plainCaption(c.window->text())) == key)) {
                found.push_back(c);
            }
        }
        return found;
    }

    // The one enabled control a name means, or nothing after telling the user why.
    std::optional<Listed> one(Window& top, const Screen& screen, std::string_view name) {
        std::vector<Listed> found = named(screen, name);
        if (found.empty()) {
            out_ << "No control \"" << name << "\" here.\n";
            return std::nullopt;
        }
        if (found.size() > 1) {
            out_ << "\"" << name << "\" names more than one control; use its number.\n";
            return std::nullopt;
        }
        // Checks the control and the windows between it and the top one, so a control on a
        // disabled page is refused even when it is enabled itself.
        for (Window* w = found.front().window; w != nullptr && w != &top; w = w->parent()) {
            if (!w->isEnabled()) {
                out_ << "\"" << name << "\" is disabled.\n";
                return std::nullopt;
            }
        }
        return found.front();
    }

    void clickControl(Window& top, const Screen& screen, std::string_view name) {
        auto c = one(top, screen, name);
        if (!c) {
            return;
        }
        // An edit box or list matches by its number alone; instead of a click the user gets the
        // command that works on it.
        if (namedByCaption(c->kind)) {
            click(*c->window);
        } else if (c->kind == Shown::Edit) {
            out_ << "\"" << name << "\" is an edit box: type " << name << " <text>\n";
        } else {
            out_ << "\"" << name << "\" is a list: select " << name << " <item>\n";
        }
    }

    void setCheck(Window& top, const Screen& screen, std::string_view name, bool on) {
        auto c = one(top, screen, name);
        if (!c) {
            return;
        }
        // Used only after the kind is known to be Radio or CheckBox, which shownAs() gives to
        // Buttons alone, so it is not null there.
        auto* button = dynamic_cast<Button*>(c->window);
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
        const int clicks = button->kind() == bs::AutoThreeState ? (wanted - state + 3) % 3
                                                                : (state != wanted ? 1 : 0);
        for (int i = 0; i < clicks; ++i) {
            click(*button);
        }
    }

    void typeText(Window& top, const Screen& screen, std::string_view name, std::string_view text) {
        auto c = one(top, screen, name);
        if (!c) {
            return;
        }
        auto* edit = dynamic_cast<Edit*>(c->window);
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
        // start is brought into the text first, because clamping end needs a lower bound that is
        // not above length. The key counts below then cannot be negative.
        start = std::clamp(start, 0, length);
        end = std::clamp(end, start, length);
        // With "hello" and "el" selected, start is 1 and end 3: one Delete takes the selection and
        // length drops to 3, two more take "lo", and one Back takes the "h" before the caret.
        if (start != end) {
            pressKey(*edit, key::Delete);
            length -= end - start;
        }
        for (int i = start; i < length; ++i) {
            pressKey(*edit, key::Delete);
        }
        for (int i = 0; i < start; ++i) {
            pressKey(*edit, key::Back);
        }
        // An empty text types nothing, so "type 12" alone clears the box.
        for (char ch : text) {
            typeCharacter(*edit, ch);
        }
    }

    void select(Window& top, const Screen& screen, std::string_view name,
                std::string_view itemName) {
        auto c = one(top, screen, name);
        if (!c) {
            return;
        }
        // The texts are gathered in index order, so the index itemNamed() returns is the control's
        // own. Rows of a list view go by their first column.
        std::vector<std::string> items;
        if (auto* combo = dynamic_cast<ComboBox*>(c->window)) {
            items = itemTexts(*combo);
        } else if (auto* list = dynamic_cast<ListBox*>(c->window)) {
            items = itemTexts(*list);
        } else if (auto* report = dynamic_cast<ListView*>(c->window)) {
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
        if (auto* report = dynamic_cast<ListView*>(c->window)) {
            // A click on the row; a second click on a selected row would open it.
            if (report->itemState(index, lvis::Selected) == 0) {
                clickAt(*report, report->itemRect(index).center());
            }
            return;
        }
        // Combo boxes and list boxes take the index itself, unlike the list view above, which is
        // clicked where the row stands.
        chooseItem(*c->window, index);
    }

    void chooseMenu(Window& top, std::string_view name) {
        // A window without a menu bar gives the same answer as a name that is not in it.
        const MenuItem* item = top.menuBar() != nullptr ? menuItemNamed(*top.menuBar(), name)
                                                        : nullptr;
        if (item == nullptr) {
            out_ << "No menu item \"" << name << "\" here.\n";
        } else if (item->grayed) {
            out_ << "\"" << name << "\" is disabled.\n";
        } else {
            // The command goes to the top window, which holds the menu bar.
            chooseMenuCommand(top, item->id);
        }
    }

    void showPage(const Screen& screen, std::string_view pageName) {
        if (screen.pages.empty()) {
            out_ << "This window has no pages.\n";
            return;
        }
        // The first strip with a page of that name or number decides: the search ends there even
        // when the strip is disabled, and later strips are not tried.
        for (TabControl* tabs : screen.pages) {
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

    Input& input_;
    std::ostream& out_;
    // Together with shownText_ this is what was printed last; show() sets both, and idle()
    // compares the handle to notice that another window took over.
    WindowHandle shownWindow_{};
    std::string shownText_;
    // True while a prompt stands on the last output line with no newline after it.
    bool prompted_ = false;
    std::set<std::uint64_t> closed_;  // windows the end of the input closed
};

// ---- ConsoleHost ----

ConsoleHost::ConsoleHost(std::istream& in, std::ostream& out)
    : out_(out),
      input_(std::make_unique<Input>(in)),
      display_(std::make_unique<Display>(*input_, out)) {}

// Defined here, where Input and Display are complete types, as the unique_ptrs need in order to
// delete them. Members are destroyed in reverse order: display_, which refers to the Input, goes
// before input_, whose destructor joins the worker.
ConsoleHost::~ConsoleHost() = default;

// Shares its reader with displayModal(): a box that opens while a window's read is running waits
// for that same line and takes it as its answer.
std::optional<std::string> ConsoleHost::readLine() {
    return input_->readLine();
}

bool ConsoleHost::displayModal(Window& window) {
    return display_->idle(window);
}

}  // namespace platform::ui
