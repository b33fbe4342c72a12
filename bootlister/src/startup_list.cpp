/*
 * Builds and edits the list of startup entries that the user sees. ListAllSources gathers rows
 * from the registry, win.ini, the startup folders and the file of disabled entries, then copies
 * them into snapshot_ as the state to compare with later. ToggleStatus, MarkRemove, AddTask and
 * LoadFromProfile change rows_ in memory and leave the sources and the snapshot alone. Entries
 * marked as disabled live in SaveProf.pro in the Windows folder, while a profile is a file of the
 * whole list at a path the caller gives.
 */
#include "bootlister/startup_list.h"

#include <algorithm>

#include "bootlister/language.h"
#include "platform/fs.h"
#include "platform/machine.h"
#include "platform/shell_link.h"

namespace bootlister {
namespace {

namespace fs = platform::fs;
namespace reg = platform::registry;
namespace attr = platform::machine::attributes;

}  // namespace

StartupList::StartupList(const LanguagePack& language) : language_(language), sources_(language) {}

void StartupList::ListAllSources() {
    rows_.clear();
    // Loaded before the rows, because the three listing steps below read labels_ for LoadFrom.
    labels_ = sources_.LoadSourceLabels();
    SetRegRunIntoList(reg::Root::CurrentUser, "Run");
    for (const char* key : {"Run", "RunOnce", "RunOnceEx", "RunServices"}) {
        SetRegRunIntoList(reg::Root::LocalMachine, key);
    }
    SetWinIniIntoList();
    SetStartupFolderIntoList();
    // Has to follow the other sources: it drops file entries that match a row already listed. The
    // snapshot comes last so that it covers both kinds.
    LoadDisabledList();
    SnapshotList(snapshot_);
}

void StartupList::SetRegRunIntoList(reg::Root root, std::string_view keyName) {
    const std::string path = std::string(kRunKeyBase) + std::string(keyName);
    reg::Key key = reg::root(root).open(path, reg::Access::QueryValue);
    reg::KeyInfo info;
    // A key that is missing or cannot be read adds no rows and is not reported.
    if (!key || key.queryInfo(info) != reg::Status::Success) {
        return;
    }
    const bool user = root == reg::Root::CurrentUser;
    const std::string enabled = language_.SetCaptionfromINI(413, "Enabled");
    const std::string loadFrom = user ? labels_[kLabelUserRun] : sources_.MachineKeyLabel(keyName);
    const std::string who = user ? language_.SetCaptionfromINI(415, "Current User")
                                 : language_.SetCaptionfromINI(416, "All Users");
    // This fallback says "logs On", whereas startup folder rows say "Logs On". The text is written
    // to SaveProf.pro and SameEntry compares it exactly, so a new spelling would no longer match
    // records already on disk.
    const std::string when = user ? language_.SetCaptionfromINI(418, "Current User logs On")
                                  : language_.SetCaptionfromINI(420, "Any User Logs On");
    RegistryControl& control = sources_.Registry();
    for (std::uint32_t i = 0; i < info.valueCount; ++i) {
        reg::Value value;
        // One unreadable value is skipped and the rest are still listed.
        if (key.enumValue(i, value) != reg::Status::Success) {
            continue;
        }
        // The name is kept exactly as stored, so the value can be found again.
        control.SetRootKey(RegistryControl::RootKeyOf(root));
        control.SetKeyPath(path);
        control.SetValueName(value.name);
        // Enumeration supplies the name and the control supplies the data as text, so a DWORD
        // appears as a decimal number. Read gets no status pointer here; a failed read gives a row
        // with an empty Location.
        rows_.push_back(StartupEntry{value.name, enabled, loadFrom, who, when, control.Read()});
    }
}

void StartupList::SetWinIniIntoList() {
    const std::string file = sources_.WinIniPath();
    struct Line {
        const char* key;
        const char* taskName;
        std::size_t label;
        const char* who;
    };
    // The task names are fixed and not translated, unlike the label beside them.
    const Line lines[] = {{"Load", "Win.ini Load", kLabelWinIniLoad, "All Users"},
                          {"Run", "Win.ini Run", kLabelWinIniRun, "All users"}};
    for (const Line& line : lines) {
        std::string value = sources_.ReadIniString("Windows", line.key, file);
        // Disabling an entry leaves "load=" behind, which must not come back as a row.
        if (value.empty()) {
            continue;
        }
        rows_.push_back(
            StartupEntry{line.taskName, language_.SetCaptionfromINI(413, "Enabled"),
                         labels_[line.label], language_.SetCaptionfromINI(416, line.who),
                         language_.SetCaptionfromINI(420, "Any User Logs On"), std::move(value)});
    }
}

void StartupList::SetStartupFolderIntoList() {
    struct Folder {
        int id;
        Source source;
        std::size_t label;
    };
    const Folder folders[] = {{CSIDL_STARTUP, Source::UserStartup, kLabelUserStartup},
                              {CSIDL_COMMON_STARTUP, Source::CommonStartup, kLabelCommonStartup}};
    const std::string enabled = language_.SetCaptionfromINI(413, "Enabled");
    for (const Folder& f : folders) {
        const std::string folder = sources_.GetSpecialFolderPath(f.id);
        if (folder.empty()) {
            continue;  // without a folder there is nothing to list
        }
        const bool user = f.source == Source::UserStartup;
        const std::string who = user ? language_.SetCaptionfromINI(415, "Current User")
                                     : language_.SetCaptionfromINI(416, "All Users");
        const std::string when = user ? language_.SetCaptionfromINI(418, "Current User Logs On")
                                      : language_.SetCaptionfromINI(420, "Any User Logs On");
        fs::Finder finder;
        fs::FindData data;
        for (fs::Error e = finder.first(folder + "\\*.*", data); e == fs::Error::None;
             e = finder.next(data)) {
            // Passes over subfolders as well as hidden and system files, which is what desktop.ini
            // usually is.
            if (data.attributes & (attr::kDirectory | attr::kHidden | attr::kSystem)) {
                continue;
            }
            std::string name = data.name;
            if (name.find(".lnk", 1) != std::string::npos) {
                name.resize(name.size() - 4);
            }
            std::string target;
            // The path is rebuilt from the task name, so it is the one that a later removal or
            // write will use. When there is no such path or the shortcut cannot be read, the row
            // is listed with an empty target.
            if (std::optional<std::string> link = sources_.ShortcutPathOf(f.source, name)) {
                platform::shell::Shortcut shortcut;
                if (platform::shell::readShortcut(*link, shortcut)) {
                    target = std::move(shortcut.target);
                }
            }
            rows_.push_back(
                StartupEntry{std::move(name), enabled, labels_[f.label], who, when, target});
        }
        finder.close();
    }
}

void StartupList::LoadDisabledList() {
    std::vector<StartupEntry> entries;
    FileResult read = ReadEntryFile(SaveProfPath(), entries);
    // A missing file is the normal case when nothing is disabled, so it leaves no problem text.
    disabledListProblem_ = read || read.missing ? std::string() : read.problem;
    // An Apply that was cut short between changing a source and rewriting the file leaves
    // the entry in both places. The source is what Windows starts, so the entry is listed
    // once, as its source holds it, and the file loses its stale copy.
    const std::size_t listed = rows_.size();
    const auto inSource = [&](const StartupEntry& entry) {
        return std::any_of(rows_.begin(), rows_.begin() + static_cast<std::ptrdiff_t>(listed),
                           [&](const StartupEntry& row) { return row.SameEntry(entry); });
    };
    // A file that cannot be repaired now is rewritten whole by the next Apply.
    if (std::erase_if(entries, inSource) > 0) {
        WriteKeptEntries(entries);
    }
    rows_.insert(rows_.end(), entries.begin(), entries.end());
}

void StartupList::SnapshotList(std::vector<StartupEntry>& target) const {
    target = rows_;
}

void StartupList::ToggleStatus(std::size_t row) {
    // A stale index is ignored, here and in MarkRemove.
    if (row >= rows_.size()) {
        return;
    }
    const StatusTexts texts = StatusTexts::Load(language_);
    StartupEntry& entry = rows_[row];
    // Whatever is not the Enabled text becomes Enabled. That takes in Remove, so a toggle undoes
    // that mark, and status words of another language.
    entry.Status = entry.Status == texts.Enabled ? texts.Disabled : texts.Enabled;
}

void StartupList::MarkRemove(std::size_t row) {
    if (row < rows_.size()) {
        rows_[row].Status = StatusTexts::Load(language_).Remove;
    }
}

bool StartupList::TaskNameEditable(std::string_view label) const {
    const SourceLabels labels = sources_.LoadSourceLabels();
    // A win.ini key holds one value and its label serves as the task name, so there is no name to
    // choose.
    return label != labels[kLabelWinIniLoad] && label != labels[kLabelWinIniRun];
}

AddTaskResult StartupList::AddTask(std::string_view name, std::string_view label,
                                   std::string_view location, std::string* problem) {
    const bool editable = TaskNameEditable(label);
    // A name is asked for just where it can be edited; a win.ini task with an empty name is
    // complete.
    if (location.empty() || (editable && name.empty())) {
        return AddTaskResult::Incomplete;
    }
    StartupEntry entry;
    // For "Win.ini Run" a given name such as "ignored" is replaced by the label.
    entry.TaskName = std::string(editable ? name : label);
    entry.Status = language_.SetCaptionfromINI(413, "Enabled");
    entry.LoadFrom = std::string(label);
    entry.User = language_.SetCaptionfromINI(414, "") == label
                     ? language_.SetCaptionfromINI(415, "")
                     : language_.SetCaptionfromINI(416, "");
    entry.When = language_.SetCaptionfromINI(417, "");
    entry.Location = std::string(location);

    std::string why;
    if (entry.HasLineBreak()) {
        why = "a task name or location cannot hold a line break";
    } else if (std::optional<Source> source = sources_.RecogniseSource(entry);
               source == Source::UserStartup || source == Source::CommonStartup) {
        sources_.ShortcutPathOf(*source, entry.TaskName, &why);
    }
    if (!why.empty()) {
        if (problem != nullptr) {
            *problem = why;
        }
        return AddTaskResult::Refused;
    }
    // The snapshot lacks this row until an Apply takes it over, which marks the task as new.
    rows_.push_back(std::move(entry));
    return AddTaskResult::Added;
}

std::string StartupList::SaveProfPath() const {
    return sources_.GetWindowsFolder() + "\\SaveProf.pro";
}

FileResult StartupList::WriteKeptEntries(const std::vector<StartupEntry>& entries) {
    // With nothing disabled the file is removed rather than left empty.
    if (entries.empty()) {
        return DeleteEntryFile(SaveProfPath());
    }
    return WriteEntryFile(entries, SaveProfPath(), entries.size());
}

FileResult StartupList::SaveDisabledList() {
    const StatusTexts texts = StatusTexts::Load(language_);
    std::vector<StartupEntry> kept;
    for (const StartupEntry& row : rows_) {
        // Rows are kept in list order, which becomes the order in the file.
        if (texts.KeptInFile(row.Status)) {
            kept.push_back(row);
        }
    }
    return WriteKeptEntries(kept);
}

FileResult StartupList::SaveToProfile(std::string_view path) const {
    std::vector<StartupEntry> entries;
    // The rows are saved with their pending marks, so a profile can also hold entries marked
    // Remove.
    SnapshotList(entries);
    return WriteEntryFile(entries, path, entries.size());
}

FileResult StartupList::LoadFromProfile(std::string_view path) {
    std::vector<StartupEntry> entries;
    FileResult read = ReadEntryFile(path, entries);
    // Read into a local list first, so a failed read leaves the rows alone. The snapshot is not
    // replaced: the next Apply still has to compare with what was last applied.
    if (read) {
        rows_ = std::move(entries);
    }
    return read;
}

}  // namespace bootlister
