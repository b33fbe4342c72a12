// Hosts of message boxes, common dialogs, help, shell requests and sounds.
#include <algorithm>
#include <cctype>
#include <iostream>
#include <sstream>

#include "platform/ui_host.h"

namespace platform::ui {

namespace {

Host* g_host = nullptr;

Host& defaultHost() {
    static ConsoleHost console(std::cin, std::cout);
    return console;
}

struct ButtonSet {
    std::vector<std::pair<int, const char*>> buttons;
};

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
    std::size_t index = (style & mb::DefaultButton3) ? 2 : (style & mb::DefaultButton2) ? 1 : 0;
    index = std::min(index, set.buttons.size() - 1);
    return set.buttons[index].first;
}

// The answer a box gives when nobody answers: Cancel or No where the box has them.
int refusalOf(unsigned style) {
    ButtonSet set = buttonsOf(style);
    for (auto [id, name] : set.buttons) {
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

}  // namespace

Host& host() {
    return g_host != nullptr ? *g_host : defaultHost();
}

ScopedHost::ScopedHost(Host& replacement) : previous_(g_host) {
    g_host = &replacement;
}

ScopedHost::~ScopedHost() {
    g_host = previous_;
}

int messageBox(Window* owner, std::string_view text, std::string_view caption, unsigned style) {
    Window* top = owner != nullptr && owner->exists() ? owner->topLevel() : nullptr;
    WindowHandle topHandle = top != nullptr ? top->handle() : WindowHandle{};
    bool wasEnabled = top != nullptr && top->enable(false);
    MessageBoxRequest request;
    request.owner = owner != nullptr ? owner->handle() : WindowHandle{};
    request.text = std::string(text);
    request.caption = caption.empty() ? std::string("Error") : std::string(caption);
    request.style = style;
    int answer = host().messageBox(request);
    if (wasEnabled) {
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
    }
    return "?";
}

// ---- ScriptedHost ----

ScriptedHost::ScriptedHost(std::function<void(const std::string&)> onUnexpected)
    : onUnexpected_(std::move(onUnexpected)) {}

ScriptedHost::~ScriptedHost() = default;

ScriptedHost& ScriptedHost::answerMessageBox(int button, std::string expectedText) {
    script_.push_back({HostCall::Kind::MessageBox, button, std::move(expectedText)});
    return *this;
}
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
ScriptedHost& ScriptedHost::alwaysAnswer(HostCall::Kind kind, Answer answer) {
    standing_.emplace_back(kind, std::move(answer));
    return *this;
}

std::vector<HostCall> ScriptedHost::callsOf(HostCall::Kind kind) const {
    std::vector<HostCall> out;
    for (const HostCall& c : calls_) {
        if (c.kind == kind) {
            out.push_back(c);
        }
    }
    return out;
}

void ScriptedHost::fail(const std::string& message) {
    failures_.push_back(message);
    if (onUnexpected_) {
        onUnexpected_(message);
    }
}

std::optional<ScriptedHost::Answer> ScriptedHost::take(const HostCall& call) {
    calls_.push_back(call);
    if (!script_.empty() && script_.front().kind == call.kind) {
        Entry e = std::move(script_.front());
        script_.pop_front();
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
    if (!script_.empty()) {
        what += std::string(" while a ") + toString(script_.front().kind) + " was expected";
    }
    fail(what);
    return std::nullopt;
}

int ScriptedHost::messageBox(const MessageBoxRequest& r) {
    auto a = take({HostCall::Kind::MessageBox, r.owner, r.text, r.caption, {}, r.style});
    return a ? std::get<int>(*a) : refusalOf(r.style);
}

std::optional<std::vector<std::string>> ScriptedHost::fileDialog(const FileDialogRequest& r) {
    auto a = take(
        {HostCall::Kind::FileDialog, r.owner, r.fileName, r.title, r.filter, r.open ? 1u : 0u});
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
    take(call);
}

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
    return a ? std::get<unsigned>(*a) : 0u;
}

// ---- ConsoleHost ----

ConsoleHost::ConsoleHost(std::istream& in, std::ostream& out) : in_(in), out_(out) {}

std::optional<std::string> ConsoleHost::readLine() {
    std::string line;
    if (!std::getline(in_, line)) {
        return std::nullopt;
    }
    if (!line.empty() && line.back() == '\r') {
        line.pop_back();
    }
    return line;
}

int ConsoleHost::messageBox(const MessageBoxRequest& r) {
    ButtonSet set = buttonsOf(r.style);
    out_ << "[" << r.caption << "]";
    if (const char* icon = iconName(r.style)) {
        out_ << " (" << icon << ")";
    }
    out_ << "\n" << r.text << "\n";
    int fallback = defaultButtonOf(r.style);
    for (;;) {
        out_ << "Answer";
        for (auto [id, name] : set.buttons) {
            out_ << " [" << name << "]";
        }
        out_ << ": " << std::flush;
        auto line = readLine();
        if (!line) {
            out_ << "\n";
            return fallback;
        }
        std::string answer;
        for (char c : *line) {
            if (!std::isspace(static_cast<unsigned char>(c))) {
                answer += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            }
        }
        if (answer.empty()) {
            return fallback;
        }
        for (auto [id, name] : set.buttons) {
            std::string lower(name);
            for (char& c : lower) {
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            }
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
        return static_cast<unsigned>(std::stoul(*line));
    } catch (const std::exception&) {
        return 0;
    }
}

}  // namespace platform::ui
