// The startup list of the main form and what the form does with it: listing the sources,
// marking rows, applying the marks, resetting them, and the entry files.
//
// Nothing a mark does touches the system: the row buttons only change a row's Status. At
// every listing a snapshot of the rows is taken; ApplyNow compares each row with the
// snapshot entry at its position and takes entries out of, or writes them back to, their
// sources. Entries switched off are kept in SaveProf.pro in the Windows folder, which is
// written before any source changes, so an entry is never in neither place. An Apply cut
// short after a source changed can leave an entry in both; the next listing shows it once, as
// its source holds it, and takes it out of the file.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bootlister/entry_file.h"
#include "bootlister/sources.h"
#include "bootlister/startup_entry.h"
#include "platform/registry.h"
#include "platform/session.h"

namespace bootlister {

class LanguagePack;

// An entry Apply could not change, and why. It keeps its previous state.
struct EntryFailure {
    StartupEntry entry;
    std::string problem;
};

struct ApplyResult {
    // False when nothing was changed because SaveProf.pro could not be written (or could
    // not be read at the last listing, so writing it would lose what it holds).
    bool applied = true;
    // Why SaveProf.pro could not be written or brought up to date.
    std::string fileProblem;
    std::vector<EntryFailure> failures;
    // Log off and restart: what the system answered the request to end the session; empty
    // when it was not asked because something could not be applied.
    std::optional<platform::session::Status> sessionEnd;

    bool Ok() const { return applied && fileProblem.empty() && failures.empty(); }
    // What to tell the user; empty when all went well.
    std::string Message() const;
};

enum class AddTaskResult {
    Added,
    Incomplete,  // no location, or no name where one is needed (message 411)
    Refused,     // a text the source cannot hold; see the problem text
};

class StartupList {
  public:
    explicit StartupList(const LanguagePack& language);

    // The rows of the list view, in order: TaskName is the row's text, the other five its
    // sub-items.
    const std::vector<StartupEntry>& Rows() const { return rows_; }
    // The entries as of the last listing or Apply, by row position.
    const std::vector<StartupEntry>& Snapshot() const { return snapshot_; }
    // The source labels loaded by the last listing.
    const SourceLabels& Labels() const { return labels_; }
    Sources& GetSources() { return sources_; }

    // --- listing -------------------------------------------------------------------------
    // Rebuilds the list from the system: the labels, the five Run keys, win.ini, the two
    // startup folders, then SaveProf.pro; then takes a new snapshot.
    void ListAllSources();
    void SetRegRunIntoList(platform::registry::Root root, std::string_view keyName);
    void SetWinIniIntoList();
    void SetStartupFolderIntoList();
    // Appends the entries of SaveProf.pro, but for those the sources listed so far hold
    // (which it then drops from the file).
    void LoadDisabledList();
    void SnapshotList(std::vector<StartupEntry>& target) const;
    void Clear() { rows_.clear(); }

    // --- marks ---------------------------------------------------------------------------
    // The Disable/Enable button: an Enabled row becomes Disabled, any other Enabled.
    void ToggleStatus(std::size_t row);
    // The Remove button: the row becomes Remove.
    void MarkRemove(std::size_t row);
    // Whether Add Task takes a name for the chosen source label (not for the two win.ini
    // sources, whose task name is their label).
    bool TaskNameEditable(std::string_view label) const;
    // Add Task's "&Add": appends an Enabled row for the chosen source label.
    AddTaskResult AddTask(std::string_view name, std::string_view label, std::string_view location,
                          std::string* problem = nullptr);

    // --- applying ------------------------------------------------------------------------
    ApplyResult ApplyNow();
    // Back to the state of the last Apply (or listing): the snapshot's entries that are not
    // switched off, then SaveProf.pro's; then a new snapshot.
    void ResetAll();
    // "Apply and &LogOff" and "Apply and &Restart Windows". The session is ended only when
    // everything was applied, so the user sees what went wrong otherwise.
    ApplyResult ApplyAndLogOff();
    ApplyResult ApplyAndRestart();

    // --- entry files ---------------------------------------------------------------------
    std::string SaveProfPath() const;
    // Writes the rows kept only in SaveProf.pro to it, or deletes it when there are none.
    FileResult SaveDisabledList();
    // "&Save to profile": every row to the chosen file; an empty path writes nothing.
    FileResult SaveToProfile(std::string_view path) const;
    // "&Load from profile": the list becomes the file's entries; the snapshot stays. A file
    // that cannot be read leaves the list as it was.
    FileResult LoadFromProfile(std::string_view path);

  private:
    FileResult WriteKeptEntries(const std::vector<StartupEntry>& entries);
    ApplyResult ApplyAndEnd(int option);

    const LanguagePack& language_;
    Sources sources_;
    SourceLabels labels_;
    std::vector<StartupEntry> rows_;
    std::vector<StartupEntry> snapshot_;
    // Why SaveProf.pro could not be read at the last listing; Apply is refused meanwhile.
    std::string disabledListProblem_;
};

}  // namespace bootlister
