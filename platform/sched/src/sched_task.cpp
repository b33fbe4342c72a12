// The work item object: its settings in memory, its triggers, its file, its runs and its
// properties shown through the process's properties handler.
#include "sched_task.h"

#include <optional>
#include <vector>

#include "platform/com_string.h"
#include "sched_call.h"
#include "sched_edit.h"
#include "sched_runs.h"

namespace platform::sched::detail {

namespace {

// A trigger of the work item in memory. Its trigger objects hold it, so they stay bound to it
// when triggers before it are deleted, and learn when it is deleted itself.
struct Slot {
    TriggerRecord record;
    // Set by deleteTrigger and takeTriggers as the slot leaves slots_, and back to false when edit
    // undoes a failed save.
    bool deleted = false;
};

// TriggerObject holds a pointer to its work item and TaskObject's methods create TriggerObjects,
// so one of the two has to be named before it is defined.
class TaskObject;

// Reads and changes one trigger through the slot it shares with its work item. Changes stay in
// memory until the work item is saved.
class TriggerObject : public com::Implements<TaskTrigger> {
  public:
    TriggerObject(com::Ptr<TaskObject> task, std::shared_ptr<Slot> slot)
        : task_(std::move(task)), slot_(std::move(slot)) {}

    HResult read(TriggerRecord* record) override {
        // The record is the caller's: a failure leaves it as it was.
        if (record == nullptr) {
            return com::hr::kInvalidPointer;
        }
        if (HResult r = enter("read"); com::failed(r)) {
            return r;
        }
        if (slot_->deleted) {
            return hr::kTriggerNotFound;
        }
        *record = slot_->record;
        return com::hr::kOk;
    }
    HResult write(const TriggerRecord* record) override {
        if (record == nullptr) {
            return com::hr::kInvalidPointer;
        }
        if (HResult r = enter("write"); com::failed(r)) {
            return r;
        }
        if (slot_->deleted) {
            return hr::kTriggerNotFound;
        }
        if (!validTrigger(*record)) {
            return com::hr::kInvalidArgument;
        }
        slot_->record = *record;
        // The reserved fields are cleared in the stored copy, so whatever the caller left there is
        // neither read back nor written to the file.
        slot_->record.reserved1 = 0;
        slot_->record.reserved2 = 0;
        return com::hr::kOk;
    }
    HResult text(char16_t** text) override {
        if (HResult r = enter("text", text); com::failed(r)) {
            return r;
        }
        if (slot_->deleted) {
            return hr::kTriggerNotFound;
        }
        return handString(describeTrigger(slot_->record), text);
    }

  private:
    // Keeps the work item, which owns the slots, alive.
    com::Ptr<TaskObject> task_;
    // Shared with the work item's list: after deleteTrigger erases the list's pointer, this one
    // keeps the slot and its `deleted` flag readable.
    std::shared_ptr<Slot> slot_;
};

// Holds the settings in item_ and the triggers in slots_. Setters change memory alone; save or an
// accepted edit writes both to the file. Run state goes the other way: the methods that report it
// ask currentRun, passing the file's path, and a save to the own file keeps the record found
// there.
class TaskObject : public com::Implements<Task, PersistFile> {
  public:
    // host_ and path_ are computed through the member store_, because the parameter has already
    // been moved from. This works as long as store_ is declared before them.
    TaskObject(std::shared_ptr<const Store> store, std::u16string_view fileName, WorkItem item)
        : store_(std::move(store)),
          host_(store_->hostOf(fileName)),
          path_(store_->pathOf(fileName)),
          item_(std::move(item)) {
        for (const auto& t : item_.triggers) {
            slots_.push_back(std::make_shared<Slot>(Slot{t, false}));
        }
        // From here the triggers live in slots_ alone. Emptying this list leaves no second, stale
        // one; withTriggers fills a copy when the whole work item is needed.
        item_.triggers.clear();
    }

    // Triggers.

