// The desktop shell's context menu for a selection: the verbs and the context-menu handlers
// registered for the selected files, folders or the Recycle Bin, gathered into one menu; the
// chosen item carried out; the handlers released and their libraries asked whether they may
// be unloaded.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include "platform/com.h"
#include "platform/shell_ext.h"
#include "platform/ui/menu.h"

namespace tools::hosts {

// The name by which the shell's namespace names the Recycle Bin in a selection.
inline constexpr const char* kRecycleBinItem = "::{645FF040-5081-101B-9F08-00AA002F954E}";

class ContextMenuHost {
  public:
    // One handler met while building the menu.
    struct Handler {
        std::string classId;
        platform::com::HResult result = platform::com::hr::kOk;  // of its creation and set-up
        platform::com::Ptr<platform::shell_ext::ContextMenu> menu;
        std::uint32_t firstCommand = 0;
        std::uint32_t commandCount = 0;
    };
    // A verb written under a class's "shell" key: its caption and its command.
    struct Verb {
        std::uint32_t command = 0;
        std::string caption;
        std::string commandLine;
    };

    // Builds the menu of `selection`: items in the system's syntax, or kRecycleBinItem.
    void Build(const std::vector<std::string>& selection);
    const platform::ui::Menu& Menu() const { return menu_; }
    const std::vector<Handler>& Handlers() const { return handlers_; }

    // Carries out the item `command`; false when no verb or handler owns it, or what it runs
    // could not be started.
    bool Invoke(std::uint32_t command);

    // Releases every handler. Then, for each library that served one, whether it may be
    // unloaded: lines "library <file>: can unload" or "library <file>: in use".
    std::vector<std::string> Release();

  private:
    bool RunVerb(const Verb& verb);

    std::vector<std::string> selection_;
    platform::ui::Menu menu_;
    std::vector<Verb> verbs_;
    std::vector<Handler> handlers_;
};

// The whole exchange as the shell's user has it: the menu of `selection` shown through the
// window model's host, the chosen item carried out, and a report of the handlers and their
// libraries on `out`. Returns 0, or 1 when nothing was chosen or the item failed.
int RunContextMenu(const std::vector<std::string>& selection, std::ostream& out);

}  // namespace tools::hosts
