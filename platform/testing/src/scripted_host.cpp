#include "platform/testing/scripted_host.h"

#include "platform/ui/host.h"
#include "platform/ui/menu.h"
#include "platform/ui/message_box.h"

namespace platform::ui {

namespace {

// The answer a box gives when nobody answers: Cancel or No where the box has them.
int refusalOf(unsigned style) {
    const auto buttons = messageBoxButtons(style);
    for (int wanted : {static_cast<int>(id::kCancel), static_cast<int>(id::kNo)}) {
        for (auto [button, caption] : buttons) {
            if (button == wanted) {
                return button;
            }
        }
    }
    return buttons.front().first;
}

}  // namespace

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

}  // namespace platform::ui
