// The host of a process without a user to ask.
#include "platform/ui/headless_host.h"

#include <ostream>

#include "platform/ui/message_box.h"

namespace platform::ui {

HeadlessHost::HeadlessHost(std::ostream& out) : out_(out) {}

int HeadlessHost::messageBox(const MessageBoxRequest& request) {
    return messageBoxDefaultButton(request.style);
}

std::optional<std::vector<std::string>> HeadlessHost::fileDialog(const FileDialogRequest&) {
    return std::nullopt;
}

std::optional<std::string> HeadlessHost::browseFolder(const FolderRequest&) {
    return std::nullopt;
}

bool HeadlessHost::htmlHelp(const HelpRequest& r) {
    out_ << "[Help] " << r.file << (r.topic.empty() ? "" : "::") << r.topic << "\n";
    return true;
}

std::intptr_t HeadlessHost::shellExecute(const ShellRequest& r) {
    out_ << "[Shell " << (r.verb.empty() ? "open" : r.verb) << "] " << r.file
         << (r.parameters.empty() ? "" : " ") << r.parameters << "\n";
    return 42;
}

bool HeadlessHost::playSound(const SoundRequest& r) {
    out_ << "[Sound] " << r.file << "\n";
    return true;
}

void HeadlessHost::beep(unsigned kind) {
    out_ << "[Beep " << kind << "]\n";
}

unsigned HeadlessHost::chooseMenuItem(const MenuRequest&) {
    return 0;
}

}  // namespace platform::ui
