// Hosts of message boxes, common dialogs, work item property sheets, help, shell requests and
// sounds, and the console's text display of modal windows.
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

#include "platform/ui_controls.h"
#include "platform/ui_host.h"

namespace platform::ui {

namespace {

// The replacement host; the libraries a program loads share this layer, and so this host.
std::atomic<void*>& installedHost() {
    // The pointer does not own the host it names; null means that none is installed and host()
    // falls back to the console. Being a static inside the function, it is initialized at the
    // first call, so code that runs during static initialization can use it as well.
    static std::atomic<void*> host{nullptr};
    return host;
}

Host& defaultHost() {
    // Never destroyed: its reader may still wait on the input when the process ends.
    static ConsoleHost* console = new ConsoleHost(std::cin, std::cout);
    return *console;
}

struct ButtonSet {
    std::vector<std::pair<int, const char*>> buttons;
};

// Buttons stand in the order in which they are shown, and defaultButtonOf() counts by that order.
// A style without a case here gets a single OK, so the set is never empty and callers may use its
// front or size() - 1 without a check.
ButtonSet buttonsOf(unsigned style) {
    switch (style & mb::ButtonMask) {
        case mb::OkCancel:
            return {{{id::Ok, "OK"}, {id::Cancel, "Cancel"}}};
        case mb::AbortRetryIgnore:
            return {{{id::Abort, "Abort"}, {id::Retry, "Retry"}, {id::Ignore, "Ignore"}}};
        case mb::YesNoCancel:
            return {{{id::Yes, "Yes"}, {id::No, "No"}, {id::Cancel, "Cancel"}}};
        case mb::YesNo:
            return {{{id::Yes, "Yes"}, {id::No, "No"}}};
        case mb::RetryCancel:
            return {{{id::Retry, "Retry"}, {id::Cancel, "Cancel"}}};
        default:
            return {{{id::Ok, "OK"}}};
    }
}

int defaultButtonOf(unsigned style) {
    ButtonSet set = buttonsOf(style);
    // DefaultButton3 is tested first, and with neither flag the first button is the default. The
    // clamp below covers a style that asks for a button the box lacks: OK/Cancel with
    // DefaultButton3 gives index 2, cut to 1, which is Cancel.
    std::size_t index = (style & mb::DefaultButton3) ? 2 : (style & mb::DefaultButton2) ? 1 : 0;
    index = std::min(index, set.buttons.size() - 1);
    return set.buttons[index].first;
}

// The answer a box gives when nobody answers: Cancel or No where the box has them.
int refusalOf(unsigned style) {
    // Cancel is looked for before No, so a Yes/No/Cancel box is refused with Cancel and a Yes/No
    // box with No. A box with neither gives its first button: Abort for Abort/Retry/Ignore, OK for
    // a plain box.
    ButtonSet set = buttonsOf(style);
    for (auto [id, name] : set.buttons) {
        // The local variable does not hide the scope of the same name: a name before "::" is
        // looked up among scopes and types only, so id::Cancel still means the constant.
        if (id == id::Cancel) {
            return id;
        }
    }
    for (auto [id, name] : set.buttons) {
        if (id == id::No) {
            return id;
        }
    }
    return set.buttons.front().first;
}

// Null means that the box has no icon, and callers must test for it before printing.
const char* iconName(unsigned style) {
    switch (style & mb::IconMask) {
        case mb::IconError:
            return "error";
        case mb::IconQuestion:
            return "question";
        case mb::IconWarning:
            return "warning";
        case mb::IconInformation:
            return "information";
        default:
            return nullptr;
    }
}

// The settings page's flags, as the console names them.
constexpr std::pair<std::uint32_t, const char*> kWorkItemFlags[] = {
    {0x1, "interactive"},
    {0x2, "delete when done"},
    {0x10, "start only if idle"},
    {0x20, "stop when idle ends"},
    {0x40, "not on batteries"},
    {0x80, "stop on batteries"},
    {0x100, "only if docked"},
    {0x200, "hidden"},
    {0x400, "only if connected to the Internet"},
    {0x800, "restart when idle resumes"},
    {0x1000, "wake the computer"},
    {0x2000, "only if logged on"},
};

std::string flagText(std::uint32_t flags) {
    // The longest result is "0x" with eight digits and the terminator, 11 bytes, so the buffer
    // holds any 32-bit value.
    char hex[16];
    std::snprintf(hex, sizeof hex, "0x%04X", flags);
    std::string names;
    // Bits without a name in the table show only in the hexadecimal part. For 0x41 the result is
    // "0x0041 (interactive, not on batteries)"; for 0x4, which has no entry, it is "0x0004
    // (none)".
    for (auto [bit, name] : kWorkItemFlags) {
        if ((flags & bit) != 0) {
            names += names.empty() ? "" : ", ";
            names += name;
        }
    }
    return std::string(hex) + " (" + (names.empty() ? "none" : names) + ")";
}

std::string runTimeText(std::uint32_t milliseconds) {
    // This value has to be caught before the division, which would turn it into an ordinary number
    // of hours.
    if (milliseconds == 0xFFFFFFFFu) {
        return "no limit";
    }
    // Whole minutes only; the rest is dropped, which is why the raw milliseconds are printed too.
    // 90000 ms gives 1 minute and so "0 h 1 min (90000 ms)".
    std::uint32_t minutes = milliseconds / 60000;
    return std::to_string(minutes / 60) + " h " + std::to_string(minutes % 60) + " min (" +
           std::to_string(milliseconds) + " ms)";
}

// A text whose further lines are indented to stand under its first.
std::string indented(std::string_view text) {
    std::string out;
    for (char c : text) {
        // Dropping the carriage return makes "\r\n" and "\n" come out the same.
        if (c == '\r') {
            continue;
        }
        out += c;
        if (c == '\n') {
            // Sixteen blanks, the width of the labels that workItemProperties() prints before each
            // value, such as "  Run:          ". A change of one needs a change of the other.
            out += "                ";
        }
    }
    return out;
}

}  // namespace

Host& host() {
    // Every call reads the pointer afresh, so a replacement takes effect at the next request. The
    // reference returned is good only as long as the host behind it, so it should not be kept
    // beyond the life of a ScopedHost.
    auto* installed = static_cast<Host*>(installedHost().load());
    return installed != nullptr ? *installed : defaultHost();
}

// Installs the replacement and remembers what was there in one atomic step. The replacement is not
// owned and must outlive this object.
ScopedHost::ScopedHost(Host& replacement)
    : previous_(static_cast<Host*>(installedHost().exchange(&replacement))) {}

ScopedHost::~ScopedHost() {
    // Puts back the host found at construction, whatever is installed now. Nested scopes must
    // therefore end in reverse order: if an outer one ended first, the inner one would later
    // reinstall the outer one's replacement.
    installedHost().store(previous_);
}

int messageBox(Window* owner, std::string_view text, std::string_view caption, unsigned style) {
    // It is the owner's top-level window that gets disabled, not just the owner, so the whole
    // window takes no input while the box is up. Without an existing owner nothing is disabled.
    Window* top = owner != nullptr && owner->exists() ? owner->topLevel() : nullptr;
    // The handle is kept because the window may be destroyed while the box is open; the pointer
    // must not be used after the host's answer.
    WindowHandle topHandle = top != nullptr ? top->handle() : WindowHandle{};
    bool wasEnabled = top != nullptr && top->enable(false);
    MessageBoxRequest request;
    request.owner = owner != nullptr ? owner->handle() : WindowHandle{};
    request.text = std::string(text);
    // An empty caption becomes "Error", so the hosts, and the texts a script records, see that
    // word and not an empty one.
    request.caption = caption.empty() ? std::string("Error") : std::string(caption);
    request.style = style;
    int answer = host().messageBox(request);
    // The window is enabled again only if this call was the one that disabled it. With a box
    // opened from within another over the same window, the inner one leaves it disabled for the
    // outer one.
    if (wasEnabled) {
        // Looks the window up again by its handle; null means that it is gone and there is nothing
        // to enable.
        if (Window* again = fromHandle(topHandle)) {
            again->enable(true);
        }
    }
    return answer;
}

const char* toString(HostCall::Kind kind) {
    switch (kind) {
        case HostCall::Kind::MessageBox:
            return "message box";
        case HostCall::Kind::FileDialog:
            return "file dialog";
        case HostCall::Kind::BrowseFolder:
            return "folder browser";
        case HostCall::Kind::HtmlHelp:
            return "HTML help";
        case HostCall::Kind::ShellExecute:
            return "shell request";
        case HostCall::Kind::PlaySound:
            return "sound";
        case HostCall::Kind::Beep:
            return "beep";
        case HostCall::Kind::Menu:
            return "popup menu";
        case HostCall::Kind::WorkItemProperties:
            return "work item property sheet";
    }
    // Reached by a kind that has no case above, so that messages built from the result still get a
    // valid string.
    return "?";
}

// ---- ScriptedHost ----

ScriptedHost::ScriptedHost(std::function<void(const std::string&)> onUnexpected)
    : onUnexpected_(std::move(onUnexpected)) {}

ScriptedHost::~ScriptedHost() = default;

// The expected text is a fragment that the box's text must contain; when it is empty, any text
// will do. The answer joins the end of the script, and answers are used up in the order they were
// added.
ScriptedHost& ScriptedHost::answerMessageBox(int button, std::string expectedText) {
    script_.push_back({HostCall::Kind::MessageBox, button, std::move(expectedText)});
    return *this;
}
// An empty optional scripts a dialog that the user cancels. That is an answer too, and differs
// from having no answer in the script, which take() reports as a failure.
ScriptedHost& ScriptedHost::answerFileDialog(std::optional<std::vector<std::string>> paths) {
    script_.push_back({HostCall::Kind::FileDialog, std::move(paths), {}});
    return *this;
}
ScriptedHost& ScriptedHost::answerBrowseFolder(std::optional<std::string> folder) {
    script_.push_back({HostCall::Kind::BrowseFolder, std::move(folder), {}});
    return *this;
}
ScriptedHost& ScriptedHost::answerHtmlHelp(bool opened) {
    script_.push_back({HostCall::Kind::HtmlHelp, opened, {}});
    return *this;
}
ScriptedHost& ScriptedHost::answerShellExecute(std::intptr_t result) {
    script_.push_back({HostCall::Kind::ShellExecute, result, {}});
    return *this;
}
ScriptedHost& ScriptedHost::answerMenu(unsigned commandId) {
    script_.push_back({HostCall::Kind::Menu, commandId, {}});
    return *this;
}
// There are three cases: an empty optional cancels the sheet, an empty edit accepts it with its
// values unchanged, and any other edit is run on a copy of the values before they are returned.
ScriptedHost& ScriptedHost::answerWorkItemProperties(std::optional<PropertiesEdit> edit) {
    script_.push_back({HostCall::Kind::WorkItemProperties, std::move(edit), {}});
    return *this;
}
// Standing answers are not used up. They serve a call only when the front of the script is of
// another kind or the script is empty, and the first one added for a kind wins over later ones.
// The answer must hold the type that the kind's method takes out with std::get, or that method
// throws std::bad_variant_access.
ScriptedHost& ScriptedHost::alwaysAnswer(HostCall::Kind kind, Answer answer) {
    standing_.emplace_back(kind, std::move(answer));
    return *this;
}

// Returns copies in the order of the calls, so the result stays valid while more calls are
// recorded.
std::vector<HostCall> ScriptedHost::callsOf(HostCall::Kind kind) const {
    std::vector<HostCall> out;
    for (const HostCall& c : calls_) {
        if (c.kind == kind) {
            out.push_back(c);
        }
    }
    return out;
}

// The message is stored before the callback runs, so it is kept even if the callback throws.
void ScriptedHost::fail(const std::string& message) {
    failures_.push_back(message);
    if (onUnexpected_) {
        onUnexpected_(message);
    }
}

// The common path of the scripted answers. The call is recorded first, so calls() of an unexpected
// kind are on record too; then the front of the script is tried, then the standing answers. An
// empty result means that nothing matched, and each caller then returns its own refusal.
std::optional<ScriptedHost::Answer> ScriptedHost::take(const HostCall& call) {
    calls_.push_back(call);
    // Only the front entry is compared, which makes the script check the order of calls. If a
    // message box is scripted first and a file dialog comes, the entry stays in place for the
    // message box to come.
    if (!script_.empty() && script_.front().kind == call.kind) {
        // The entry leaves the script before its text is checked, so a mismatch uses it up and the
        // next call meets the next entry.
        Entry e = std::move(script_.front());
        script_.pop_front();
        // A wrong text is reported, but the scripted answer is still given, so the program under
        // the script can go on when the callback returns.
        if (!e.expectedText.empty() && call.text.find(e.expectedText) == std::string::npos) {
            fail(std::string("unexpected ") + toString(call.kind) + " text: \"" + call.text +
                 "\" (expected it to contain \"" + e.expectedText + "\")");
        }
        return e.answer;
    }
    for (auto& [kind, answer] : standing_) {
        if (kind == call.kind) {
            return answer;
        }
    }
    std::string what = std::string("unexpected ") + toString(call.kind) + ": \"" + call.text +
                       "\" caption \"" + call.caption + "\"";
    // Naming the entry that was due shows whether the call came out of order or was not scripted
    // at all.
    if (!script_.empty()) {
        what += std::string(" while a ") + toString(script_.front().kind) + " was expected";
    }
    fail(what);
    return std::nullopt;
}

int ScriptedHost::messageBox(const MessageBoxRequest& r) {
    auto a = take({HostCall::Kind::MessageBox, r.owner, r.text, r.caption, {}, r.style});
    // Without an answer the box is refused, so that an unexpected question is not agreed to where
    // it offers Cancel or No.
    return a ? std::get<int>(*a) : refusalOf(r.style);
}

// The record holds the suggested file name as its text and the title as its caption; its last
// field is 1 for an open dialog and 0 for a save dialog.
std::optional<std::vector<std::string>> ScriptedHost::fileDialog(const FileDialogRequest& r) {
    auto a = take(
        {HostCall::Kind::FileDialog, r.owner, r.fileName, r.title, r.filter, r.open ? 1u : 0u});
    // An unscripted dialog looks the same to the caller as a cancelled one; only the failure
    // recorded by take() tells them apart.
    return a ? std::get<std::optional<std::vector<std::string>>>(*a) : std::nullopt;
}

std::optional<std::string> ScriptedHost::browseFolder(const FolderRequest& r) {
    auto a = take({HostCall::Kind::BrowseFolder, r.owner, r.title, {}, r.initialFolder, 0});
    return a ? std::get<std::optional<std::string>>(*a) : std::nullopt;
}

bool ScriptedHost::htmlHelp(const HelpRequest& r) {
    auto a = take({HostCall::Kind::HtmlHelp, r.owner, r.file, r.topic, {}, r.command});
    return a ? std::get<bool>(*a) : false;
}

std::intptr_t ScriptedHost::shellExecute(const ShellRequest& r) {
    auto a = take({HostCall::Kind::ShellExecute, r.owner, r.file, r.verb, r.parameters,
                   static_cast<unsigned>(r.show)});
    return a ? std::get<std::intptr_t>(*a) : 2;
}

bool ScriptedHost::playSound(const SoundRequest& r) {
    HostCall call{HostCall::Kind::PlaySound, {}, r.file, {}, {}, r.async ? 1u : 0u};
    // Unless strictSounds is set, a sound is recorded and succeeds without touching the script, so
    // sounds between two scripted dialogs do not upset their order.
    if (!strictSounds) {
        calls_.push_back(call);
        return true;
    }
    auto a = take(call);
    return a ? std::get<bool>(*a) : false;
}

void ScriptedHost::beep(unsigned kind) {
    HostCall call{HostCall::Kind::Beep, {}, {}, {}, {}, kind};
    if (!strictSounds) {
        calls_.push_back(call);
        return;
    }
    // The result is dropped because a beep returns nothing; the call is made for the record and
    // for the failure it raises when no answer is found.
    take(call);
}

// The menu is recorded as one string, with its items joined by '|' and separators written as '-'.
// A menu of Open, a separator and Exit is recorded as "Open|-|Exit". The submenus' own items are
// not included.
unsigned ScriptedHost::chooseMenuItem(const MenuRequest& r) {
    std::string items;
    if (r.menu != nullptr) {
        for (int i = 0; i < r.menu->count(); ++i) {
            const MenuItem* it = r.menu->itemAt(i);
            if (!items.empty()) {
                items += '|';
            }
            items += it->separator ? std::string("-") : it->text;
        }
    }
    auto a = take({HostCall::Kind::Menu, r.owner, {}, {}, items, r.flags});
    // 0 stands for a menu dismissed without a choice, as it does in ConsoleHost.
    return a ? std::get<unsigned>(*a) : 0u;
}

std::optional<WorkItemValues> ScriptedHost::workItemProperties(const WorkItemPropertiesRequest& r) {
    // The whole request is kept apart, because the record made by take() carries only the owner
    // and the name, not the values, triggers or creator.
    sheets_.push_back(r);
    auto a = take({HostCall::Kind::WorkItemProperties, r.owner, r.name, {}, {}, 0});
    if (!a) {
        return std::nullopt;
    }
    const auto& edit = std::get<std::optional<PropertiesEdit>>(*a);
    if (!edit) {
        return std::nullopt;
    }
    // The edit works on a copy, so the request, and the one stored in sheets_, keep the values the
    // sheet was opened with.
    WorkItemValues values = r.values;
    if (*edit) {
        (*edit)(values);
    }
    return values;
}

// ---- the console's input ----

// The one reader of the console's input. A worker thread reads a line whenever one is asked
// for and none is waiting, so a modal loop runs its queue while its user types; message boxes
// and common dialogs wait for their line instead.
class ConsoleHost::Input {
  public:
    // No thread is started here; the first request for a line starts it, so a host that never
    // reads takes nothing from the stream.
    explicit Input(std::istream& in) : in_(in) {}
    // Joins the worker, and so waits for a read that is already running: nothing here can
    // interrupt std::getline, and the destructor returns only once the stream gives a line or
    // ends.
    ~Input() {
        {
            // The flag is set under the mutex because the worker could otherwise test it, find it
            // false and begin to wait just after the notification, and then sleep on through the
            // join.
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
        // Serves callers that block. If poll() has already started a read, askLocked() does
        // nothing and the line of that read is taken here, so a message box opened over a modal
        // window gets the next line typed.
        std::unique_lock lock(mutex_);
        askLocked();
        arrived_.wait(lock, [this] { return line_.has_value() || ended_; });
        // Takes the line out, which makes room for the next read. At the end of the input line_ is
        // empty, so the same statement returns nothing.
        return std::exchange(line_, std::nullopt);
    }

    // What poll() found: a line, the end of the input, a read it started, or a read that was
    // already running.
    enum class Poll { Line, Ended, Asked, Pending };
    // Takes a line that was read, or has one read without waiting for it; `notify` is posted
    // msg::Null when the read ends.
    Poll poll(std::string& line, WindowHandle notify) {
        std::lock_guard lock(mutex_);
        // A line that was read is handed out before the end is reported, so the last line of the
        // input is not lost.
        if (line_) {
            line = std::move(*line_);
            line_.reset();
            return Poll::Line;
        }
        if (ended_) {
            return Poll::Ended;
        }
        // Replaced even while a read is running, so that the window polling now is the one woken,
        // not the one that polled when the read began.
        notify_ = notify;
        if (reading_) {
            return Poll::Pending;
        }
        askLocked();
        return Poll::Asked;
    }

  private:
    // The caller must hold the mutex. At most one read runs and at most one line waits: asking
    // again while either is there changes nothing, and so the stream is not read ahead of demand.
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
        // Set before the notification, since the worker waits on this flag. A worker just started
        // has to get the mutex first, and then finds the flag already set.
        reading_ = true;
        asked_.notify_all();
    }

