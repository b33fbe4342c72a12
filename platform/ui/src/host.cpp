// Hosts of message boxes, common dialogs, popup menus, help, shell requests and sounds.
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

#include "console_screen.h"
#include "internal.h"
#include "platform/fs.h"
#include "platform/machine.h"
#include "platform/sound.h"
#include "platform/ui_controls.h"
#include "platform/ui_display.h"
#include "platform/ui_host.h"
#include "platform/ui_menu.h"

namespace platform::ui {

namespace {

// The replacement host; the libraries a program loads share this layer, and so this host.
std::atomic<void*>& installedHost() {
    static std::atomic<void*> host{nullptr};
    return host;
}

Host& defaultHost() {
    // Never destroyed: its reader may still wait on the input when the process ends.
    static ConsoleHost* console = new ConsoleHost(std::cin, std::cout);
    return *console;
}

int defaultButtonOf(unsigned style) {
    const auto buttons = messageBoxButtons(style);
    std::size_t index = (style & mb::DefaultButton3) ? 2 : (style & mb::DefaultButton2) ? 1 : 0;
    index = std::min(index, buttons.size() - 1);
    return buttons[index].first;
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

std::vector<std::pair<int, const char*>> messageBoxButtons(unsigned style) {
    switch (style & mb::ButtonMask) {
        case mb::OkCancel:
            return {{id::Ok, "OK"}, {id::Cancel, "Cancel"}};
        case mb::AbortRetryIgnore:
            return {{id::Abort, "Abort"}, {id::Retry, "Retry"}, {id::Ignore, "Ignore"}};
        case mb::YesNoCancel:
            return {{id::Yes, "Yes"}, {id::No, "No"}, {id::Cancel, "Cancel"}};
        case mb::YesNo:
            return {{id::Yes, "Yes"}, {id::No, "No"}};
        case mb::RetryCancel:
            return {{id::Retry, "Retry"}, {id::Cancel, "Cancel"}};
        default:
            return {{id::Ok, "OK"}};
    }
}

Host& host() {
    auto* installed = static_cast<Host*>(installedHost().load());
    return installed != nullptr ? *installed : defaultHost();
}

ScopedHost::ScopedHost(Host& replacement)
    : previous_(static_cast<Host*>(installedHost().exchange(&replacement))) {}

ScopedHost::~ScopedHost() {
    installedHost().store(previous_);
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
    // A box may be the first thing a program shows: its display (and that display's host) is
    // chosen now, as for a first window.
    display();
    int answer = host().messageBox(request);
    if (wasEnabled) {
        if (Window* again = fromHandle(topHandle)) {
            again->enable(true);
        }
    }
    return answer;
}

int ConsoleHost::messageBox(const MessageBoxRequest& r) {
    out_ << "[" << r.caption << "]";
    if (const char* icon = iconName(r.style)) {
        out_ << " (" << icon << ")";
    }
    out_ << "\n" << r.text << "\n";
    int fallback = defaultButtonOf(r.style);
    return askButton(messageBoxButtons(r.style), fallback, fallback);
}

int ConsoleHost::askButton(const std::vector<std::pair<int, const char*>>& buttons, int onEmpty,
                           int onEnd) {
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
    // The viewer opens only a help file that exists; the caller reports a missing one.
    std::uint32_t bits = 0;
    try {
        return fs::attributes(r.file, bits) == fs::Error::None &&
               (bits & machine::attributes::directory) == 0;
    } catch (const machine::MachineError&) {
        return false;
    }
}

std::intptr_t ConsoleHost::shellExecute(const ShellRequest& r) {
    out_ << "[Shell " << (r.verb.empty() ? "open" : r.verb) << "] " << r.file
         << (r.parameters.empty() ? "" : " ") << r.parameters << "\n";
    return 42;
}

bool ConsoleHost::playSound(const SoundRequest& r) {
    out_ << "[Sound] " << r.file << "\n";
    return playOnDevice(r);
}

bool playOnDevice(const SoundRequest& request) {
    if (request.file.empty()) {
        sound::stop();
        return true;
    }
    return sound::play(request.file, request.async);
}

void ConsoleHost::beep(unsigned kind) {
    out_ << "[Beep " << kind << "]\n";
}

unsigned ConsoleHost::chooseMenuItem(const MenuRequest& r) {
    if (r.menu == nullptr) {
        return 0;
    }
    out_ << "[Menu]\n" << console::menuText(*r.menu);
    for (;;) {
        out_ << "Item (caption or number, empty to dismiss): " << std::flush;
        auto line = readLine();
        if (!line) {
            out_ << "\n";
            return 0;
        }
        if (trimmed(*line).empty()) {
            return 0;
        }
        const MenuItem* item = console::menuItemNamed(*r.menu, *line);
        if (item == nullptr) {
            out_ << "No item \"" << trimmed(*line) << "\" in the menu.\n";
        } else if (item->grayed) {
            out_ << "\"" << trimmed(*line) << "\" is disabled.\n";
        } else {
            return item->id;
        }
    }
}

}  // namespace platform::ui