    HResult createTrigger(std::uint16_t* index, TaskTrigger** trigger) override {
        if (HResult r = enter("createTrigger", index, trigger); com::failed(r)) {
            return r;
        }
        if (slots_.size() >= kMaxTriggers) {
            return com::hr::kOutOfMemory;
        }
        // The record is newTrigger's until the caller replaces it through write. With two triggers
        // already there, the new one gets index 2.
        slots_.push_back(std::make_shared<Slot>(Slot{newTrigger(clock::localNow()), false}));
        *index = static_cast<std::uint16_t>(slots_.size() - 1);
        return com::hand(com::make<TriggerObject>(com::Ptr<TaskObject>(this), slots_.back()),
                         trigger);
    }
    HResult deleteTrigger(std::uint16_t index) override {
        if (HResult r = enter("deleteTrigger"); com::failed(r)) {
            return r;
        }
        if (index >= slots_.size()) {
            return hr::kTriggerNotFound;
        }
        // The mark has to precede the erase, which drops the list's pointer. Later triggers move
        // down a place: deleting index 0 of three turns 1 into 0 and 2 into 1, while trigger
        // objects already handed out follow their slots and not the numbers.
        slots_[index]->deleted = true;
        slots_.erase(slots_.begin() + index);
        return com::hr::kOk;
    }
    HResult triggerCount(std::uint16_t* count) override {
        if (HResult r = enter("triggerCount", count); com::failed(r)) {
            return r;
        }
        *count = static_cast<std::uint16_t>(slots_.size());
        return com::hr::kOk;
    }
    HResult trigger(std::uint16_t index, TaskTrigger** trigger) override {
        if (HResult r = enter("trigger", trigger); com::failed(r)) {
            return r;
        }
        if (index >= slots_.size()) {
            return hr::kTriggerNotFound;
        }
        // Two objects asked for at the same index share one slot, so each sees what the other
        // writes.
        return com::hand(com::make<TriggerObject>(com::Ptr<TaskObject>(this), slots_[index]),
                         trigger);
    }
    HResult triggerText(std::uint16_t index, char16_t** text) override {
        if (HResult r = enter("triggerText", text); com::failed(r)) {
            return r;
        }
        if (index >= slots_.size()) {
            return hr::kTriggerNotFound;
        }
        return handString(describeTrigger(slots_[index]->record), text);
    }

    // Run state.

    HResult nextRunTime(clock::LocalTime* time) override {
        if (HResult r = enter("nextRunTime", time); com::failed(r)) {
            return r;
        }
        return nextRunOf(item_.flags, triggers(), clock::localNow(), *time);
    }
    HResult mostRecentRunTime(clock::LocalTime* time) override {
        if (HResult r = enter("mostRecentRunTime", time); com::failed(r)) {
            return r;
        }
        RunRecord run = currentRun(host_, item_.run);
        if (!run.hasRun) {
            return hr::kTaskHasNotRun;
        }
        *time = run.lastRun;
        return com::hr::kOk;
    }
    HResult status(HResult* status) override {
        if (HResult r = enter("status", status); com::failed(r)) {
            return r;
        }
        RunRecord run = currentRun(host_, item_.run);
        clock::LocalTime next;
        // `next` goes unused: the call is made for its result, which tells a work item without
        // valid triggers from one whose runs are over.
        HResult schedule = nextRunOf(item_.flags, triggers(), clock::localNow(), next);
        // The first state that holds wins, so the order matters: a disabled work item that is
        // still running reports kTaskRunning, and one that never ran reports kTaskHasNotRun even
        // if its triggers have no runs left.
        if (run.running()) {
            *status = hr::kTaskRunning;
        } else if ((item_.flags & task_flag::kDisabled) != 0) {
            *status = hr::kTaskDisabled;
        } else if (run.terminated) {
            *status = hr::kTaskTerminated;
        } else if (schedule == hr::kTaskNoValidTriggers) {
            *status = hr::kTaskNotScheduled;
        } else if (!run.hasRun) {
            *status = hr::kTaskHasNotRun;
        } else if (schedule == hr::kTaskNoMoreRuns) {
            *status = hr::kTaskNoMoreRuns;
        } else {
            *status = hr::kTaskReady;
        }
        return com::hr::kOk;
    }
    HResult exitCode(std::uint32_t* code) override {
        if (HResult r = enter("exitCode", code); com::failed(r)) {
            return r;
        }
        RunRecord run = currentRun(host_, item_.run);
        if (!run.hasRun) {
            return hr::kTaskHasNotRun;
        }
        *code = run.exitCode;
        return com::hr::kOk;
    }