    // The worker's loop: wait to be asked, read one line, publish it or the end, wake whoever
    // waits. It leaves at the end of the input or when the destructor sets stop_.
    void work() {
        std::unique_lock lock(mutex_);
        while (!ended_) {
            asked_.wait(lock, [this] { return reading_ || stop_; });
            if (stop_) {
                return;
            }
            // The read may block for as long as the user thinks. Without the mutex held, poll()
            // can still answer Pending at once and the destructor can set stop_.
            lock.unlock();
            std::string line;
            // A last line without a newline still counts as read; the end is seen only by the read
            // after it, which gets no characters.
            const bool read = static_cast<bool>(std::getline(in_, line));
            // Input with "\r\n" line ends would otherwise leave a carriage return at the end of
            // each line.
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
            // Taken and cleared under the mutex, so each request for a wake-up posts one message
            // at most.
            const WindowHandle notify = std::exchange(notify_, WindowHandle{});
            arrived_.notify_all();
            if (notify) {
                // The mutex is not held while posting, so the woken thread can poll at once; it is
                // taken again because the loop condition and the wait both need it.
                lock.unlock();
                post(notify, msg::Null);
                lock.lock();
            }
        }
    }

    // Once the worker runs, it alone reads from the stream. The fields from line_ to notify_ are
    // shared between the threads and are touched only under the mutex.
    std::istream& in_;
    std::mutex mutex_;
    // Wakes the worker, for a read or to stop; arrived_ wakes the callers blocked in readLine().
    std::condition_variable asked_;
    std::condition_variable arrived_;
    // The line read and not yet taken. It is never set together with ended_, since a new read
    // starts only when it is empty.
    std::optional<std::string> line_;
    bool reading_ = false;
    bool ended_ = false;
    bool stop_ = false;
    // The window to wake when the running read ends; empty when no one polled for it.
    WindowHandle notify_{};
    std::thread worker_;
};

// ---- the console's display of modal windows ----

namespace {

// A caption as its user types it: without the '&' that marks the access key ("&&" is '&').
std::string plainCaption(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '&') {
            out += text[i];
        } else if (i + 1 < text.size() && text[i + 1] == '&') {
            out += '&';
            // Steps over the second '&' of the pair, which would otherwise be taken as the mark of
            // an access key. "&Save && E&xit" becomes "Save & Exit"; a single '&' at the very end
            // is dropped.
            ++i;
        }
    }
    return out;
}

