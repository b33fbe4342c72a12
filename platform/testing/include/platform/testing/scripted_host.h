// A host of the window model for tests: answers message boxes, common dialogs, popup menus and
// the other host calls from a script, records every call, and reports each call it was not told
// to expect.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "platform/ui/host.h"
#include "platform/ui/menu.h"
#include "platform/ui/message_box.h"

namespace platform::ui {

// One call the host received, as tests see it.
struct HostCall {
    enum class Kind {
        MessageBox,
        FileDialog,
        BrowseFolder,
        HtmlHelp,
        ShellExecute,
        PlaySound,
        Beep,
        Menu,
    };
    Kind kind = Kind::MessageBox;
    WindowHandle owner{};
    std::string text;     // box text, file, folder title, help file, shell file, sound file
    std::string caption;  // box caption, shell verb, help topic
    std::string extra;    // shell parameters, filter, menu item texts joined by '|'
    unsigned style = 0;   // box flags, help command, beep kind, menu flags, shell show mode
};

const char* toString(HostCall::Kind kind);

// Answers from a script of expected calls, in order. A call of another kind than the next
// expected one, or any call past the script, is reported through the failure handler (and
// answered with Cancel, No, nothing or 0). Sounds and beeps are recorded and need no script
// unless `strictSounds` is set.
class ScriptedHost : public Host {
  public:
    using Answer = std::variant<int, std::optional<std::vector<std::string>>,
                                std::optional<std::string>, bool, std::intptr_t, unsigned>;
    explicit ScriptedHost(std::function<void(const std::string&)> onUnexpected = {});
    ~ScriptedHost() override;

    // Expectations; `expectedText`, when given, must occur in the box text.
    ScriptedHost& answerMessageBox(int button, std::string expectedText = {});
    ScriptedHost& answerFileDialog(std::optional<std::vector<std::string>> paths);
    ScriptedHost& answerBrowseFolder(std::optional<std::string> folder);
    ScriptedHost& answerHtmlHelp(bool opened);
    ScriptedHost& answerShellExecute(std::intptr_t result);
    ScriptedHost& answerMenu(unsigned commandId);
    // Answers every further call of a kind with the same answer, without a script entry.
    ScriptedHost& alwaysAnswer(HostCall::Kind kind, Answer answer);
    bool strictSounds = false;

    const std::vector<HostCall>& calls() const { return calls_; }
    std::vector<HostCall> callsOf(HostCall::Kind kind) const;
    const std::vector<std::string>& failures() const { return failures_; }
    // Script entries not used yet.
    std::size_t pending() const { return script_.size(); }

    int messageBox(const MessageBoxRequest& request) override;
    std::optional<std::vector<std::string>> fileDialog(const FileDialogRequest& request) override;
    std::optional<std::string> browseFolder(const FolderRequest& request) override;
    bool htmlHelp(const HelpRequest& request) override;
    std::intptr_t shellExecute(const ShellRequest& request) override;
    bool playSound(const SoundRequest& request) override;
    void beep(unsigned kind) override;
    unsigned chooseMenuItem(const MenuRequest& request) override;

  private:
    struct Entry {
        HostCall::Kind kind;
        Answer answer;
        std::string expectedText;
    };
    std::optional<Answer> take(const HostCall& call);
    void fail(const std::string& message);

    std::deque<Entry> script_;
    std::vector<std::pair<HostCall::Kind, Answer>> standing_{};
    std::vector<HostCall> calls_{};
    std::vector<std::string> failures_{};
    std::function<void(const std::string&)> onUnexpected_{};
};

}  // namespace platform::ui