    // Settings.

    HResult setComment(const char16_t* text) override {
        return setText("setComment", text, item_.comment);
    }
    HResult comment(char16_t** text) override { return getText("comment", item_.comment, text); }
    HResult setCreator(const char16_t* text) override {
        return setText("setCreator", text, item_.creator);
    }
    HResult creator(char16_t** text) override { return getText("creator", item_.creator, text); }
    HResult setFlags(std::uint32_t flags) override {
        if (HResult r = enter("setFlags"); com::failed(r)) {
            return r;
        }
        if ((flags & ~task_flag::kAll) != 0) {
            return com::hr::kInvalidArgument;
        }
        item_.flags = flags;
        return com::hr::kOk;
    }
    HResult flags(std::uint32_t* flags) override { return getNumber("flags", item_.flags, flags); }
    HResult setIdleWait(std::uint16_t idleMinutes, std::uint16_t deadlineMinutes) override {
        if (HResult r = enter("setIdleWait"); com::failed(r)) {
            return r;
        }
        item_.idleMinutes = idleMinutes;
        item_.idleDeadline = deadlineMinutes;
        return com::hr::kOk;
    }
    HResult idleWait(std::uint16_t* idleMinutes, std::uint16_t* deadlineMinutes) override {
        if (HResult r = enter("idleWait", idleMinutes, deadlineMinutes); com::failed(r)) {
            return r;
        }
        *idleMinutes = item_.idleMinutes;
        *deadlineMinutes = item_.idleDeadline;
        return com::hr::kOk;
    }
    HResult setErrorRetryCount(std::uint16_t) override {
        return notImplemented("setErrorRetryCount");
    }
    HResult errorRetryCount(std::uint16_t*) override { return notImplemented("errorRetryCount"); }
    HResult setErrorRetryInterval(std::uint16_t) override {
        return notImplemented("setErrorRetryInterval");
    }
    HResult errorRetryInterval(std::uint16_t*) override {
        return notImplemented("errorRetryInterval");
    }
    HResult setApplicationName(const char16_t* path) override {
        return setText("setApplicationName", path, item_.applicationName);
    }
    HResult applicationName(char16_t** path) override {
        return getText("applicationName", item_.applicationName, path);
    }
    HResult setParameters(const char16_t* text) override {
        return setText("setParameters", text, item_.parameters);
    }
    HResult parameters(char16_t** text) override {
        return getText("parameters", item_.parameters, text);
    }
    HResult setWorkingDirectory(const char16_t* path) override {
        return setText("setWorkingDirectory", path, item_.workingDirectory);
    }
    HResult workingDirectory(char16_t** path) override {
        return getText("workingDirectory", item_.workingDirectory, path);
    }
    HResult setPriority(std::uint32_t priorityClass) override {
        if (HResult r = enter("setPriority"); com::failed(r)) {
            return r;
        }
        // Compared by equality and not as bits, so one class must be given exactly. `priority::`
        // still finds the constants although this class has a member function of that name,
        // because the lookup of a name before :: passes over functions.
        if (priorityClass != priority::kNormal && priorityClass != priority::kIdle &&
            priorityClass != priority::kHigh && priorityClass != priority::kRealtime) {
            return com::hr::kInvalidArgument;
        }
        item_.priority = priorityClass;
        return com::hr::kOk;
    }
    HResult priority(std::uint32_t* priorityClass) override {
        return getNumber("priority", item_.priority, priorityClass);
    }
    HResult setMaxRunTime(std::uint32_t milliseconds) override {
        if (HResult r = enter("setMaxRunTime"); com::failed(r)) {
            return r;
        }
        item_.maxRunTime = milliseconds;
        return com::hr::kOk;
    }
    HResult maxRunTime(std::uint32_t* milliseconds) override {
        return getNumber("maxRunTime", item_.maxRunTime, milliseconds);
    }

