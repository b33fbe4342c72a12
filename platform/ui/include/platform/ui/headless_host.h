// The host of a process without a user to ask: the window model's default host.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/host.h"

namespace platform::ui {

// A message box answers with its default button, file and folder dialogs and popup menus are
// cancelled, and a modal window shows nowhere. Help, shell requests, sounds and beeps are
// written as a line on the output and reported as done. Hosts with a user derive from it for
// what they, too, only report.
class HeadlessHost : public Host {
  public:
    explicit HeadlessHost(std::ostream& out);

    int messageBox(const MessageBoxRequest& request) override;
    std::optional<std::vector<std::string>> fileDialog(const FileDialogRequest& request) override;
    std::optional<std::string> browseFolder(const FolderRequest& request) override;
    bool htmlHelp(const HelpRequest& request) override;
    std::intptr_t shellExecute(const ShellRequest& request) override;
    bool playSound(const SoundRequest& request) override;
    void beep(unsigned kind) override;
    unsigned chooseMenuItem(const MenuRequest& request) override;

  protected:
    std::ostream& out() const { return out_; }

  private:
    std::ostream& out_;
};

}  // namespace platform::ui
