/*
 * Maps the source text of a startup entry to the place Windows starts it from, and adds or removes
 * the entry there. RecogniseSource compares LoadFrom with the labels of the loaded language and
 * yields a Source; RemoveFromSource and WriteToSource then branch on it to a registry value, a
 * shortcut in a startup folder or a key of win.ini. Both report through a SourceChange, where a
 * default one means success and a problem text means failure. The registry branch works through
 * the shared reg_ control, whose properties are set anew before an operation.
 */
#include "bootlister/sources.h"

#include "bootlister/language.h"
#include "platform/fs.h"
#include "platform/machine.h"

namespace bootlister {
namespace {

namespace fs = platform::fs;
namespace machine = platform::machine;
namespace reg = platform::registry;

struct LabelKey {
    int key;
    const char* fallback;
};
// The position in this table is the position in SourceLabels, which the kLabel constants index, so
// rows cannot be reordered on their own. RunServices has no row; its label is built by
// MachineKeyLabel.
constexpr LabelKey kLabelKeys[8] = {
    {426, "Registry(User Run)"},
    {427, "Registry(Machine Run)"},
    {428, "Registry(Machine RunOnce)"},
    {429, "Registry(Machine RunOnceEx)"},
    {430, "StartUp (Current User)"},
    {431, "StartUp (All Users)"},
    {432, "Win.ini Load"},
    {433, "Win.ini Run"},
};

// The registry key of a registry source; empty for the others.
struct RegistrySource {
    Source source;
    reg::Root root;
    const char* keyName;
};
constexpr RegistrySource kRegistrySources[] = {
    {Source::UserRun, reg::Root::CurrentUser, "Run"},
    {Source::MachineRun, reg::Root::LocalMachine, "Run"},
    {Source::MachineRunOnce, reg::Root::LocalMachine, "RunOnce"},
    {Source::MachineRunOnceEx, reg::Root::LocalMachine, "RunOnceEx"},
    {Source::MachineRunServices, reg::Root::LocalMachine, "RunServices"},
};

// Null means that the source is not a registry key, which callers use to pick the branch.
const RegistrySource* RegistrySourceOf(Source source) {
    for (const RegistrySource& r : kRegistrySources) {
        if (r.source == source) {
            return &r;
        }
    }
    return nullptr;
}

std::optional<int> StartupFolderOf(Source source) {
    if (source == Source::UserStartup) {
        return CSIDL_STARTUP;
    }
    if (source == Source::CommonStartup) {
        return CSIDL_COMMON_STARTUP;
    }
    return std::nullopt;
}

const char* WinIniKeyOf(Source source) {
    if (source == Source::WinIniLoad) {
        return "Load";
    }
    if (source == Source::WinIniRun) {
        return "Run";
    }
    return nullptr;
}

// Creates every missing folder of a path; false when one cannot be made.
bool CreateFolders(const machine::WindowsPath& path) {
    machine::WindowsPath partial;
    partial.drive = path.drive;
    // Walks down from the drive: for C:\A\B it looks at C:\A and then at C:\A\B. A parent has to
    // exist before its child can be made.
    for (const std::string& part : path.parts) {
        partial = partial.child(part);
        std::uint32_t bits = 0;
        fs::Error e = fs::attributes(partial.text(), bits);
        if (e == fs::Error::None) {
            // A file that already bears the folder's name blocks the path.
            if (!(bits & machine::attributes::kDirectory)) {
                return false;
            }
            continue;
        }
        // Folders made before a failure stay where they are.
        if (fs::createFolder(partial.text()) != fs::Error::None) {
            return false;
        }
    }
    return true;
}

SourceChange Failed(std::string problem) {
    return SourceChange{std::move(problem)};
}

}  // namespace

SourceLabels Sources::LoadSourceLabels() const {
    SourceLabels labels;
    for (std::size_t i = 0; i < labels.size(); ++i) {
        labels[i] = language_.SetCaptionfromINI(kLabelKeys[i].key, kLabelKeys[i].fallback);
    }
    return labels;
}

// With no caption 419 in the language file, "RunOnce" gives "Registry(Machine RunOnce)".
std::string Sources::MachineKeyLabel(std::string_view keyName) const {
    return language_.SetCaptionfromINI(419, "Registry") + "(Machine " + std::string(keyName) + ")";
}

std::optional<Source> Sources::RecogniseSource(const StartupEntry& entry) const {
    const SourceLabels labels = LoadSourceLabels();
    const std::string& from = entry.LoadFrom;
    if (from == labels[kLabelUserRun]) {
        return Source::UserRun;
    }
    // Machine keys match in two spellings, the fixed English one and the one with the loaded
    // caption, so an entry recorded in English is still recognised under another language. The
    // root test matters: the UserRun row comes first and is named "Run" too, so without it
    // "Registry(Machine Run)" would be taken for the user's key.
    for (const RegistrySource& r : kRegistrySources) {
        if (r.root == reg::Root::LocalMachine &&
            (from == std::string("Registry(Machine ") + r.keyName + ")" ||
             from == MachineKeyLabel(r.keyName))) {
            return r.source;
        }
    }
    const std::pair<std::size_t, Source> rest[] = {
        {kLabelUserStartup, Source::UserStartup},
        {kLabelCommonStartup, Source::CommonStartup},
        {kLabelWinIniLoad, Source::WinIniLoad},
        {kLabelWinIniRun, Source::WinIniRun},
    };
    for (const auto& [label, source] : rest) {
        if (from == labels[label]) {
            return source;
        }
    }
    // Reached by labels of a language that is not loaded. Removal and writing treat this case
    // differently.
    return std::nullopt;
}

std::optional<std::string> Sources::ShortcutPathOf(Source source, std::string_view taskName,
                                                   std::string* problem) const {
    std::optional<int> folderId = StartupFolderOf(source);
    // Returns without touching problem, so an empty problem beside an empty result means that the
    // source is not a startup folder.
    if (!folderId) {
        return std::nullopt;
    }
    const std::string folder = GetSpecialFolderPath(*folderId);
    const std::string name = std::string(taskName) + ".lnk";
    std::string why;
    if (folder.empty()) {
        why = "the startup folder cannot be found";
    } else if (!machine::isValidName(name)) {
        why = "\"" + name + "\" cannot be a file of the startup folder";
    }
    if (!why.empty()) {
        if (problem != nullptr) {
            *problem = why;
        }
        return std::nullopt;
    }
    return folder + "\\" + name;
}

SourceChange Sources::RemoveFromSource(const StartupEntry& entry) {
    std::optional<Source> source = RecogniseSource(entry);
    // An entry of an unknown source has nothing that could be removed, so this counts as done and
    // the caller may drop it.
    if (!source) {
        return {};
    }
    if (const RegistrySource* r = RegistrySourceOf(*source)) {
        reg_.SetRootKey(RegistryControl::RootKeyOf(r->root));
        // The two parts are joined without a separator, so kRunKeyBase has to end with one.
        reg_.SetKeyPath(std::string(kRunKeyBase) + r->keyName);
        reg_.SetValueName(entry.TaskName);
        reg::Status s = reg_.Delete();
        // A value that is already gone is the state the caller wants.
        if (s == reg::Status::Success || s == reg::Status::FileNotFound) {
            return {};
        }
        return Failed(std::string(reg::describe(s)));
    }
    if (StartupFolderOf(*source)) {
        // Checked before ShortcutPathOf, which would report the same name as a problem and so make
        // the entry impossible to remove.
        if (!machine::isValidName(entry.TaskName + ".lnk")) {
            return {};  // no file of the folder can bear that name
        }
        std::string problem;
        std::optional<std::string> path = ShortcutPathOf(*source, entry.TaskName, &problem);
        if (!path) {
            return Failed(problem);
        }
        fs::Error e = fs::deleteFile(*path);
        if (e == fs::Error::None || e == fs::Error::FileNotFound || e == fs::Error::PathNotFound) {
            return {};
        }
        return Failed(*path + ": " + fs::errorText(e));
    }
    // RecogniseSource yields registry, folder and win.ini sources; the first two have returned, so
    // WinIniKeyOf is not null here. The key is emptied rather than deleted, which leaves a line
    // such as "load=".
    platform::profile::WriteResult w = ClearIniKey("Windows", WinIniKeyOf(*source), WinIniPath());
    return w ? SourceChange{} : Failed(w.message);
}

SourceChange Sources::WriteToSource(const StartupEntry& entry) {
    std::optional<Source> source = RecogniseSource(entry);
    // Here an unknown source is a failure, in contrast to removal: reporting success would let the
    // caller believe that the entry is active.
    if (!source) {
        return Failed("its source \"" + entry.LoadFrom + "\" is not known in this language");
    }
    if (const RegistrySource* r = RegistrySourceOf(*source)) {
        reg_.SetRootKey(RegistryControl::RootKeyOf(r->root));
        reg_.SetKeyPath(std::string(kRunKeyBase) + r->keyName);
        reg_.SetValueName(entry.TaskName);
        // The value data matters for Write alone; RemoveFromSource leaves it as it was.
        reg_.SetValueData(entry.Location);
        reg::Status s = reg_.Write();
        return s == reg::Status::Success ? SourceChange{} : Failed(std::string(reg::describe(s)));
    }
    if (StartupFolderOf(*source)) {
        std::string problem;
        std::optional<std::string> path = ShortcutPathOf(*source, entry.TaskName, &problem);
        if (!path) {
            return Failed(problem);
        }
        // The shortcut gets nothing but its target, as an entry holds no arguments or working
        // folder.
        platform::shell::ShortcutResult w = CreateShortcutFile(*path, entry.Location);
        return w ? SourceChange{} : Failed(w.message);
    }
    // A win.ini key has one value, so this replaces what the key held before.
    platform::profile::WriteResult w =
        WriteIniString("Windows", WinIniKeyOf(*source), WinIniPath(), entry.Location);
    return w ? SourceChange{} : Failed(w.message);
}

std::string Sources::GetSpecialFolderPath(int folder) const {
    machine::KnownFolder known;
    if (folder == CSIDL_STARTUP) {
        known = machine::KnownFolder::Startup;
    } else if (folder == CSIDL_COMMON_STARTUP) {
        known = machine::KnownFolder::CommonStartup;
    } else {
        return {};
    }
    const std::string path = machine::current().knownFolder(known);
    std::optional<machine::WindowsPath> parsed = machine::parsePath(path);
    // Asking for the path also creates the folder when it is missing, so even listing the sources
    // can do so. An empty result covers an unknown id, a path that does not parse and a folder
    // that cannot be made.
    if (!parsed || !CreateFolders(*parsed)) {
        return {};
    }
    return path;
}

std::string Sources::GetWindowsFolder() const {
    return machine::current().knownFolder(machine::KnownFolder::Windows);
}

std::string Sources::WinIniPath() const {
    return GetWindowsFolder() + "\\win.ini";
}

std::string Sources::ReadIniString(std::string_view section, std::string_view key,
                                   std::string_view file) const {
    std::string value = platform::profile::readString(file, section, key, "");
    // A value shorter than two characters counts as empty, so "load=x" yields no entry.
    return value.size() < 2 ? std::string() : value;
}

platform::profile::WriteResult Sources::ClearIniKey(std::string_view section, std::string_view key,
                                                    std::string_view file) {
    return platform::profile::writeString(file, section, key, "");
}

platform::profile::WriteResult Sources::WriteIniString(std::string_view section,
                                                       std::string_view key, std::string_view file,
                                                       std::string_view value) {
    return platform::profile::writeString(file, section, key, value);
}

platform::shell::ShortcutResult Sources::CreateShortcutFile(std::string_view path,
                                                            std::string_view target) {
    platform::shell::Shortcut shortcut;
    shortcut.target = std::string(target);
    return platform::shell::writeShortcut(path, shortcut);
}

}  // namespace bootlister