    // Runs.

    HResult run() override {
        if (HResult r = enter("run"); com::failed(r)) {
            return r;
        }
        // Gets the file's path and not item_, so settings changed since the last save are not part
        // of what is passed on.
        return startRun(store_, host_);
    }
    HResult terminate() override {
        if (HResult r = enter("terminate"); com::failed(r)) {
            return r;
        }
        return endRun(*store_, host_, item_.run);
    }

    // Properties.

    HResult edit(OwnerWindow owner) override {
        if (HResult r = enter("edit"); com::failed(r)) {
            return r;
        }
        PropertiesHandler show = propertiesHandler();
        if (!show) {
            return com::hr::kNotImplemented;
        }
        SheetRequest request;
        request.owner = owner;
        request.name = com::toUtf8(nameOf(path_));
        request.creator = com::toUtf8(item_.creator);
        // item_.triggers is empty, so the values shown come from a copy filled from the slots.
        request.values = valuesOf(withTriggers(item_));
        std::optional<SheetValues> answer = show(request);
        if (!answer) {
            return com::hr::kOk;  // cancelled
        }
        // The answer is applied to a copy, made after the handler has returned, so values that
        // applyValues refuses leave item_ unchanged.
        WorkItem edited = item_;
        if (HResult r = applyValues(request.values, *answer, edited); com::failed(r)) {
            return r;
        }
        // The way back needs both lists. takeTriggers overwrites slots in place, so the pointers
        // alone would bring back the new records, and the records alone would lose the objects
        // bound to the slots. If three triggers are cut to one, slot 0 is overwritten and slots 1
        // and 2 are marked and dropped; a failed save restores all three.
        const std::vector<std::shared_ptr<Slot>> slotsBefore = slots_;
        const std::vector<TriggerRecord> before = triggers();
        // Has to come before the save, because saveToOwnFile takes the triggers from slots_ and
        // not from its argument.
        takeTriggers(edited.triggers);
        edited.triggers.clear();
        if (HResult r = saveToOwnFile(edited); com::failed(r)) {
            // The triggers as they were, each with the objects bound to it.
            slots_ = slotsBefore;
            for (std::size_t i = 0; i < slots_.size(); ++i) {
                *slots_[i] = Slot{before[i], false};
            }
            return r;
        }
        // Comes after the write, so a failed save leaves the old settings in memory.
        item_ = std::move(edited);
        return com::hr::kOk;
    }

    // Its file.

    HResult save(const char16_t* path, bool remember) override {
        if (HResult r = enter("save"); com::failed(r)) {
            return r;
        }
        std::u16string_view given(path == nullptr ? u"" : path, com::terminatedLength(path));
        // A null path counts as an empty one: both save to the work item's own file, and
        // `remember` then has no effect.
        if (given.empty()) {
            return saveToOwnFile(item_);
        }
        WorkItem item = withTriggers(item_);
        std::optional<std::filesystem::path> target;
        if (store_->service().toHost) {
            target = store_->service().toHost(com::toUtf8(given));
        }
        if (!target) {
            return com::hr::kPathNotFound;
        }
        // The copy carries the run record as it stands now. It is asked for under the old host_,
        // so this must stay ahead of the change below.
        item.run = currentRun(host_, item_.run);
        if (HResult r = writeWorkItem(*target, item); com::failed(r)) {
            return r;
        }
        if (remember) {
            host_ = *target;
            path_ = given;
            ownFolder_ = false;
        }
        return com::hr::kOk;
    }
    HResult currentFile(char16_t** path) override {
        if (HResult r = enter("currentFile", path); com::failed(r)) {
            return r;
        }
        return handString(path_, path);
    }

