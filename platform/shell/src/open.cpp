// The open verb: web addresses to the desktop's URL handler, programs started on the machine,
// documents to the program the machine's registry associates with them.
#include "platform/shell_open.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <system_error>
#include <vector>

#include "platform/fs.h"
#include "platform/machine.h"
#include "platform/process.h"
#include "platform/registry.h"
#include "platform/text.h"

namespace platform::shell {

namespace {

namespace reg = platform::registry;

std::string extensionOf(std::string_view path) {
    const std::size_t slash = path.find_last_of("\\/");
    const std::size_t dot = path.rfind('.');
    if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) {
        return {};
    }
    return text::toLower(path.substr(dot));
}

bool isProgram(std::string_view path) {
    const std::string ext = extensionOf(path);
    return ext == ".exe" || ext == ".com";
}

bool hasFolder(std::string_view path) {
    return path.find_first_of("\\/:") != std::string_view::npos;
}

// What a path names on the machine: nothing, a file or a folder.
enum class Found { Nothing, File, Folder };

Found lookUp(std::string_view path) {
    std::uint32_t bits = 0;
    try {
        if (fs::attributes(path, bits) != fs::Error::None) {
            return Found::Nothing;
        }
    } catch (const machine::MachineError&) {
        return Found::Nothing;
    }
    return (bits & machine::attributes::kDirectory) != 0 ? Found::Folder : Found::File;
}

std::string joined(std::string_view folder, std::string_view name) {
    std::string path(folder);
    if (!path.empty() && path.back() != '\\' && path.back() != '/') {
        path += '\\';
    }
    return path + std::string(name);
}

// A file named without a folder is looked for as the desktop system looks for it: in the
// request's working folder, the current folder, the System and Windows folders, then under
// the App Paths key of the machine. A full path stands as it is.
std::optional<std::string> locate(std::string_view name, std::string_view workingFolder) {
    if (hasFolder(name)) {
        if (!workingFolder.empty() && !name.starts_with('\\') && name.find(':') == std::string_view::npos) {
            const std::string inFolder = joined(workingFolder, name);
            if (lookUp(inFolder) != Found::Nothing) {
                return inFolder;
            }
        }
        return lookUp(name) != Found::Nothing ? std::optional<std::string>(name) : std::nullopt;
    }
    std::vector<std::string> candidates;
    if (!workingFolder.empty()) {
        candidates.push_back(joined(workingFolder, name));
    }
    candidates.emplace_back(name);
    try {
        const machine::Machine& m = machine::current();
        candidates.push_back(joined(m.knownFolder(machine::KnownFolder::System), name));
        candidates.push_back(joined(m.knownFolder(machine::KnownFolder::Windows), name));
    } catch (const machine::MachineError&) {
        return std::nullopt;
    }
    for (const std::string& candidate : candidates) {
        if (lookUp(candidate) == Found::File) {
            return candidate;
        }
    }
    const reg::Key appPath = reg::root(reg::Root::LocalMachine)
                                 .open(std::string("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\") +
                                       std::string(name));
    if (appPath) {
        if (auto registered = appPath.readString(""); registered && lookUp(*registered) == Found::File) {
            return *registered;
        }
    }
    return std::nullopt;
}

std::intptr_t notFound(std::string_view path) {
    const std::size_t slash = path.find_last_of("\\/");
    if (slash != std::string_view::npos && slash > 0 && lookUp(path.substr(0, slash)) == Found::Nothing &&
        path.substr(0, slash).find_first_of("\\/") != std::string_view::npos) {
        return openresult::kPathNotFound;
    }
    return openresult::kFileNotFound;
}

std::intptr_t startProgram(const std::string& program, std::string_view commandLine,
                           std::string_view workingFolder) {
    process::StartOptions options;
    if (!workingFolder.empty() && lookUp(workingFolder) == Found::Folder) {
        options.systemWorkingFolder = std::string(workingFolder);
    }
    std::error_code error;
    try {
        process::Process started =
            process::startProgramWithCommandLine(program, commandLine, error, options);
        if (started) {
            return openresult::kDone;
        }
    } catch (const machine::MachineError&) {
        return openresult::kFileNotFound;
    }
    if (error == std::errc::permission_denied) {
        return openresult::kAccessDenied;
    }
    if (error == std::errc::no_such_file_or_directory) {
        return openresult::kFileNotFound;
    }
    return openresult::kBadFormat;
}

// The desktop's handler opens a web address or a host file; it runs on by itself.
std::intptr_t handToDesktop(const std::string& target) {
    const std::string handler = urlHandler();
    if (handler.empty()) {
        return openresult::kNoAssociation;
    }
    std::error_code error;
    process::Process started = process::start(handler, {target}, error);
    return started ? openresult::kDone : openresult::kNoAssociation;
}

// %SystemRoot% and %windir% in a registered command name the Windows folder.
std::string expandFolders(std::string command) {
    std::string windows;
    try {
        windows = machine::current().knownFolder(machine::KnownFolder::Windows);
    } catch (const machine::MachineError&) {
        return command;
    }
    for (std::string_view variable : {"%SystemRoot%", "%windir%"}) {
        for (std::size_t at = 0; at + variable.size() <= command.size();) {
            if (text::equalNoCase(std::string_view(command).substr(at, variable.size()), variable)) {
                command.replace(at, variable.size(), windows);
                at += windows.size();
            } else {
                ++at;
            }
        }
    }
    return command;
}

// The command the machine registers for a document's extension and verb, with the document
// and the parameters put in; empty when there is none.
std::optional<std::string> registeredCommand(const std::string& document, std::string_view verb,
                                             std::string_view parameters) {
    const std::string ext = extensionOf(document);
    if (ext.empty()) {
        return std::nullopt;
    }
    const reg::Key classes = reg::root(reg::Root::ClassesRoot);
    const reg::Key extKey = classes.open(ext);
    const std::string type = extKey ? extKey.getString("") : std::string();
    if (type.empty()) {
        return std::nullopt;
    }
    const reg::Key command = classes.open(type + "\\shell\\" + std::string(verb) + "\\command");
    if (!command) {
        return std::nullopt;
    }
    std::string line = expandFolders(command.getString(""));
    if (line.empty()) {
        return std::nullopt;
    }
    bool placed = false;
    for (std::size_t at = 0; (at = line.find('%', at)) != std::string::npos;) {
        if (at + 1 >= line.size()) {
            break;
        }
        const char what = line[at + 1];
        std::string with;
        if (what == '1' || what == 'L' || what == 'l') {
            with = document;
            placed = true;
        } else if (what == '*') {
            with = std::string(parameters);
        } else {
            at += 2;
            continue;
        }
        line.replace(at, 2, with);
        at += with.size();
    }
    if (!placed) {
        line += " \"" + document + "\"";
    }
    return line;
}

// Splits a command into its program (quoted, or up to the first blank) and the rest.
std::pair<std::string, std::string> splitCommand(std::string_view line) {
    line = text::trim(line);
    std::string program;
    std::size_t rest = 0;
    if (!line.empty() && line[0] == '"') {
        const std::size_t close = line.find('"', 1);
        program = std::string(line.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1));
        rest = close == std::string_view::npos ? line.size() : close + 1;
    } else {
        rest = std::min(line.find(' '), line.size());
        program = std::string(line.substr(0, rest));
    }
    return {program, std::string(text::trim(line.substr(rest)))};
}

}  // namespace

