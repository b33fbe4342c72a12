// Applying the marks of the startup list to the sources, and resetting them.
#include <algorithm>

#include "bootlister/exit_windows.h"
#include "bootlister/language.h"
#include "bootlister/startup_list.h"
#include "platform/crash_point.h"

namespace bootlister {
namespace {

enum class Operation { None, Remove, Write };

// What Apply does with one row, and the state the row falls back to when it cannot.
struct Step {
    Operation operation = Operation::None;
    std::string fallback;
};

// The text SaveProf.pro keeps for a row while its source changes: the row as it will be
// when the change fails, where that state lives only in the file.
std::optional<StartupEntry> RecordWhileChanging(const StartupEntry& row, const Step& step,
                                                const StatusTexts& texts) {
    StartupEntry record = row;
    if (texts.KeptInFile(row.Status)) {
        return record;
    }
    if (step.operation != Operation::None && texts.KeptInFile(step.fallback)) {
        record.Status = step.fallback;
        return record;
    }
    return std::nullopt;
}

}  // namespace

std::string ApplyResult::Message() const {
    std::string text;
    if (!applied) {
        text = "The list of switched-off entries could not be saved (" + fileProblem +
               "). No change was applied.";
        return text;
    }
    if (!fileProblem.empty()) {
        text = "The list of switched-off entries could not be brought up to date (" + fileProblem +
               "); it may still list entries that are switched on.";
    }
    if (!failures.empty()) {
        if (!text.empty()) {
            text += "\r\n\r\n";
        }
        text += "These entries could not be changed and keep their previous state:";
        for (const EntryFailure& f : failures) {
            text += "\r\n" + f.entry.TaskName + " (" + f.entry.LoadFrom + "): " + f.problem;
        }
    }
    return text;
}

ApplyResult StartupList::ApplyNow() {
    ApplyResult result;
    if (!disabledListProblem_.empty()) {
        result.applied = false;
        result.fileProblem = disabledListProblem_;
        return result;
    }
    const StatusTexts texts = StatusTexts::Load(language_);
    std::vector<StartupEntry> rows = rows_;

    // Each row is compared with the snapshot entry at its own position. A row that a
    // loaded profile put where the snapshot holds another entry is compared with the
    // snapshot's entry of its own, when there is one, and counts as new otherwise.
    std::vector<const StartupEntry*> previous(rows.size(), nullptr);
    std::vector<bool> matched(snapshot_.size(), false);
    for (std::size_t n = 0; n < rows.size() && n < snapshot_.size(); ++n) {
        if (rows[n].SameEntry(snapshot_[n])) {
            previous[n] = &snapshot_[n];
            matched[n] = true;
        }
    }
    for (std::size_t n = 0; n < rows.size(); ++n) {
        for (std::size_t k = 0; previous[n] == nullptr && k < snapshot_.size(); ++k) {
            if (!matched[k] && rows[n].SameEntry(snapshot_[k])) {
                previous[n] = &snapshot_[k];
                matched[k] = true;
            }
        }
    }
    // A switched-off entry lives only in SaveProf.pro: when a loaded profile left it out,
    // it goes back at the end of the list, still switched off.
    for (std::size_t k = 0; k < snapshot_.size(); ++k) {
        if (!matched[k] && texts.KeptInFile(snapshot_[k].Status)) {
            rows.push_back(snapshot_[k]);
            previous.push_back(&snapshot_[k]);
        }
    }

    std::vector<Step> steps(rows.size());
    for (std::size_t n = 0; n < rows.size(); ++n) {
        const std::string& status = rows[n].Status;
        Step& step = steps[n];
        if (previous[n] != nullptr) {
            if (status == previous[n]->Status) {
                continue;
            }
            step.fallback = previous[n]->Status;
            if (status == texts.Remove || status == texts.Disabled) {
                step.operation = Operation::Remove;
            } else if (status == texts.Enabled) {
                step.operation = Operation::Write;
            }
        } else if (status == texts.Enabled) {
            // A new row that cannot be written is kept switched off.
            step.operation = Operation::Write;
            step.fallback = texts.Disabled;
        }
    }

    // Switching off is refused where the entry could not be brought back: a text with a
    // line break cannot be kept in the file, and a shortcut whose target is unknown
    // cannot be made again.
    for (std::size_t n = 0; n < rows.size(); ++n) {
        if (steps[n].operation != Operation::Remove || rows[n].Status != texts.Disabled) {
            continue;
        }
        std::string why;
        std::optional<Source> source = sources_.RecogniseSource(rows[n]);
        if (rows[n].HasLineBreak()) {
            why = "a text of the entry holds a line break, so it cannot be kept while switched off";
        } else if ((source == Source::UserStartup || source == Source::CommonStartup) &&
                   rows[n].Location.empty()) {
            why = "the shortcut's target is not known, so it could not be made again";
        }
        if (!why.empty()) {
            result.failures.push_back(EntryFailure{rows[n], why});
            rows[n].Status = steps[n].fallback;
            steps[n] = Step{};
        }
    }

    // SaveProf.pro first: every entry that is, or may stay, switched off is on record
    // before any source changes.
    std::vector<StartupEntry> record;
    for (std::size_t n = 0; n < rows.size(); ++n) {
        if (std::optional<StartupEntry> r = RecordWhileChanging(rows[n], steps[n], texts)) {
            record.push_back(std::move(*r));
        }
    }
    if (FileResult saved = WriteKeptEntries(record); !saved) {
        result.applied = false;
        result.fileProblem = saved.problem;
        result.failures.clear();
        return result;
    }

    for (std::size_t n = 0; n < rows.size(); ++n) {
        if (steps[n].operation == Operation::None) {
            continue;
        }
        SourceChange change = steps[n].operation == Operation::Remove
                                  ? sources_.RemoveFromSource(rows[n])
                                  : sources_.WriteToSource(rows[n]);
        if (!change) {
            result.failures.push_back(EntryFailure{rows[n], change.problem});
            rows[n].Status = steps[n].fallback;
        }
    }
    platform::process::crashPoint("bootlister-sources-changed");

    // Rows marked Remove leave the list; the snapshot is the list as applied.
    std::erase_if(rows, [&](const StartupEntry& row) { return row.Status == texts.Remove; });
    rows_ = std::move(rows);
    SnapshotList(snapshot_);

    std::vector<StartupEntry> kept;
    std::copy_if(rows_.begin(), rows_.end(), std::back_inserter(kept),
                 [&](const StartupEntry& row) { return texts.KeptInFile(row.Status); });
    if (kept != record) {
        if (FileResult saved = WriteKeptEntries(kept); !saved) {
            result.fileProblem = saved.problem;
        }
    }
    return result;
}

void StartupList::ResetAll() {
    const StatusTexts texts = StatusTexts::Load(language_);
    rows_.clear();
    for (const StartupEntry& entry : snapshot_) {
        if (!texts.KeptInFile(entry.Status)) {
            rows_.push_back(entry);
        }
    }
    LoadDisabledList();
    SnapshotList(snapshot_);
}

ApplyResult StartupList::ApplyAndEnd(int option) {
    ApplyResult result = ApplyNow();
    if (!result.Ok()) {
        return result;
    }
    SaveDisabledList();
    result.sessionEnd = clsExitWindows().ExitWindows(option);
    return result;
}

ApplyResult StartupList::ApplyAndLogOff() {
    return ApplyAndEnd(clsExitWindows::kLogOff);
}

ApplyResult StartupList::ApplyAndRestart() {
    return ApplyAndEnd(clsExitWindows::kRestart);
}

}  // namespace bootlister