std::string trimmed(std::string_view text) {
    // The cast matters for bytes above 127: where char is signed they are negative, and
    // std::isspace is undefined for such values. The same holds for std::tolower in folded().
    const auto space = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    while (!text.empty() && space(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && space(text.back())) {
        text.remove_suffix(1);
    }
    // Returns a string of its own, not a view, so that callers may pass a temporary.
    return std::string(text);
}

// The form in which names are compared: trimmed, in lower case.
std::string folded(std::string_view text) {
    std::string out = trimmed(text);
    for (char& c : out) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return out;
}

// The first word of a command and the rest after it.
std::pair<std::string, std::string> firstWord(std::string_view text) {
    // Only the blanks around the two parts are removed. "type 1001 a  b" gives "type" and "1001 a
    // b", with both inner blanks kept; a single word gives an empty rest.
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
    // A cast of a pointer yields null for another type, where a cast of a reference would throw.
    // Classes derived from Control match as well.
    return dynamic_cast<Control*>(&w) != nullptr;
}

// Picks the display from the control's class and then its style, since one class covers several
// looks: a Button may be a group box, a check box, a radio button or a push button. A window of a
// class not listed here shows as plain text, by its caption.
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
            default:
                return Shown::PushButton;
        }
    }
    if (is<Static>(w)) {
        const std::uint32_t type = w.style() & ss::TypeMask;
        const bool picture = type == ss::Bitmap || type == ss::Icon;
        // Tested before the picture case, so a picture that reports clicks is still listed and can
        // be clicked by its number, while one that does not is left out.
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
    // Edit boxes and lists are left out because the text of an edit box is what it holds, not its
    // name; a command that happened to equal that text would otherwise be taken for the control.
    // They go by number.
    return kind == Shown::PushButton || kind == Shown::CheckBox || kind == Shown::Radio ||
           kind == Shown::Link;
}

