// The console's host: message boxes, file and folder dialogs and popup menus asked on the
// console, and the console installed as the host of the process.
#include <iostream>
#include <sstream>

#include "document.h"
#include "input.h"
#include "platform/console.h"
#include "platform/fs.h"
#include "platform/machine.h"
#include "platform/shell_open.h"
#include "platform/ui/host.h"
#include "platform/ui/menu.h"
#include "platform/ui/message_box.h"
#include "platform/ui/window.h"
#include "screen.h"

namespace platform::console {

namespace {

const char* iconName(unsigned style) {
    switch (style & ui::mb::kIconMask) {
        case ui::mb::kIconError:
            return "error";
        case ui::mb::kIconQuestion:
            return "question";
        case ui::mb::kIconWarning:
            return "warning";
        case ui::mb::kIconInformation:
            return "information";
        default:
            return nullptr;
    }
}

}  // namespace

void install() {
    // Never destroyed: its reader may still wait on the input when the process ends.
    static ConsoleHost* console = [] {
        auto* made = new ConsoleHost(std::cin, std::cout);
        ui::installHost(*made);
        return made;
    }();
    (void)console;
}

int ConsoleHost::messageBox(const ui::MessageBoxRequest& r) {
    out() << "[" << r.caption << "]";
    if (const char* icon = iconName(r.style)) {
        out() << " (" << icon << ")";
    }
    out() << "\n" << r.text << "\n";
    const int fallback = ui::messageBoxDefaultButton(r.style);
    return askButton(ui::messageBoxButtons(r.style), fallback, fallback);
}

int ConsoleHost::askButton(const std::vector<std::pair<int, const char*>>& buttons, int onEmpty,
                           int onEnd) {
    for (;;) {
        out() << "Answer";
        for (auto [id, name] : buttons) {
            out() << " [" << name << "]";
        }
        out() << ": " << std::flush;
        auto line = readLine();
        if (!line) {
            out() << "\n";
            return onEnd;
        }
        std::string answer;
        for (char c : *line) {
            if (!std::isspace(static_cast<unsigned char>(c))) {
                answer += text::lower(c);
            }
        }
        if (answer.empty()) {
            return onEmpty;
        }
        for (auto [id, name] : buttons) {
            const std::string lower = folded(name);
            if (answer == lower || (answer.size() == 1 && answer[0] == lower[0])) {
                return id;
            }
        }
        out() << "Please answer with one of the buttons.\n";
    }
}

std::optional<std::vector<std::string>> ConsoleHost::fileDialog(const ui::FileDialogRequest& r) {
    out() << (r.open ? "[Open]" : "[Save As]") << " filter " << r.filter << "\n"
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

std::optional<std::string> ConsoleHost::browseFolder(const ui::FolderRequest& r) {
    out() << "[Browse for Folder] " << r.title << "\nFolder (empty to cancel): " << std::flush;
    auto line = readLine();
    if (!line || line->empty()) {
        return std::nullopt;
    }
    return *line;
}

unsigned ConsoleHost::chooseMenuItem(const ui::MenuRequest& r) {
    if (r.menu == nullptr) {
        return 0;
    }
    out() << "[Menu]\n" << menuText(*r.menu);
    for (;;) {
        out() << "Item (caption or number, empty to dismiss): " << std::flush;
        auto line = readLine();
        if (!line) {
            out() << "\n";
            return 0;
        }
        if (trimmed(*line).empty()) {
            return 0;
        }
        const ui::MenuItem* item = menuItemNamed(*r.menu, *line);
        if (item == nullptr) {
            out() << "No item \"" << trimmed(*line) << "\" in the menu.\n";
        } else if (item->grayed) {
            out() << "\"" << trimmed(*line) << "\" is disabled.\n";
        } else {
            return item->id;
        }
    }
}

bool ConsoleHost::htmlHelp(const ui::HelpRequest& request) {
    HeadlessHost::htmlHelp(request);
    // The viewer opens only a help file that exists; the caller reports a missing one.
    std::uint32_t bits = 0;
    try {
        return fs::attributes(request.file, bits) == fs::Error::None &&
               (bits & machine::attributes::kDirectory) == 0;
    } catch (const machine::MachineError&) {
        return false;
    }
}

std::intptr_t ConsoleHost::shellExecute(const ui::ShellRequest& request) {
    try {
        if (std::optional<std::string> document = shell::documentOf(request)) {
            if (auto file = machine::current().toHost(*document)) {
                return showDocument(out(), *document, *file) ? shell::openresult::kDone
                                                             : shell::openresult::kAccessDenied;
            }
        }
    } catch (const machine::MachineError&) {
        // No machine to find the document on: the request is printed as it is.
    }
    return HeadlessHost::shellExecute(request);
}

bool ConsoleHost::playSound(const ui::SoundRequest& request) {
    HeadlessHost::playSound(request);
    return ui::playOnDevice(request);
}

}  // namespace platform::console