  private:
    // enter comes first, so its failure takes precedence over kNotImplemented.
    static HResult notImplemented(std::string_view call) {
        HResult r = enter(call);
        return com::failed(r) ? r : com::hr::kNotImplemented;
    }
    // The length is tested before the assignment, so a text longer than kMaxText leaves the field
    // as it was. A null text is stored as an empty string.
    static HResult setText(std::string_view call, const char16_t* text, std::u16string& field) {
        if (HResult r = enter(call); com::failed(r)) {
            return r;
        }
        std::size_t length = com::terminatedLength(text);
        if (length > kMaxText) {
            return com::hr::kInvalidArgument;
        }
        field.assign(text == nullptr ? u"" : text, length);
        return com::hr::kOk;
    }
    static HResult getText(std::string_view call, const std::u16string& field, char16_t** out) {
        if (HResult r = enter(call, out); com::failed(r)) {
            return r;
        }
        return handString(field, out);
    }
    static HResult getNumber(std::string_view call, std::uint32_t field, std::uint32_t* out) {
        if (HResult r = enter(call, out); com::failed(r)) {
            return r;
        }
        *out = field;
        return com::hr::kOk;
    }

    // The triggers it has now.
    std::vector<TriggerRecord> triggers() const {
        std::vector<TriggerRecord> records;
        // Goes in list order, so a record's place in the result is its trigger's index; the
        // restoring loop in edit relies on that.
        for (const auto& slot : slots_) {
            records.push_back(slot->record);
        }
        return records;
    }
    // The work item with the triggers it has now.
    WorkItem withTriggers(const WorkItem& settings) const {
        WorkItem item = settings;
        item.triggers = triggers();
        return item;
    }
    // Takes the triggers the properties handler left: each slot keeps its trigger objects
    // bound to the trigger at its place; slots past the new count are deleted.
    void takeTriggers(const std::vector<TriggerRecord>& records) {
        // With three slots and two records, slots 0 and 1 get new records and slot 2 is marked and
        // dropped. With one slot and two records, slot 0 is overwritten and a second slot is
        // added.
        for (std::size_t i = 0; i < records.size(); ++i) {
            if (i < slots_.size()) {
                slots_[i]->record = records[i];
            } else {
                slots_.push_back(std::make_shared<Slot>(Slot{records[i], false}));
            }
        }
        while (slots_.size() > records.size()) {
            slots_.back()->deleted = true;
            slots_.pop_back();
        }
    }

    // Writes the work item to its own file. Its run record belongs to the service and is
    // kept as the file has it.
    HResult saveToOwnFile(const WorkItem& settings) {
        WorkItem item = withTriggers(settings);
        std::unique_ptr<FileLock> lock;
        if (ownFolder_) {
            // Held from before the read until the function returns. If it covered the write alone,
            // a run recorded by another process between the two would be overwritten with the
            // older record.
            lock = store_->lock();
        }
        WorkItem onDisk;
        // When the file is missing or cannot be read as a work item, the run record in `settings`
        // stays and the write goes ahead, which is how a new work item gets its first file.
        if (com::succeeded(readWorkItem(host_, onDisk))) {
            item.run = onDisk.run;
        }
        return writeWorkItem(host_, item);
    }

    std::shared_ptr<const Store> store_;
    // host_ and path_ name one file, in the host's syntax and in the system's, so they must change
    // together, as they do in save once the write has succeeded.
    std::filesystem::path host_;
    std::u16string path_;
    // Whether its file is in the Tasks folder (not a copy saved elsewhere and remembered).
    bool ownFolder_ = true;
    WorkItem item_;
    // A trigger's place here is its index. Trigger objects share the slots, so a change to a
    // trigger goes into its slot and does not replace the pointer.
    std::vector<std::shared_ptr<Slot>> slots_;
};

}  // namespace

// Builds the object in memory and writes nothing; the file comes with the first save or accepted
// edit.
com::Ptr<Task> makeTask(std::shared_ptr<const Store> store, std::u16string_view fileName,
                        WorkItem item) {
    return com::make<TaskObject>(std::move(store), fileName, std::move(item));
}

}  // namespace platform::sched::detail