// The pointer is not owned and is good only while the window lives, so a Screen is built anew for
// each use and not kept.
struct Listed {
    Window* window;
    Shown kind;
};

// A modal window as text, with the controls its user can act on.
struct Screen {
    std::string text;
    std::vector<Listed> controls;    // numbered, in the order shown
    std::vector<TabControl*> pages;  // page tabs of property sheets and tab strips

    explicit Screen(Window& top) {
        text = "== " + plainCaption(top.text()) + " ==\n";
        addChildren(top);
    }

  private:
    // Walks the visible children in order. add() calls this again for a child dialog, so the
    // controls of nested dialogs appear at the place of that dialog.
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
            // These were handled above or must not show: the tabs are already added, and of the
            // pages only the active one belongs on the screen. Without this test the tabs and the
            // active page would be listed twice.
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
        const std::string number = numbered != nullptr ? std::to_string(numbered->id()) : "";
        // The number is set right in six columns with two blanks after it: 1001 gives two blanks,
        // "1001" and two more. A longer number gets no padding; the test keeps the unsigned
        // subtraction from wrapping.
        text += std::string(number.size() < 6 ? 6 - number.size() : 0, ' ') + number + "  ";
        for (std::size_t i = 0; i < content.size(); ++i) {
            if (content[i] == '\r') {
                continue;
            }
            text += content[i];
            // Eight blanks bring the next line under the content, after the six columns and two
            // blanks above. Empty lines and the end of the text get none, so "a\n\nb" is indented
            // only before the b.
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
        for (int i = 0; i < list.count(); ++i) {
            item(i == list.currentSelection(), list.itemText(i));
        }
    }