bool isWebAddress(std::string_view file) {
    for (std::string_view scheme : {"http://", "https://", "ftp://", "mailto:"}) {
        if (file.size() > scheme.size() && text::startsWithNoCase(file, scheme)) {
            return true;
        }
    }
    return false;
}

std::string urlHandler() {
    const char* path = std::getenv("PATH");
    if (path == nullptr) {
        return {};
    }
    std::string_view folders(path);
    while (!folders.empty()) {
        const std::size_t colon = folders.find(':');
        const std::string_view folder = folders.substr(0, colon);
        folders = colon == std::string_view::npos ? std::string_view() : folders.substr(colon + 1);
        if (folder.empty() || folder[0] != '/') {
            continue;  // relative entries would depend on the current folder
        }
        const std::filesystem::path candidate = std::filesystem::path(folder) / "xdg-open";
        std::error_code error;
        if (std::filesystem::is_regular_file(candidate, error) &&
            ::access(candidate.c_str(), X_OK) == 0) {
            return candidate.string();
        }
    }
    return {};
}

std::intptr_t open(const ui::ShellRequest& request) {
    const std::string verb = request.verb.empty() ? std::string("open") : text::toLower(request.verb);
    const std::string file(text::trim(request.file));
    if (file.empty()) {
        return openresult::kFileNotFound;
    }
    if (isWebAddress(file)) {
        return verb == "open" ? handToDesktop(file) : openresult::kNoAssociation;
    }
    const std::optional<std::string> found = locate(file, request.folder);
    if (!found) {
        return notFound(file);
    }
    if (isProgram(*found) && lookUp(*found) == Found::File) {
        if (verb != "open") {
            return openresult::kNoAssociation;
        }
        return startProgram(*found, request.parameters, request.folder);
    }
    if (auto command = registeredCommand(*found, verb, request.parameters)) {
        auto [program, tail] = splitCommand(*command);
        const std::optional<std::string> located = locate(program, {});
        if (!located) {
            return notFound(program);
        }
        return startProgram(*located, tail, request.folder);
    }
    if (verb != "open") {
        return openresult::kNoAssociation;
    }
    std::optional<std::filesystem::path> host;
    try {
        host = machine::current().toHost(*found);
    } catch (const machine::MachineError&) {
    }
    return host ? handToDesktop(host->string()) : openresult::kNoAssociation;
}

std::optional<std::string> documentOf(const ui::ShellRequest& request) {
    const std::string verb = text::toLower(request.verb);
    const std::string file(text::trim(request.file));
    if ((!verb.empty() && verb != "open") || file.empty() || isWebAddress(file)) {
        return std::nullopt;
    }
    std::optional<std::string> found = locate(file, request.folder);
    if (!found || lookUp(*found) != Found::File || isProgram(*found)) {
        return std::nullopt;
    }
    return found;
}

bool openHelp(const ui::HelpRequest& request) {
    if (lookUp(request.file) != Found::File) {
        return false;
    }
    ui::ShellRequest open;
    open.owner = request.owner;
    open.verb = "open";
    open.file = request.file;
    return shell::open(open) > 32;
}

}  // namespace platform::shell
