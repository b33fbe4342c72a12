#include "context_menu_host.h"

#include <algorithm>
#include <filesystem>
#include <ostream>
#include <system_error>

#include "platform/com_server.h"
#include "platform/fs.h"
#include "platform/machine.h"
#include "platform/process.h"
#include "platform/registry.h"
#include "platform/shell_selection.h"
#include "platform/text.h"

namespace tools::hosts {

namespace {

namespace com = platform::com;
namespace reg = platform::registry;
namespace shell_ext = platform::shell_ext;

// The highest command number a handler may use.
constexpr std::uint32_t kLastCommand = 0x7FFF;

// The class key under HKEY_CLASSES_ROOT whose verbs and handlers apply to `item`.
std::string ClassOf(const std::string& item) {
    if (platform::text::equalNoCase(item, kRecycleBinItem)) {
        return "CLSID\\{645FF040-5081-101B-9F08-00AA002F954E}";
    }
    std::uint32_t bits = 0;
    if (platform::fs::attributes(item, bits) == platform::fs::Error::None &&
        (bits & platform::machine::attributes::kDirectory) != 0) {
        return "Folder";
    }
    return "*";
}

// The folder that holds the first item (empty for the Recycle Bin).
std::string FolderOf(const std::vector<std::string>& selection) {
    if (selection.empty() || selection.front().rfind("::", 0) == 0) {
        return {};
    }
    const std::string& first = selection.front();
    const std::size_t slash = first.rfind('\\');
    return slash == std::string::npos ? std::string() : first.substr(0, slash);
}

// Splits a verb's command into the program (quoted, or up to the first blank) and the rest.
bool SplitVerbCommand(const std::string& command, std::string& program, std::string& rest) {
    std::size_t end = 0;
    if (!command.empty() && command.front() == '"') {
        end = command.find('"', 1);
        if (end == std::string::npos) {
            return false;
        }
        program = command.substr(1, end - 1);
        ++end;
    } else {
        end = command.find(' ');
        program = command.substr(0, end);
    }
    rest = end < command.size() ? command.substr(end) : std::string();
    while (!rest.empty() && rest.front() == ' ') {
        rest.erase(0, 1);
    }
    return !program.empty();
}

}  // namespace

void ContextMenuHost::Build(const std::vector<std::string>& selection) {
    selection_ = selection;
    std::vector<std::string> classes;
    for (const std::string& item : selection) {
        const std::string key = ClassOf(item);
        if (std::find(classes.begin(), classes.end(), key) == classes.end()) {
            classes.push_back(key);
        }
    }
    const com::Ptr<shell_ext::DataObject> data = shell_ext::makeSelectionObject(selection);
    const std::string folder = FolderOf(selection);
    const reg::Key root = reg::root(reg::Root::ClassesRoot);
    std::uint32_t next = 1;

    // The verbs first, then the handlers, class by class.
    for (const std::string& name : classes) {
        const reg::Key shell = root.open(name + "\\shell");
        for (const std::string& verbName : shell.subKeyNames()) {
            const reg::Key verbKey = shell.open(verbName);
            Verb verb;
            verb.command = next++;
            verb.caption = verbKey.getString("", verbName);
            verb.commandLine = verbKey.open("command").getString("");
            menu_.append(verb.command, verb.caption);
            verbs_.push_back(std::move(verb));
        }
    }
    std::vector<std::string> seen;
    for (const std::string& name : classes) {
        const reg::Key classKey = root.open(name);
        const reg::Key list = classKey.open("shellex\\ContextMenuHandlers");
        for (const std::string& handlerName : list.subKeyNames()) {
            std::string text = list.open(handlerName).getString("");
            if (!com::parseGuid(text)) {
                text = handlerName;  // the key itself may be named by the class identifier
            }
            const std::optional<com::Guid> clsid = com::parseGuid(text);
            if (!clsid) {
                continue;
            }
            const std::string id = com::toString(*clsid);
            if (std::find(seen.begin(), seen.end(), id) != seen.end()) {
                continue;
            }
            seen.push_back(id);
            Handler handler;
            handler.classId = id;
            com::Ptr<shell_ext::ShellExtensionInit> init;
            handler.result = com::createInstance(*clsid, init);
            if (com::succeeded(handler.result)) {
                handler.result = init->initialize(folder, data.get(), &classKey);
            }
            if (com::succeeded(handler.result)) {
                handler.result = init.query(handler.menu);
            }
            if (com::succeeded(handler.result)) {
                const com::HResult added =
                    handler.menu->addItems(&menu_, static_cast<std::uint32_t>(menu_.count()),
                                           next, kLastCommand, shell_ext::menuflags::kNormal);
                if (com::succeeded(added)) {
                    handler.firstCommand = next;
                    handler.commandCount = static_cast<std::uint32_t>(added) & 0xFFFF;
                    next += handler.commandCount;
                } else {
                    handler.result = added;
                    handler.menu.reset();
                }
            }
            handlers_.push_back(std::move(handler));
        }
    }
}

bool ContextMenuHost::Invoke(std::uint32_t command) {
    for (const Verb& verb : verbs_) {
        if (verb.command == command) {
            return RunVerb(verb);
        }
    }
    for (const Handler& handler : handlers_) {
        if (handler.menu && command >= handler.firstCommand &&
            command < handler.firstCommand + handler.commandCount) {
            shell_ext::InvokeRequest request;
            request.verb = command - handler.firstCommand;
            request.folder = FolderOf(selection_);
            return com::succeeded(handler.menu->invoke(request));
        }
    }
    return false;
}

bool ContextMenuHost::RunVerb(const Verb& verb) {
    std::string program;
    std::string rest;
    if (!SplitVerbCommand(verb.commandLine, program, rest)) {
        return false;
    }
    // "%1" stands for the first selected item.
    const std::string first = selection_.empty() ? std::string() : selection_.front();
    for (const char* placeholder : {"%1", "%L"}) {
        for (std::size_t at = rest.find(placeholder); at != std::string::npos;
             at = rest.find(placeholder, at + first.size())) {
            rest.replace(at, 2, first);
        }
    }
    std::error_code error;
    return platform::process::startProgramWithCommandLine(program, rest, error).valid();
}

std::vector<std::string> ContextMenuHost::Release() {
    std::vector<std::string> libraries;
    for (Handler& handler : handlers_) {
        handler.menu.reset();
    }
    std::vector<std::filesystem::path> asked;
    for (const Handler& handler : handlers_) {
        std::filesystem::path file;
        const std::optional<com::Guid> clsid = com::parseGuid(handler.classId);
        if (!clsid || com::failed(com::serverOf(*clsid, file)) ||
            std::find(asked.begin(), asked.end(), file) != asked.end()) {
            continue;
        }
        asked.push_back(file);
        com::HResult loaded = com::hr::kFail;
        const auto library = com::Library::load(file, loaded);
        if (!library) {
            continue;
        }
        const auto canUnload =
            library->entryPoint<com::entry::CanUnloadNow>(com::entry::kCanUnloadNow);
        const bool free = canUnload != nullptr && canUnload() == com::hr::kOk;
        libraries.push_back("library " + file.filename().string() +
                            (free ? ": can unload" : ": in use"));
    }
    return libraries;
}

int RunContextMenu(const std::vector<std::string>& selection, std::ostream& out) {
    ContextMenuHost host;
    host.Build(selection);
    for (const ContextMenuHost::Handler& handler : host.Handlers()) {
        out << "handler " << handler.classId << ": "
            << (handler.menu ? "loaded" : "not loaded: " + com::describe(handler.result)) << "\n";
    }
    out.flush();
    const unsigned chosen = platform::ui::trackPopupMenu(
        host.Menu(), platform::ui::popup::kRightButton | platform::ui::popup::kReturnCommand, {},
        nullptr);
    bool done = false;
    if (chosen != 0) {
        done = host.Invoke(chosen);
        out << "invoked " << chosen << (done ? "" : ": failed") << "\n";
    }
    for (const std::string& line : host.Release()) {
        out << line << "\n";
    }
    out.flush();
    return done ? 0 : 1;
}

}  // namespace tools::hosts