    void add(Window& w) {
        const Shown kind = shownAs(w);
        bool enabled = true;
        // A control counts as enabled only if it and all windows above it are. A button on a
        // disabled page is thus marked as disabled although its own flag is set.
        for (Window* up = &w; up != nullptr; up = up->parent()) {
            enabled = enabled && up->isEnabled();
        }
        const std::string caption = plainCaption(w.text());
        // The kinds in this first switch return before the control is entered in the list, so they
        // are shown without a number and cannot be named in a command.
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
                // The wider type keeps the distance between two far limits from overflowing, and
                // an empty or reversed range counts as 1 to avoid dividing by zero. With a range
                // of 50 to 150 and position 75, the line below gives 25 * 100 / 100 = 25%.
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
                    // The current page stands in angle brackets, as in "pages: <General> |
                    // Schedule".
                    shown += (i > 0 ? " | " : " ") +
                             (i == tabs.currentSelection() ? "<" + title + ">" : title);
                }
                line(nullptr, shown, enabled);
                // Tab strips go into a list of their own, which the tab command searches by page
                // title.
                pages.push_back(&tabs);
                return;
            }
            default:
                break;
        }
        // Whatever gets here can be acted on, even when disabled: it is listed all the same, so
        // that a command naming it is told that it is disabled and not that it does not exist.
        controls.push_back({&w, kind});
        switch (kind) {
            case Shown::PushButton: {
                const bool isDefault = static_cast<Button&>(w).kind() == bs::DefPushButton;
                line(&w, "[ " + caption + " ]" + (isDefault ? " (default)" : ""), enabled);
                return;
            }
            case Shown::CheckBox: {
                const int state = static_cast<Button&>(w).checkState();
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
                // A clickable picture may have no caption, and the placeholder shows what the
                // number stands for. It is display text only; a command cannot use it as a name.
                line(&w, caption.empty() ? "(picture)" : caption, enabled);
                return;
            case Shown::Edit: {
                auto& edit = static_cast<Edit&>(w);
                // A password shows as one star for each byte, so the console never prints what the
                // box holds.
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
                    // A list without columns still shows the text of each item, since column 0 is
                    // read in any case.
                    for (int c = 0; c < std::max(1, report.columnCount()); ++c) {
                        row += (c > 0 ? " | " : "") + report.itemText(i, c);
                    }
                    if (report.extendedStyle() & lvsx::CheckBoxes) {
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
    // The text is tried before the number. With the items "10", "20" and "1", the name "1" finds
    // the third item by its text and not the first by its place. Of items with equal texts the
    // first is taken.
    const std::string key = folded(name);
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (folded(plainCaption(items[i])) == key) {
            return static_cast<int>(i);
        }
    }
    int number = 0;
    auto [end, error] = std::from_chars(key.data(), key.data() + key.size(), number);
    // The whole name must be a number within the list: "2" gives index 1, while "2nd", "0" or a
    // number too large for an int gives -1.
    if (error == std::errc() && end == key.data() + key.size() && number >= 1 &&
        number <= static_cast<int>(items.size())) {
        return number - 1;
    }
    return -1;
}

// User input, as ui::user gives it but left in the queue for the modal loop.
InputEvent eventFor(InputEvent::Kind kind, Window& w) {
    InputEvent e;
    e.kind = kind;
    // The event carries the handle and not the pointer, as the window may be gone by the time the
    // queue is worked off.
    e.window = w.handle();
    return e;
}

void clickAt(Window& w, Point p) {
    // One event is sent twice, first as the press and then as the release at the same point, which
    // together make a click.
    InputEvent e = eventFor(InputEvent::Kind::ButtonDown, w);
    e.point = p;
    inject(e);
    e.kind = InputEvent::Kind::ButtonUp;
    inject(e);
}

void click(Window& w) {
    clickAt(w, w.clientRect().center());
}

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

void chooseItem(Window& w, int index) {
    InputEvent e = eventFor(InputEvent::Kind::ChooseItem, w);
    // A choice has no key, so the item's index from 0 travels in that field.
    e.key = static_cast<unsigned>(index);
    inject(e);
}

// The close box of the window's caption.
void closeBox(Window& w) {
    // Sent as a request through the queue and not as a direct destruction, so the window can still
    // refuse to close, a case that idle() allows for.
    InputEvent e = eventFor(InputEvent::Kind::SystemCommand, w);
    e.key = syscmd::Close;
    inject(e);
}

// The words listed here are matched in command(), so a verb added or renamed there needs its line
// here.
constexpr const char* kCommandHelp =
    "Commands:\n"
    "  <button>                  click a button, named by its caption or number\n"
    "  check <control>           check a check box or choose a radio button\n"
    "  uncheck <control>         clear a check box\n"
    "  type <control> <text>     replace the text of an edit box\n"
    "  select <control> <item>   choose an item of a list, by its text or number\n"
    "  tab <page>                show a page of the sheet\n"
    "  close                     close the window, as its close box does\n"
    "  help                      show this list\n"
    "The end of the input closes the window.\n";

}  // namespace

// Shows modal windows on the console and turns the commands read for them into user input.
// It serves the thread that runs the modal windows.
class ConsoleHost::Display {
  public:
    // Keeps references only, so the input and the stream must both outlive the display;
    // ConsoleHost makes its input first for this reason.
    Display(Input& input, std::ostream& out) : input_(input), out_(out) {}

    // One turn for the modal window on top, without blocking. It returns true when a line or the
    // end of the input was acted on, and false when there is nothing to do but wait. After a
    // command the next call finds no line, starts a new read and prints the window as the command
    // left it.
    bool idle(Window& top) {
        if (!top.exists()) {
            return false;
        }
        std::string line;
        switch (input_.poll(line, top.handle())) {
            case Input::Poll::Line:
                // The user's Enter has already ended the prompt's line, so no extra newline is
                // due.
                prompted_ = false;
                command(top, line);
                return true;
            case Input::Poll::Ended:
                // Each window is asked to close once. Without the set, a window that refuses would
                // get a close request at every turn, and true would be returned each time.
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
                // While the user types, the same window is not printed again, which would break up
                // the typed line. Only when a different window is on top are a new screen and
                // prompt printed.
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
        // The window counts as changed when its text would come out differently, so comparing the
        // two texts is enough and no control has to report its changes.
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

    void command(Window& top, std::string_view input) {
        const std::string line = trimmed(input);
        if (line.empty()) {
            return;
        }
        // Built from the present state, so numbers and captions match what the window has now,
        // even if it changed after it was printed.
        const Screen screen(top);
        // Tested before the controls, so a button captioned Help has to be clicked by its number.
        if (folded(line) == "help") {
            out_ << kCommandHelp;
            return;
        }
        // The whole line is tried as a control's name before it is split, so captions with blanks
        // work, and a button captioned Close is clicked rather than read as the close command.
        if (!named(screen, line).empty()) {
            clickControl(top, screen, line);
            return;
        }
        auto [verb, rest] = firstWord(line);
        verb = folded(verb);
        if (verb == "check" || verb == "uncheck") {
            // The whole rest is the name, so a caption of several words may follow. The type and
            // select commands split off one word instead, which is enough for the numbers their
            // controls go by.
            setCheck(top, screen, rest, verb == "check");
        } else if (verb == "type") {
            auto [name, text] = firstWord(rest);
            typeText(top, screen, name, text);
        } else if (verb == "select") {
            auto [name, item] = firstWord(rest);
            select(top, screen, name, item);
        } else if (verb == "tab") {
            showPage(screen, rest);
        } else if (verb == "close" && rest.empty()) {
            closeBox(top);
        } else {
            out_ << "Unknown command \"" << line << "\"; help lists the commands.\n";
        }
    }

    // The listed controls a name means: their number, or the caption of a button.
    static std::vector<Listed> named(const Screen& screen, std::string_view name) {
        // All matches are returned, as numbers and captions may repeat within a window; one()
        // turns more than one into a message. Both sides are folded, so case and outer blanks do
        // not matter.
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
        // A disabled window between the control and the top blocks the command, as it would block
        // the mouse. The top window itself is left out of the test.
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
        // Edit boxes and lists get here by their number alone; a click would do little for them,
        // so the user is shown the command that fits.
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
        // Null for a control that is no button, which is harmless: it is used only after the kind
        // has proved to be a radio button or a check box, and shownAs() gives these kinds to
        // buttons alone.
        auto* button = dynamic_cast<Button*>(c->window);
        if (c->kind == Shown::Radio) {
            if (!on) {
                // A click can only choose a radio button, never clear it, so the request is
                // explained instead of being carried out.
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
        // From indeterminate, checking takes (1 - 2 + 3) % 3 = 2 clicks, by way of unchecked.
        // Clearing a checked three-state box takes (0 - 1 + 3) % 3 = 2 as well, by way of
        // indeterminate. A box already in the wanted state gets none.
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
        // The clamps hold 0 <= start <= end <= length, so none of the key counts below can be
        // negative.
        start = std::clamp(start, 0, length);
        end = std::clamp(end, start, length);
        // One Delete removes a whole selection. For "hello" with 1 to 3 selected, that leaves a
        // length of 3; then two Deletes remove what follows the caret and one Back what precedes
        // it.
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
        // With an empty text nothing is typed, so "type 1001" just clears the box.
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
        std::vector<std::string> items;
        if (auto* combo = dynamic_cast<ComboBox*>(c->window)) {
            items = itemTexts(*combo);
        } else if (auto* list = dynamic_cast<ListBox*>(c->window)) {
            items = itemTexts(*list);
        } else if (auto* report = dynamic_cast<ListView*>(c->window)) {
            for (int i = 0; i < report->itemCount(); ++i) {
                // Rows go by the text of their first column; the other columns are shown but
                // cannot be used as names.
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
        // Combo boxes and list boxes take the choice by index, with no need for the item to be in
        // view or the list dropped down.
        chooseItem(*c->window, index);
    }

    void showPage(const Screen& screen, std::string_view pageName) {
        if (screen.pages.empty()) {
            out_ << "This window has no pages.\n";
            return;
        }
        // A window may show several strips, as when a page has tabs of its own. They are searched
        // in the order shown, and the first with a matching page is used.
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
    // Together with shownText_, what was printed last; show() compares against both, and idle()
    // uses the handle to see that another window took over.
    WindowHandle shownWindow_{};
    std::string shownText_;
    // True while a prompt stands on the output with no answer yet. Output that does not come from
    // an answer must then begin with a newline.
    bool prompted_ = false;
    std::set<std::uint64_t> closed_;  // windows the end of the input closed
};

// ---- ConsoleHost ----

ConsoleHost::ConsoleHost(std::istream& in, std::ostream& out)
    : out_(out),
      input_(std::make_unique<Input>(in)),
      display_(std::make_unique<Display>(*input_, out)) {}

// Defined here because Input and Display are complete types only in this file, and the smart
// pointers that hold them need that to delete them.
ConsoleHost::~ConsoleHost() = default;

std::optional<std::string> ConsoleHost::readLine() {
    return input_->readLine();
}

bool ConsoleHost::displayModal(Window& window) {
    return display_->idle(window);
}
int ConsoleHost::messageBox(const MessageBoxRequest& r) {
    ButtonSet set = buttonsOf(r.style);
    out_ << "[" << r.caption << "]";
    if (const char* icon = iconName(r.style)) {
        out_ << " (" << icon << ")";
    }
    out_ << "\n" << r.text << "\n";
    int fallback = defaultButtonOf(r.style);
    // Both an empty line and the end of the input give the default button, so a program run
    // without input gets through its boxes.
    return askButton(set.buttons, fallback, fallback);
}

int ConsoleHost::askButton(const std::vector<std::pair<int, const char*>>& buttons, int onEmpty,
                           int onEnd) {
    // Asks until the answer fits a button. The loop cannot run on without a user, as the end of
    // the input leaves it.
    for (;;) {
        out_ << "Answer";
        for (auto [id, name] : buttons) {
            out_ << " [" << name << "]";
        }
        out_ << ": " << std::flush;
        auto line = readLine();
        if (!line) {
            out_ << "\n";
            return onEnd;
        }
        std::string answer;
        for (char c : *line) {
            // All blanks are dropped, not just the outer ones, and the case is folded: " Y "
            // becomes "y".
            if (!std::isspace(static_cast<unsigned char>(c))) {
                answer += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            }
        }
        if (answer.empty()) {
            return onEmpty;
        }
        for (auto [id, name] : buttons) {
            const std::string lower = folded(name);
            // The full name or its first letter will do, so "r" answers Retry. Within each set of
            // buttonsOf() the first letters differ; if two were the same, the earlier button would
            // win.
            if (answer == lower || (answer.size() == 1 && answer[0] == lower[0])) {
                return id;
            }
        }
        out_ << "Please answer with one of the buttons.\n";
    }
}

std::optional<std::vector<std::string>> ConsoleHost::fileDialog(const FileDialogRequest& r) {
    out_ << (r.open ? "[Open]" : "[Save As]") << " filter " << r.filter << "\n"
         << (r.multiSelect ? "File names, separated by '|'" : "File name")
         << " (empty to cancel): " << std::flush;
    auto line = readLine();
    if (!line || line->empty()) {
        return std::nullopt;
    }
    std::vector<std::string> paths;
    std::stringstream parts(*line);
    std::string part;
    // With a single name the delimiter is a newline, which a line just read cannot contain, so the
    // whole line is one path even if it has a '|' in it. With several, "a||b" gives two paths, as
    // empty parts are skipped.
    while (std::getline(parts, part, r.multiSelect ? '|' : '\n')) {
        if (!part.empty()) {
            paths.push_back(part);
        }
    }
    return paths;
}

std::optional<std::string> ConsoleHost::browseFolder(const FolderRequest& r) {
    out_ << "[Browse for Folder] " << r.title << "\nFolder (empty to cancel): " << std::flush;
    auto line = readLine();
    if (!line || line->empty()) {
        return std::nullopt;
    }
    return *line;
}

bool ConsoleHost::htmlHelp(const HelpRequest& r) {
    out_ << "[Help] " << r.file << (r.topic.empty() ? "" : "::") << r.topic << "\n";
    return true;
}

std::intptr_t ConsoleHost::shellExecute(const ShellRequest& r) {
    out_ << "[Shell " << (r.verb.empty() ? "open" : r.verb) << "] " << r.file
         << (r.parameters.empty() ? "" : " ") << r.parameters << "\n";
    // Nothing is started: the request is only printed, and the result is the same for every file.
    return 42;
}

bool ConsoleHost::playSound(const SoundRequest& r) {
    out_ << "[Sound] " << r.file << "\n";
    return true;
}

void ConsoleHost::beep(unsigned kind) {
    out_ << "[Beep " << kind << "]\n";
}

unsigned ConsoleHost::chooseMenuItem(const MenuRequest& r) {
    if (r.menu == nullptr) {
        return 0;
    }
    out_ << "[Menu]\n";
    for (int i = 0; i < r.menu->count(); ++i) {
        const MenuItem* it = r.menu->itemAt(i);
        // Separators have no id to type, and an item that opens a submenu is left out of the list
        // together with what is in it.
        if (it->separator) {
            out_ << "  ----\n";
        } else if (!it->submenu) {
            out_ << "  " << it->id << ": " << it->text << (it->grayed ? " (grayed)" : "")
                 << (it->checked ? " (checked)" : "") << "\n";
        }
    }
    out_ << "Item id (empty to dismiss): " << std::flush;
    auto line = readLine();
    if (!line || line->empty()) {
        return 0;
    }
    try {
        // A line that does not start with a number, or whose number is too large, makes std::stoul
        // throw; the handler treats it as a dismissed menu.
        return static_cast<unsigned>(std::stoul(*line));
    } catch (const std::exception&) {
        return 0;
    }
}

// Prints the values and asks only whether to accept them; nothing can be edited here, so OK
// returns them as they came.
std::optional<WorkItemValues> ConsoleHost::workItemProperties(const WorkItemPropertiesRequest& r) {
    const WorkItemValues& v = r.values;
    out_ << "[Properties] " << r.name << "\n"
         << "Task\n"
         << "  Run:          " << indented(v.applicationName) << "\n"
         << "  Parameters:   " << indented(v.parameters) << "\n"
         << "  Start in:     " << indented(v.workingDirectory) << "\n"
         << "  Comments:     " << indented(v.comment) << "\n"
         << "  Created by:   " << indented(r.creator) << "\n"
         << "  Enabled:      " << (v.enabled ? "yes" : "no") << "\n"
         << "Schedule\n";
    if (r.triggers.empty()) {
        out_ << "  (not scheduled)\n";
    }
    for (std::size_t i = 0; i < r.triggers.size(); ++i) {
        out_ << "  " << i + 1 << ". " << r.triggers[i] << "\n";
    }
    out_ << "Settings\n"
         << "  Flags:        " << flagText(v.flags) << "\n"
         << "  Stop after:   " << runTimeText(v.maxRunTime) << "\n"
         << "  Idle:         " << v.idleMinutes << " min, waiting up to " << v.idleDeadline
         << " min\n";
    // Unlike in messageBox(), the two fallbacks differ: an empty line accepts the sheet, but the
    // end of the input cancels it, so nothing is accepted when there is no one to answer.
    int answer = askButton({{id::Ok, "OK"}, {id::Cancel, "Cancel"}}, id::Ok, id::Cancel);
    if (answer != id::Ok) {
        return std::nullopt;
    }
    return v;
}

}  // namespace platform::ui
