// The task scheduler service: scheduler, work items, triggers and the enumerator.
#include "platform/sched.h"

#include <algorithm>
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/atomic_file.h"
#include "platform/com_string.h"
#include "platform/com_variant.h"
#include "platform/machine.h"
#include "platform/process.h"
#include "platform/process_probe.h"
#include "platform/sched_sheet.h"
#include "platform/text.h"
#include "sched_internal.h"

namespace platform::sched {

namespace {

using detail::RunRecord;
using detail::WorkItem;

// The test injection point; the libraries a program loads share this layer, and so this hook.
std::mutex g_faultMutex;
// The current hook, empty when none is set. Reads and writes go through `g_faultMutex`; `fault`
// takes its own copy of it.
FaultHook g_fault;

// Asks the injected hook about a call by name and hands back its failure. Interface methods call
// this before they change stored state, so an injected failure leaves the work item and its file
// as they were.
HResult fault(std::string_view call) {
    FaultHook hook;
    {
        // The lock covers the copy and not the call below. `std::mutex` is not recursive, so a
        // hook that itself used the service or called `setFault` would otherwise deadlock here.
        std::lock_guard lock(g_faultMutex);
        hook = g_fault;
    }
    if (!hook) {
        return com::hr::ok;
    }
    HResult r = hook(call);
    // A success code from the hook is flattened to plain ok, so a hook can make a call fail but
    // cannot choose which success it reports.
    return com::failed(r) ? r : com::hr::ok;
}

constexpr std::u16string_view kExtension = u".job";

// Ignores case, so "Backup.JOB" counts as a file name just as "Backup.job" does.
bool endsWithExtension(std::u16string_view name) {
    return text::endsWithNoCase(name, kExtension);
}

// Whether a work item's name can be a file name on the desktop system.
bool validName(std::u16string_view name) {
    // The empty check has to come first, because `back()` on an empty view is undefined. A
    // trailing space or dot is refused here for the name without its extension, so "Backup." fails
    // even though "Backup..job" would not end in a dot.
    if (name.empty() || name.size() > 240 || name.back() == u' ' || name.back() == u'.') {
        return false;
    }
    for (char16_t c : name) {
        // The control character test covers 0x00 to 0x1F. Refusing both slashes and the colon also
        // keeps a name from reaching outside the Tasks folder when `Store::hostOf` appends it.
        if (c < 0x20 || std::u16string_view(u"\\/:*?\"<>|").find(c) != std::u16string_view::npos) {
            return false;
        }
    }
    // Device names stay devices whatever extension follows them.
    std::u16string_view stem = name.substr(0, name.find(u'.'));
    // The comparison uses the part before the first dot, so "nul.backup" is refused while
    // "nullify" passes. Without a dot, `find` gives npos and the stem is the whole name.
    for (std::u16string_view device : {u"CON", u"PRN", u"AUX", u"NUL"}) {
        if (text::equalNoCase(stem, device)) {
            return false;
        }
    }
    // Just the four-character forms with a digit from 1 to 9 are devices: "COM1" and "lpt9.old"
    // are refused, "COM0" and "COM10" pass.
    if (stem.size() == 4 &&
        (text::equalNoCase(stem.substr(0, 3), u"COM") || text::equalNoCase(stem.substr(0, 3), u"LPT"))) {
        if (stem[3] >= u'1' && stem[3] <= u'9') {
            return false;
        }
    }
    // The host counts bytes where the check above counts UTF-16 units. With three-byte characters,
    // 83 of them give 249 + 4 = 253 bytes and pass; 84 give 252 + 4 = 256 and are refused.
    return com::toUtf8(name).size() + kExtension.size() <= 255;
}

// The file name of a work item given by name, with or without ".job"; empty when the name
// cannot be a work item's.
std::optional<std::u16string> fileNameOf(const char16_t* given) {
    // Yields one normal form for lookups: "Backup", "Backup.job" and "Backup.JOB" all become
    // "Backup.job". One extension at most is taken off, so "a.job.job" stays a work item named
    // "a.job". A bare ".job" leaves an empty base, which `validName` refuses.
    std::u16string_view name(given == nullptr ? u"" : given, com::terminatedLength(given));
    std::u16string_view base =
        endsWithExtension(name) ? name.substr(0, name.size() - kExtension.size()) : name;
    if (!validName(base)) {
        return std::nullopt;
    }
    return std::u16string(base) + std::u16string(kExtension);
}

// Reduces a host file error to the service's result codes. A missing file becomes a path error
// here, so `readWorkItem` tests for that case itself before calling this; other errors without a
// case of their own end as the general failure.
HResult fromError(const std::error_code& ec) {
    if (ec == std::errc::no_such_file_or_directory) {
        return com::hr::pathNotFound;
    }
    if (ec == std::errc::permission_denied || ec == std::errc::read_only_file_system ||
        ec == std::errc::operation_not_permitted) {
        return com::hr::accessDenied;
    }
    if (ec == std::errc::not_enough_memory) {
        return com::hr::outOfMemory;
    }
    if (ec == std::errc::no_space_on_device) {
        return com::fromSystemError(112);  // the disk is full
    }
    return com::hr::fail;
}

// Copies text into task memory for the caller to free. Callers that clear their out pointer first
// may pass null through to here, where it is reported.
HResult handString(std::u16string_view text, char16_t** out) {
    if (out == nullptr) {
        return com::hr::invalidPointer;
    }
    *out = com::taskString(text);
    return *out == nullptr ? com::hr::outOfMemory : com::hr::ok;
}

// The work item files of the folder ("<name>.job"), sorted; of names that differ only in
// case the first in byte order is taken, and names the desktop system cannot have are left out.
HResult listWorkItems(const std::filesystem::path& folder, std::vector<std::u16string>& names) {
    // The list is rebuilt from nothing, so entries the caller had in it are dropped even when the
    // listing then fails.
    names.clear();
    std::error_code ec;
    // A folder that does not exist yet is an empty store and not an error: it is created by
    // `Store::lock` on the first write, not by `connect`.
    if (!std::filesystem::exists(folder, ec)) {
        return com::hr::ok;
    }
    std::filesystem::directory_iterator it(folder, ec);
    if (ec) {
        return fromError(ec);
    }
    std::vector<std::string> files;
    for (; it != std::filesystem::directory_iterator(); it.increment(ec)) {
        if (ec) {
            return fromError(ec);
        }
        if (it->is_regular_file(ec)) {
            files.push_back(it->path().filename().string());
        }
    }
    // In the order the desktop system lists a folder: without regard to case.
    std::sort(files.begin(), files.end(), [](const std::string& a, const std::string& b) {
        // Names equal but for case fall back to byte order, which makes the choice below
        // repeatable. Of "Backup.job" and "BACKUP.job" the second sorts first, since 'A' is 0x41
        // and 'a' is 0x61, and it is the one listed.
        const int order = text::compareNoCase(a, b);
        return order != 0 ? order < 0 : a < b;
    });
    for (const auto& file : files) {
        std::u16string name = com::toUtf16(file);
        // The round trip through UTF-16 drops names whose bytes do not survive conversion:
        // `hostOf` would build a different path from them and miss the file. The extension test
        // comes before the `substr`, whose length would wrap for a name shorter than ".job"; it
        // also drops the store's own ".sched.lock".
        if (!endsWithExtension(name) || com::toUtf8(name) != file ||
            !validName(std::u16string_view(name).substr(0, name.size() - kExtension.size()))) {
            continue;
        }
        // Relies on the sort above: the first spelling seen is kept and later ones that differ in
        // case are passed over.
        bool seen = std::any_of(names.begin(), names.end(),
                                [&](const auto& other) { return text::equalNoCase(other, name); });
        if (!seen) {
            names.push_back(std::move(name));
        }
    }
    return com::hr::ok;
}

// The settings of one service and the lookups built on them. It is shared as const by the
// scheduler, its tasks and the threads that wait for programs, so it outlives whichever of them
// goes first.
struct Store {
    Service service;

    // Expects a file name already checked by `fileNameOf` or taken from `listWorkItems`; it does
    // no checking of its own.
    std::filesystem::path hostOf(std::u16string_view fileName) const {
        return service.tasksFolder / com::toUtf8(fileName);
    }
    std::u16string pathOf(std::u16string_view fileName) const {
        return com::toUtf16(service.tasksPath) + u"\\" + std::u16string(fileName);
    }
    // The file name on disk of a work item, found without regard to case.
    std::optional<std::u16string> find(std::u16string_view fileName) const {
        std::vector<std::u16string> names;
        // A folder that cannot be listed gives the same answer as a name that is not there.
        if (com::failed(listWorkItems(service.tasksFolder, names))) {
            return std::nullopt;
        }
        for (const auto& name : names) {
            // Returns the spelling found on disk and not the one asked for. On a host file system
            // that tells case apart, opening the caller's spelling would miss the file.
            if (name == fileName) {
                return name;
            }
        }
        for (const auto& name : names) {
            if (text::equalNoCase(name, fileName)) {
                return name;
            }
        }
        return std::nullopt;
    }
    // Serialises read-modify-write of work item files between processes.
    std::unique_ptr<FileLock> lock() const {
        std::error_code ec;
        // The lock file sits inside the folder, so the folder has to exist before the lock can be
        // opened. An error here is not reported by this function.
        std::filesystem::create_directories(service.tasksFolder, ec);
        // The caller must hold the returned pointer until its write is finished, as `updateRun`
        // does from the read to the write; dropping it early would let another process write in
        // between and lose one of the two changes.
        return std::make_unique<FileLock>(service.tasksFolder / ".sched.lock",
                                          FileLock::Mode::Exclusive);
    }
};

// Loads and parses one work item file. Callers tell three outcomes apart: `hr::notFound` for no
// file, `hr::invalidTask` for one that is too big or does not parse, and a system failure for one
// that cannot be read.
HResult readWorkItem(const std::filesystem::path& file, WorkItem& item) {
    std::error_code ec;
    auto size = std::filesystem::file_size(file, ec);
    if (ec) {
        return ec == std::errc::no_such_file_or_directory ? hr::notFound : fromError(ec);
    }
    // Checked before reading, so an oversized file is refused without being loaded into memory.
    if (size > detail::kMaxFileSize) {
        return hr::invalidTask;
    }
    std::string bytes;
    // The file can vanish between the size query and this read, which is why the not-found case is
    // tested a second time.
    if (!readFile(file, bytes, ec)) {
        return ec == std::errc::no_such_file_or_directory ? hr::notFound : fromError(ec);
    }
    std::string why;
    return detail::parseWorkItem(bytes, item, why) ? com::hr::ok : hr::invalidTask;
}

HResult writeWorkItem(const std::filesystem::path& file, const WorkItem& item) {
    std::error_code ec = replaceFile(file, detail::formatWorkItem(item));
    return ec ? fromError(ec) : com::hr::ok;
}

// Whether the program a run record names still runs (or has ended and not yet been
// recorded by the process that started it).
bool stillRunning(const RunRecord& run) {
    // A process id can be used again once its program has ended, so the start time has to match
    // too. If the record says id 4242 started at 1000 and 4242 now started at 5000, that is
    // another program and the run is over. An id with no known start time also counts as ended.
    return run.running() && process::startTimeOf(run.pid) == run.processStart;
}

// Changes the run record of a saved work item under the service's lock.
template <class Change>
HResult updateRun(const Store& store, const std::filesystem::path& file, Change change) {
    // Held until return, so `change` sees the record as it stands in the file and no other holder
    // of the lock writes in between. When the read fails, `change` is not called and nothing is
    // written.
    auto lock = store.lock();
    WorkItem item;
    if (HResult r = readWorkItem(file, item); com::failed(r)) {
        return r;
    }
    change(item.run);
    return writeWorkItem(file, item);
}

// Runs this process started whose record their work item's file could not take (a full disk,
// a read-only file), by file. They still count: for as long as this process lives they are
// the work item's latest run, until the file takes a record again.
std::mutex g_unrecordedMutex;
// Keyed by host path and guarded by `g_unrecordedMutex`. No code waits for the store's file lock
// while holding that mutex, which keeps the two from deadlocking; keep it so when adding uses.
std::map<std::filesystem::path, RunRecord> g_unrecorded;

// The latest run of a work item: the one kept in memory, unless the file has taken a later
// one since (from another process), else the file's `recorded`.
RunRecord latestRun(const std::filesystem::path& file, const RunRecord& recorded) {
    // The mutex is held across the comparison and the erase, so a run that another thread stores
    // meanwhile cannot be dropped by mistake.
    std::lock_guard lock(g_unrecordedMutex);
    auto it = g_unrecorded.find(file);
    if (it == g_unrecorded.end()) {
        return recorded;
    }
    // The file has to be strictly later to win. With a run from 10:00:05 kept in memory, a file
    // saying 09:00:00 or the same 10:00:05 loses to it; a file saying 10:01:00 came from a newer
    // start, so the kept run is forgotten for good.
    if (recorded.hasRun &&
        clock::fromLocal(recorded.lastRun) > clock::fromLocal(it->second.lastRun)) {
        g_unrecorded.erase(it);
        return recorded;
    }
    return it->second;
}

// Records a run in the work item's file, or keeps it in memory when the file cannot take it.
HResult recordRun(const Store& store, const std::filesystem::path& file, const RunRecord& run) {
    // The whole record is replaced, and the file lock is already released when the mutex is taken
    // on the next line.
    const HResult r = updateRun(store, file, [&](RunRecord& record) { record = run; });
    std::lock_guard lock(g_unrecordedMutex);
    if (com::failed(r)) {
        // A failed write leaves the run where `latestRun` looks first, and a later successful
        // write clears it, so a stale kept run does not hide what the file now says.
        g_unrecorded[file] = run;
    } else {
        g_unrecorded.erase(file);
    }
    return r;
}

// One trigger's storage, shared between the task's list and the trigger objects handed out for it.
// Taking it out of the list does not destroy it while a trigger object still refers to it, so
// `deleted` is how such an object learns that its trigger is gone.
struct Slot {
    TriggerRecord record;
    bool deleted = false;
};

// Declared ahead because trigger objects hold a reference to their task while the task creates
// trigger objects.
class TaskObject;

class TriggerObject : public com::Implements<TaskTrigger> {
  public:
    TriggerObject(com::Ptr<TaskObject> task, std::shared_ptr<Slot> slot)
        : task_(std::move(task)), slot_(std::move(slot)) {}

    HResult read(TriggerRecord* record) override;
    HResult write(const TriggerRecord* record) override;
    HResult text(char16_t** text) override;

  private:
    // Keeps the task alive for as long as a client holds one of its triggers.
    com::Ptr<TaskObject> task_;
    std::shared_ptr<Slot> slot_;
};

// A work item in memory. Setters change `item_` and `slots_`, and `save` or `edit` writes them to
// the file; the run state goes the other way, read afresh from the file or the kept runs. `run`
// starts what the file says and ignores unsaved changes.
class TaskObject : public com::Implements<Task, PersistFile> {
  public:
    TaskObject(std::shared_ptr<const Store> store, std::u16string fileName, WorkItem item)
        : store_(std::move(store)),
          host_(store_->hostOf(fileName)),
          path_(store_->pathOf(fileName)),
          ownFolder_(true),
          item_(std::move(item)) {
        // From here on the triggers live in `slots_`, where trigger objects can share them.
        for (const auto& t : item_.triggers) {
            slots_.push_back(std::make_shared<Slot>(Slot{t, false}));
        }
        // Must stay empty from now on: `withTriggers` appends the slots to a copy of this item, so
        // triggers left here would be written twice.
        item_.triggers.clear();
    }

    HResult createTrigger(std::uint16_t* index, TaskTrigger** trigger) override {
        if (index == nullptr || trigger == nullptr) {
            return com::hr::invalidPointer;
        }
        *trigger = nullptr;
        if (HResult f = fault("createTrigger"); com::failed(f)) {
            return f;
        }
        // Checked before a slot is added, so a refused call leaves the list as it was.
        if (slots_.size() >= detail::kMaxTriggers) {
            return com::hr::outOfMemory;
        }
        // The new trigger goes at the end and existing indexes do not move: with two triggers
        // present, the new one gets index 2.
        slots_.push_back(
            std::make_shared<Slot>(Slot{detail::newTrigger(clock::localNow()), false}));
        *index = static_cast<std::uint16_t>(slots_.size() - 1);
        return com::hand(com::make<TriggerObject>(com::Ptr<TaskObject>(this), slots_.back()),
                         trigger);
    }
    HResult deleteTrigger(std::uint16_t index) override {
        if (HResult f = fault("deleteTrigger"); com::failed(f)) {
            return f;
        }
        if (index >= slots_.size()) {
            return hr::triggerNotFound;
        }
        // The flag has to be set before the slot leaves the list, because afterwards the task can
        // no longer reach it.
        slots_[index]->deleted = true;
        // Later triggers move down one index, but their trigger objects hold the slot and not the
        // index. After deleting 1 of 0, 1, 2, an object made for 2 still reads the same trigger,
        // now at index 1.
        slots_.erase(slots_.begin() + index);
        return com::hr::ok;
    }
    HResult triggerCount(std::uint16_t* count) override {
        if (count == nullptr) {
            return com::hr::invalidPointer;
        }
        if (HResult f = fault("triggerCount"); com::failed(f)) {
            return f;
        }
        *count = static_cast<std::uint16_t>(slots_.size());
        return com::hr::ok;
    }
    HResult trigger(std::uint16_t index, TaskTrigger** trigger) override {
        if (trigger == nullptr) {
            return com::hr::invalidPointer;
        }
        *trigger = nullptr;
        if (HResult f = fault("trigger"); com::failed(f)) {
            return f;
        }
        if (index >= slots_.size()) {
            return hr::triggerNotFound;
        }
        // A new object is made on each call, but two objects for the same index share one slot, so
        // a write through one is seen through the other.
        return com::hand(com::make<TriggerObject>(com::Ptr<TaskObject>(this), slots_[index]),
                         trigger);
    }
    HResult triggerText(std::uint16_t index, char16_t** text) override {
        if (text != nullptr) {
            *text = nullptr;
        }
        if (HResult f = fault("triggerText"); com::failed(f)) {
            return f;
        }
        if (index >= slots_.size()) {
            return hr::triggerNotFound;
        }
        return handString(detail::describeTrigger(slots_[index]->record), text);
    }

    HResult nextRunTime(clock::LocalTime* time) override {
        if (time == nullptr) {
            return com::hr::invalidPointer;
        }
        *time = clock::LocalTime{};
        if (HResult f = fault("nextRunTime"); com::failed(f)) {
            return f;
        }
        // The time was zeroed above and `nextRun` fills it just when it finds a start, so the
        // status codes come with a zeroed time.
        return nextRun(*time);
    }
    HResult mostRecentRunTime(clock::LocalTime* time) override {
        if (time == nullptr) {
            return com::hr::invalidPointer;
        }
        *time = clock::LocalTime{};
        if (HResult f = fault("mostRecentRunTime"); com::failed(f)) {
            return f;
        }
        RunRecord run = currentRun();
        if (!run.hasRun) {
            return hr::taskHasNotRun;
        }
        *time = run.lastRun;
        return com::hr::ok;
    }
    HResult status(HResult* status) override {
        if (status == nullptr) {
            return com::hr::invalidPointer;
        }
        if (HResult f = fault("status"); com::failed(f)) {
            return f;
        }
        RunRecord run = currentRun();
        clock::LocalTime next;
        // Computed even for a running task; `next` itself is not used, just the status that comes
        // with it. The chain below goes by precedence: running hides disabled, and disabled hides
        // how the last run ended. A task with event triggers alone matches no schedule case and
        // ends as never run or ready.
        HResult schedule = nextRun(next);
        if (run.running()) {
            *status = hr::taskRunning;
        } else if ((item_.flags & taskFlag::disabled) != 0) {
            *status = hr::taskDisabled;
        } else if (run.terminated) {
            *status = hr::taskTerminated;
        } else if (schedule == hr::taskNoValidTriggers) {
            *status = hr::taskNotScheduled;
        } else if (!run.hasRun) {
            *status = hr::taskHasNotRun;
        } else if (schedule == hr::taskNoMoreRuns) {
            *status = hr::taskNoMoreRuns;
        } else {
            *status = hr::taskReady;
        }
        return com::hr::ok;
    }
    HResult exitCode(std::uint32_t* code) override {
        if (code == nullptr) {
            return com::hr::invalidPointer;
        }
        *code = 0;
        if (HResult f = fault("exitCode"); com::failed(f)) {
            return f;
        }
        // While a program runs this still gives the code of the run before it, because `run`
        // carries that code over into the new record.
        RunRecord run = currentRun();
        if (!run.hasRun) {
            return hr::taskHasNotRun;
        }
        *code = run.exitCode;
        return com::hr::ok;
    }

    HResult setComment(const char16_t* text) override {
        return setText("setComment", text, item_.comment);
    }
    HResult comment(char16_t** text) override { return getText("comment", item_.comment, text); }
    HResult setCreator(const char16_t* text) override {
        return setText("setCreator", text, item_.creator);
    }
    HResult creator(char16_t** text) override { return getText("creator", item_.creator, text); }
    HResult setFlags(std::uint32_t flags) override {
        if (HResult f = fault("setFlags"); com::failed(f)) {
            return f;
        }
        // Unknown bits are refused as a whole and not masked off, so a failed call leaves the old
        // flags in place.
        if ((flags & ~taskFlag::all) != 0) {
            return com::hr::invalidArgument;
        }
        item_.flags = flags;
        return com::hr::ok;
    }
    HResult flags(std::uint32_t* flags) override { return getNumber("flags", item_.flags, flags); }
    HResult setIdleWait(std::uint16_t idleMinutes, std::uint16_t deadlineMinutes) override {
        if (HResult f = fault("setIdleWait"); com::failed(f)) {
            return f;
        }
        item_.idleMinutes = idleMinutes;
        item_.idleDeadline = deadlineMinutes;
        return com::hr::ok;
    }
    HResult idleWait(std::uint16_t* idleMinutes, std::uint16_t* deadlineMinutes) override {
        // Both pointers are checked before either is written, so a bad call does not fill in one
        // half.
        if (idleMinutes == nullptr || deadlineMinutes == nullptr) {
            return com::hr::invalidPointer;
        }
        if (HResult f = fault("idleWait"); com::failed(f)) {
            return f;
        }
        *idleMinutes = item_.idleMinutes;
        *deadlineMinutes = item_.idleDeadline;
        return com::hr::ok;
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
        if (HResult f = fault("setPriority"); com::failed(f)) {
            return f;
        }
        // Exactly one class may be given; a combination such as normal with high is refused.
        if (priorityClass != priority::normal && priorityClass != priority::idle &&
            priorityClass != priority::high && priorityClass != priority::realtime) {
            return com::hr::invalidArgument;
        }
        item_.priority = priorityClass;
        return com::hr::ok;
    }
    HResult priority(std::uint32_t* priorityClass) override {
        return getNumber("priority", item_.priority, priorityClass);
    }
    HResult setMaxRunTime(std::uint32_t milliseconds) override {
        if (HResult f = fault("setMaxRunTime"); com::failed(f)) {
            return f;
        }
        item_.maxRunTime = milliseconds;
        return com::hr::ok;
    }
    HResult maxRunTime(std::uint32_t* milliseconds) override {
        return getNumber("maxRunTime", item_.maxRunTime, milliseconds);
    }

    HResult run() override {
        if (HResult f = fault("run"); com::failed(f)) {
            return f;
        }
        // The service runs the work item as saved.
        WorkItem saved;
        // With no file there is nothing saved to run, so that case becomes "not ready"; a damaged
        // or unreadable file keeps its own failure.
        if (HResult r = readWorkItem(host_, saved); com::failed(r)) {
            return r == hr::notFound ? hr::taskNotReady : r;
        }
        if (saved.applicationName.empty()) {
            return hr::taskNotReady;
        }
        // A run whose record did not reach the file still counts, otherwise a second copy of the
        // program could start beside it.
        const RunRecord latest = latestRun(host_, saved.run);
        if (stillRunning(latest)) {
            return com::hr::ok;  // one instance at a time
        }
        std::error_code ec;
        process::Process started = startProgram(saved, ec);
        clock::LocalTime now = clock::localNow();
        // Starts are kept to the whole second, so two within the same second compare as equal in
        // `latestRun`, which then prefers the one in memory.
        now.millisecond = 0;
        if (!started) {
            // The failure that kept the program from starting stands as its exit code.
            HResult why = ec == std::errc::no_such_file_or_directory ? com::hr::fileNotFound
                          : ec == std::errc::permission_denied       ? com::hr::accessDenied
                                                                     : com::hr::fail;
            // This record has no process id, so it does not count as running, and `lastRun` still
            // shows when the attempt was made.
            RunRecord failed;
            failed.hasRun = true;
            failed.lastRun = now;
            failed.exitCode = static_cast<std::uint32_t>(why);
            // The result of recording is not passed on: the caller needs the reason the program
            // did not start, and `recordRun` keeps the attempt in memory if the file refuses it.
            recordRun(*store_, host_, failed);
            return why;
        }
        // Taken now because the process object is moved into the thread below.
        const std::int64_t pid = started.id();
        RunRecord run;
        run.hasRun = true;
        run.lastRun = now;
        // Until this program ends, `exitCode` goes on reporting the previous run's code.
        run.exitCode = latest.exitCode;
        run.pid = pid;
        // Stored with the id so that `stillRunning` can tell this program from a later one given
        // the same id.
        run.processStart = process::startTimeOf(pid).value_or(0);
        // Recorded before the waiting thread starts: that thread looks for this process id in the
        // record and would change nothing if it were not there yet.
        const HResult recorded = recordRun(*store_, host_, run);
        // Records how the program ended once it does. The ended program is collected only
        // after its end is recorded, so whoever reads the record meanwhile still finds it
        // running rather than ended without an exit code.
        std::thread([store = store_, file = host_, program = std::move(started), run]() mutable {
            // Blocks until the program ends. When no code can be had this way, `wait` supplies it.
            std::optional<int> ended = process::exitCodeOnceEnded(run.pid);
            const int code = ended ? *ended : program.wait();
            // An empty record is passed so that the answer is the run kept in memory, if there is
            // one, and otherwise the empty record.
            RunRecord last = latestRun(file, RunRecord{});
            // Both id and start time are compared, since the kept run may by now belong to a later
            // start of the same work item.
            if (last.pid == run.pid && last.processStart == run.processStart) {
                // Kept in memory: the whole run goes to the file now, if it takes it.
                last.pid = 0;
                last.processStart = 0;
                last.exitCode = static_cast<std::uint32_t>(code);
                // The copy carries along a terminated mark set in the meantime, and if the file
                // refuses it again it stays in memory, now with its exit code.
                recordRun(*store, file, last);
            } else {
                updateRun(*store, file, [&](RunRecord& record) {
                    // Another process may have started the work item again and put its own run in
                    // the file; that record must not be given this program's exit code. Only three
                    // fields change here, so a terminated mark survives.
                    if (record.pid == run.pid) {
                        record.pid = 0;
                        record.processStart = 0;
                        record.exitCode = static_cast<std::uint32_t>(code);
                    }
                });
            }
            // Collects the ended program, which frees its process id for reuse; that is why it
            // comes after the record no longer names the id.
            program.wait();
        }).detach();
        // The program runs: a start its file could not record is a success all the same.
        return com::failed(recorded) ? com::hr::okFalse : com::hr::ok;
    }
    HResult terminate() override {
        if (HResult f = fault("terminate"); com::failed(f)) {
            return f;
        }
        RunRecord run = currentRun();
        if (!run.running()) {
            return hr::taskNotRunning;
        }
        {
            // The mark goes on the kept run as well as into the file, because either may be the
            // one `latestRun` returns.
            std::lock_guard lock(g_unrecordedMutex);
            if (auto kept = g_unrecorded.find(host_); kept != g_unrecorded.end()) {
                kept->second.terminated = true;
            }
        }
        // Marked before the program is ended: the waiting thread may record the end at once, and
        // it copies the kept run as it finds it. A mark set afterwards could come too late for
        // that copy.
        updateRun(*store_, host_, [&](RunRecord& record) { record.terminated = true; });
        // The program may have ended by itself since `currentRun` looked, in which case there was
        // nothing left to end.
        if (!process::terminateProcess(run.pid)) {
            return hr::taskNotRunning;
        }
        return com::hr::ok;
    }
    HResult edit(ui::WindowHandle owner) override {
        if (HResult f = fault("edit"); com::failed(f)) {
            return f;
        }
        SheetRequest request;
        request.owner = owner;
        request.name = com::toUtf8(nameOf(path_));
        request.creator = com::toUtf8(item_.creator);
        request.values = valuesOf(item_);
        // The triggers come from the slots, because `item_.triggers` is empty and `valuesOf` does
        // not fill them in.
        for (const auto& slot : slots_) {
            request.values.triggers.push_back(slot->record);
        }
        std::optional<SheetValues> answer = showPropertySheet(request);
        if (!answer) {
            return com::hr::ok;  // cancelled
        }
        // The answer is applied to a copy, so a refused value or a failed save leaves `item_` as
        // it was. The copy starts from the item in memory, so changes made earlier through setters
        // are saved along with the user's.
        WorkItem edited = item_;
        if (HResult r = applyValues(request.values, *answer, edited); com::failed(r)) {
            return r;
        }
        // Checked before a slot is touched, so a refusal here needs nothing put back.
        for (const TriggerRecord& t : answer->triggers) {
            if (!detail::validTrigger(t) || answer->triggers.size() > detail::kMaxTriggers) {
                return com::hr::invalidArgument;
            }
        }
        const std::vector<Slot> before = recordsOfSlots();
        // Has to come before the save, because `saveToOwnFile` takes the triggers from the slots
        // and not from `edited`.
        takeTriggers(answer->triggers);
        if (HResult r = saveToOwnFile(edited); com::failed(r)) {
            restoreSlots(before);
            return r;
        }
        // Taken over once the file has it, so memory and file agree after OK.
        item_ = std::move(edited);
        return com::hr::ok;
    }

    // Copies the slots' contents and not their pointers: `takeTriggers` overwrites the shared
    // slots in place, so saved pointers would show the new values.
    std::vector<Slot> recordsOfSlots() const {
        std::vector<Slot> records;
        for (const auto& slot : slots_) {
            records.push_back(*slot);
        }
        return records;
    }
    void restoreSlots(const std::vector<Slot>& records) {
        std::vector<TriggerRecord> triggers;
        for (const Slot& slot : records) {
            triggers.push_back(slot.record);
        }
        takeTriggers(triggers);
    }

    // The triggers the property sheet left: each slot keeps its trigger object bound to the
    // trigger at its place; slots past the new count are deleted.
    void takeTriggers(const std::vector<TriggerRecord>& triggers) {
        // With three slots and two triggers given, slots 0 and 1 are overwritten and the third is
        // marked deleted, so its trigger objects fail from then on. With four given, a fresh slot
        // is added for the last.
        for (std::size_t i = 0; i < triggers.size(); ++i) {
            if (i < slots_.size()) {
                slots_[i]->record = triggers[i];
            } else {
                slots_.push_back(std::make_shared<Slot>(Slot{triggers[i], false}));
            }
        }
        while (slots_.size() > triggers.size()) {
            slots_.back()->deleted = true;
            slots_.pop_back();
        }
    }

    HResult save(const char16_t* path, bool remember) override {
        if (HResult f = fault("save"); com::failed(f)) {
            return f;
        }
        std::u16string_view given(path == nullptr ? u"" : path, com::terminatedLength(path));
        // An empty path means the work item's own file, and `remember` has no bearing then because
        // the file does not change.
        if (given.empty()) {
            return saveToOwnFile(item_);
        }
        WorkItem item = withTriggers(item_);
        std::optional<std::filesystem::path> target;
        // The mapping function is optional; without one there is no way to place the path on the
        // host, so the save is refused just as for a path on no drive.
        if (store_->service.toHost) {
            target = store_->service.toHost(com::toUtf8(given));
        }
        if (!target) {
            return com::hr::pathNotFound;
        }
        // Read before `host_` changes below, so the copy takes along the run history of the file
        // the work item has belonged to so far.
        item.run = currentRun();
        if (HResult r = writeWorkItem(*target, item); com::failed(r)) {
            return r;
        }
        // Reached after a successful write, so a failed save leaves the work item with its old
        // file. From then on `run`, `status` and later saves use the new one.
        if (remember) {
            host_ = *target;
            path_ = given;
            ownFolder_ = false;
        }
        return com::hr::ok;
    }
    HResult currentFile(char16_t** path) override {
        if (path != nullptr) {
            *path = nullptr;
        }
        if (HResult f = fault("currentFile"); com::failed(f)) {
            return f;
        }
        return handString(path_, path);
    }

    const Store& store() const { return *store_; }

  private:
    // The work item with the triggers it has now.
    WorkItem withTriggers(const WorkItem& settings) const {
        // Works on a copy whose trigger list is empty to begin with, which is why appending gives
        // the exact list and the order of the slots.
        WorkItem item = settings;
        for (const auto& slot : slots_) {
            item.triggers.push_back(slot->record);
        }
        return item;
    }

    // Writes the work item to its own file. Its run record belongs to the service and is
    // kept as the file has it.
    HResult saveToOwnFile(const WorkItem& settings) {
        WorkItem item = withTriggers(settings);
        std::unique_ptr<FileLock> lock;
        // The lock file belongs to the Tasks folder, so it is taken for a work item that still has
        // its file there. It is held until this function returns and so covers both the read and
        // the write below.
        if (ownFolder_) {
            lock = store_->lock();
        }
        WorkItem onDisk;
        // Another process may have recorded a run since this work item was opened; writing the run
        // held in memory would undo that. When there is no readable file, the run in memory is
        // written.
        if (com::succeeded(readWorkItem(host_, onDisk))) {
            item.run = onDisk.run;
        }
        return writeWorkItem(host_, item);
    }

    // The work item's name: its file's name without ".job".
    static std::u16string_view nameOf(std::u16string_view path) {
        // With no backslash, `find_last_of` gives npos and adding 1 wraps to 0, which takes the
        // whole text. "C:\WINDOWS\Tasks\Backup.job" gives "Backup". The result points into `path`,
        // which has to outlive it.
        std::u16string_view name = path.substr(path.find_last_of(u'\\') + 1);
        return endsWithExtension(name) ? name.substr(0, name.size() - kExtension.size()) : name;
    }

    static SheetValues valuesOf(const WorkItem& item) {
        SheetValues values;
        values.applicationName = com::toUtf8(item.applicationName);
        values.parameters = com::toUtf8(item.parameters);
        values.workingDirectory = com::toUtf8(item.workingDirectory);
        values.comment = com::toUtf8(item.comment);
        // One flag is shown apart from the rest: flags 0x5 become `enabled` false and flags 0x1,
        // and `applyValues` puts them together again as 0x5.
        values.enabled = (item.flags & taskFlag::disabled) == 0;
        values.flags = item.flags & ~taskFlag::disabled;
        values.maxRunTime = item.maxRunTime;
        values.idleMinutes = item.idleMinutes;
        values.idleDeadline = item.idleDeadline;
        return values;
    }

    // Takes what the property sheet changed into `item`; com::hr::invalidArgument for a
    // value the service does not keep. Texts left as they were keep their exact characters.
    static HResult applyValues(const SheetValues& shown, const SheetValues& answer,
                               WorkItem& item) {
        // Pairs each UTF-8 field of the sheet with its UTF-16 field in the work item, so the same
        // length and content checks serve the four texts.
        const std::pair<std::string SheetValues::*, std::u16string WorkItem::*> texts[] = {
            {&SheetValues::applicationName, &WorkItem::applicationName},
            {&SheetValues::parameters, &WorkItem::parameters},
            {&SheetValues::workingDirectory, &WorkItem::workingDirectory},
            {&SheetValues::comment, &WorkItem::comment},
        };
        for (auto [field, target] : texts) {
            // `shown` must be the values the sheet was given. Text that is not well-formed UTF-16
            // may not survive the way to UTF-8 and back, so an unchanged field is left alone and
            // not converted.
            if (answer.*field == shown.*field) {
                continue;
            }
            std::u16string text = com::toUtf16(answer.*field);
            // Texts are handed to clients as null-terminated strings, so one with a null inside
            // would appear cut short.
            if (text.size() > detail::kMaxText || text.find(u'\0') != std::u16string::npos) {
                return com::hr::invalidArgument;
            }
            item.*target = std::move(text);
        }
        // The disabled flag may not come back among the flags, because `enabled` carries it and
        // the two could contradict each other.
        if ((answer.flags & ~taskFlag::all) != 0 || (answer.flags & taskFlag::disabled) != 0) {
            return com::hr::invalidArgument;
        }
        item.flags = answer.flags | (answer.enabled ? 0 : taskFlag::disabled);
        item.maxRunTime = answer.maxRunTime;
        item.idleMinutes = answer.idleMinutes;
        item.idleDeadline = answer.idleDeadline;
        return com::hr::ok;
    }

    HResult notImplemented(std::string_view call) {
        // The hook is asked first here too, so a test can replace the "not implemented" answer
        // with another failure.
        HResult f = fault(call);
        return com::failed(f) ? f : com::hr::notImplemented;
    }
    HResult setText(std::string_view call, const char16_t* text, std::u16string& field) {
        if (HResult f = fault(call); com::failed(f)) {
            return f;
        }
        std::size_t length = com::terminatedLength(text);
        // The length is checked before the field is assigned, so text that is too long leaves the
        // old value.
        if (length > detail::kMaxText) {
            return com::hr::invalidArgument;
        }
        field.assign(text == nullptr ? u"" : text, length);
        return com::hr::ok;
    }
    HResult getText(std::string_view call, const std::u16string& field, char16_t** out) {
        if (out != nullptr) {
            *out = nullptr;
        }
        if (HResult f = fault(call); com::failed(f)) {
            return f;
        }
        return handString(field, out);
    }
    // Serves 32-bit settings; `idleWait` has two 16-bit results and does its own checks.
    HResult getNumber(std::string_view call, std::uint32_t field, std::uint32_t* out) {
        if (out == nullptr) {
            return com::hr::invalidPointer;
        }
        if (HResult f = fault(call); com::failed(f)) {
            return f;
        }
        *out = field;
        return com::hr::ok;
    }

    // The run record as the service has it now: the file's, else the one in memory (a work
    // item that was never saved). A program recorded as running that no longer exists ended
    // without its end being recorded (the process that started it ended first).
    RunRecord currentRun() const {
        WorkItem onDisk;
        // The file is read anew on each call, so a run started by another process, or through
        // another object for the same file, shows up here.
        RunRecord run = latestRun(
            host_, com::succeeded(readWorkItem(host_, onDisk)) ? onDisk.run : item_.run);
        // The change is made to the copy being returned and is not written back. The exit code
        // stays as recorded, which for an unrecorded end is that of the run before.
        if (run.running() && !stillRunning(run)) {
            run.pid = 0;
            run.processStart = 0;
        }
        return run;
    }

    // Maps the program and its folder to the host and starts it. An empty process together with
    // `ec` tells `run` that nothing started.
    process::Process startProgram(const WorkItem& item, std::error_code& ec) const {
        const auto& toHost = store_->service.toHost;
        std::string application = com::toUtf8(item.applicationName);
        std::optional<std::filesystem::path> program;
        if (toHost) {
            program = toHost(application);
        }
        if (!program) {
            // A program on no drive is reported as a missing file, which `run` turns into the
            // file-not-found result and records as the exit code.
            ec = std::make_error_code(std::errc::no_such_file_or_directory);
            return {};
        }
        process::StartOptions options;
        if (!item.workingDirectory.empty()) {
            // A working folder that cannot be mapped stops the start; it does not fall back to the
            // program's folder, which is used just when none was set.
            auto folder = toHost ? toHost(com::toUtf8(item.workingDirectory)) : std::nullopt;
            if (!folder) {
                ec = std::make_error_code(std::errc::no_such_file_or_directory);
                return {};
            }
            options.workingFolder = *folder;
        } else {
            options.workingFolder = program->parent_path();
        }
        return process::startWithCommandLine(*program, com::toUtf8(item.parameters), ec, options);
    }

    // Finds the earliest start among the work item's triggers as they are in memory, unsaved
    // changes included. When there is none, the two flags below tell which status explains it.
    HResult nextRun(clock::LocalTime& time) const {
        if ((item_.flags & taskFlag::disabled) != 0) {
            return hr::taskDisabled;
        }
        bool timedTrigger = false;
        bool eventTrigger = false;
        std::optional<clock::LocalTime> best;
        clock::LocalTime now = clock::localNow();
        for (const auto& slot : slots_) {
            const TriggerRecord& t = slot->record;
            // A trigger that is switched off or not valid counts towards neither kind, so a work
            // item with nothing else ends as having no valid triggers.
            if ((t.flags & triggerFlag::disabled) != 0 || !detail::validTrigger(t)) {
                continue;
            }
            if (!detail::timed(t)) {
                eventTrigger = true;
                continue;
            }
            timedTrigger = true;
            auto start = detail::nextStart(t, now);
            // Comparing the times as single numbers orders them across days and years. On equal
            // starts the earlier trigger in the list stays, which gives the same time.
            if (start && (!best || com::toAutomationDate(*start) < com::toAutomationDate(*best))) {
                best = start;
            }
        }
        if (best) {
            time = *best;
            return com::hr::ok;
        }
        // An event trigger outranks expired timed ones: a work item with a finished daily trigger
        // and a logon trigger can still start, so it is not reported as having no more runs.
        if (eventTrigger) {
            return hr::eventTrigger;
        }
        return timedTrigger ? hr::taskNoMoreRuns : hr::taskNoValidTriggers;
    }

    // Has to stay declared before `host_` and `path_`: members are initialised in this order, and
    // the constructor derives both paths through this one.
    std::shared_ptr<const Store> store_;
    // The file on the host that is read and written; it is also the key under which an unrecorded
    // run is kept.
    std::filesystem::path host_;
    std::u16string path_;
    // True from construction until `save` moves the work item to a path of the caller's; decides
    // whether a save takes the store's lock.
    bool ownFolder_;
    // Settings as the client sees them, saved or not. Its trigger list is kept empty, and its run
    // is a fallback for when the file cannot be read.
    WorkItem item_;
    std::vector<std::shared_ptr<Slot>> slots_;
};

HResult TriggerObject::read(TriggerRecord* record) {
    if (record == nullptr) {
        return com::hr::invalidPointer;
    }
    if (HResult f = fault("read"); com::failed(f)) {
        return f;
    }
    if (slot_->deleted) {
        return hr::triggerNotFound;
    }
    *record = slot_->record;
    return com::hr::ok;
}

HResult TriggerObject::write(const TriggerRecord* record) {
    if (record == nullptr) {
        return com::hr::invalidPointer;
    }
    if (HResult f = fault("write"); com::failed(f)) {
        return f;
    }
    if (slot_->deleted) {
        return hr::triggerNotFound;
    }
    // Checked before the slot changes, so a refused record leaves the trigger as it was.
    if (!detail::validTrigger(*record)) {
        return com::hr::invalidArgument;
    }
    // Goes into the shared slot, so the task and other objects for this trigger see it at once.
    slot_->record = *record;
    slot_->record.reserved1 = 0;
    slot_->record.reserved2 = 0;
    return com::hr::ok;
}

HResult TriggerObject::text(char16_t** text) {
    if (text != nullptr) {
        *text = nullptr;
    }
    if (HResult f = fault("text"); com::failed(f)) {
        return f;
    }
    if (slot_->deleted) {
        return hr::triggerNotFound;
    }
    return handString(detail::describeTrigger(slot_->record), text);
}

// Walks a list of names fixed when it was made. Work items added or deleted later do not show up,
// and a name it gives may no longer exist when the client opens it. `position_` stays between 0
// and the number of names.
class ItemEnum : public com::Implements<WorkItemEnum> {
  public:
    ItemEnum(std::shared_ptr<const std::vector<std::u16string>> names, std::size_t position)
        : names_(std::move(names)), position_(position) {}

    HResult next(std::uint32_t count, char16_t*** names, std::uint32_t* fetched) override {
        if (names == nullptr) {
            return com::hr::invalidPointer;
        }
        *names = nullptr;
        if (fetched != nullptr) {
            *fetched = 0;
        }
        if (HResult f = fault("next"); com::failed(f)) {
            return f;
        }
        // The subtraction cannot wrap, because the position does not pass the end. With five
        // names, position 3 and a count of 4, two names are handed out, the position becomes 5 and
        // the result is `okFalse`.
        std::size_t n = std::min<std::size_t>(count, names_->size() - position_);
        if (n == 0) {
            // Asking for nothing succeeds even at the end of the list; `okFalse` means that fewer
            // names were left than asked for.
            return count == 0 ? com::hr::ok : com::hr::okFalse;
        }
        auto** array = static_cast<char16_t**>(com::taskAlloc(n * sizeof(char16_t*)));
        if (array == nullptr) {
            return com::hr::outOfMemory;
        }
        for (std::size_t i = 0; i < n; ++i) {
            array[i] = com::taskString((*names_)[position_ + i]);
            if (array[i] == nullptr) {
                // Gives back the names copied so far. Position and out parameters have not been
                // set yet, so the caller can repeat the call and miss nothing.
                for (std::size_t k = 0; k < i; ++k) {
                    com::taskFree(array[k]);
                }
                com::taskFree(array);
                return com::hr::outOfMemory;
            }
        }
        position_ += n;
        *names = array;
        if (fetched != nullptr) {
            *fetched = static_cast<std::uint32_t>(n);
        }
        return n == count ? com::hr::ok : com::hr::okFalse;
    }
    HResult skip(std::uint32_t count) override {
        std::size_t left = names_->size() - position_;
        // Stops at the end of the list, which keeps the subtraction in `next` from wrapping.
        position_ += std::min<std::size_t>(count, left);
        return count <= left ? com::hr::ok : com::hr::okFalse;
    }
    HResult reset() override {
        // Goes back to the start of the same list without reading the folder again; a fresh list
        // takes a new call of `enumerate`.
        position_ = 0;
        return com::hr::ok;
    }
    HResult clone(WorkItemEnum** copy) override {
        // The copy shares the name list, which is const, and goes on from the same position; after
        // that the two move independently.
        return com::hand(com::make<ItemEnum>(names_, position_), copy);
    }

  private:
    std::shared_ptr<const std::vector<std::u16string>> names_;
    std::size_t position_;
};

class SchedulerObject : public com::Implements<Scheduler> {
  public:
    explicit SchedulerObject(std::shared_ptr<const Store> store) : store_(std::move(store)) {}

    HResult targetComputer(char16_t** name) override {
        if (name != nullptr) {
            *name = nullptr;
        }
        if (HResult f = fault("targetComputer"); com::failed(f)) {
            return f;
        }
        return handString(u"\\\\" + com::toUtf16(store_->service.computerName), name);
    }
    HResult setTargetComputer(const char16_t* name) override {
        if (HResult f = fault("setTargetComputer"); com::failed(f)) {
            return f;
        }
        std::u16string_view given(name == nullptr ? u"" : name, com::terminatedLength(name));
        // Taking off the prefix first lets "\\HOST" and "HOST" pass the same test. A bare "\\"
        // becomes empty and so means this computer.
        if (given.substr(0, 2) == u"\\\\") {
            given.remove_prefix(2);
        }
        if (given.empty() || text::equalNoCase(given, com::toUtf16(store_->service.computerName))) {
            return com::hr::ok;
        }
        return hr::badNetworkPath;
    }
    HResult enumerate(WorkItemEnum** items) override {
        if (items == nullptr) {
            return com::hr::invalidPointer;
        }
        *items = nullptr;
        if (HResult f = fault("enumerate"); com::failed(f)) {
            return f;
        }
        auto names = std::make_shared<std::vector<std::u16string>>();
        // The names are collected here, once, so a folder that cannot be read is reported now and
        // not by a later `next`.
        if (HResult r = listWorkItems(store_->service.tasksFolder, *names); com::failed(r)) {
            return r;
        }
        return com::hand(com::make<ItemEnum>(std::move(names), 0), items);
    }
    HResult activate(const char16_t* name, Task** task) override {
        if (task == nullptr) {
            return com::hr::invalidPointer;
        }
        *task = nullptr;
        if (HResult f = fault("activate"); com::failed(f)) {
            return f;
        }
        auto fileName = fileNameOf(name);
        if (!fileName) {
            return hr::invalidName;
        }
        auto found = store_->find(*fileName);
        if (!found) {
            return hr::notFound;
        }
        WorkItem item;
        if (HResult r = readWorkItem(store_->hostOf(*found), item); com::failed(r)) {
            return r;
        }
        // Built with the name as it is on disk, so later saves go to the file that was opened even
        // when the client wrote the name in another case.
        return com::hand(com::make<TaskObject>(store_, *found, std::move(item)), task);
    }
    HResult deleteItem(const char16_t* name) override {
        if (HResult f = fault("deleteItem"); com::failed(f)) {
            return f;
        }
        auto fileName = fileNameOf(name);
        if (!fileName) {
            return hr::invalidName;
        }
        // Taken before the lookup, so a process that is updating the file finishes first and does
        // not write it back after the removal.
        auto lock = store_->lock();
        auto found = store_->find(*fileName);
        if (!found) {
            return hr::notFound;
        }
        std::error_code ec;
        if (!std::filesystem::remove(store_->hostOf(*found), ec)) {
            // `remove` also returns false without an error when the file was already gone, and
            // that is reported as not found.
            return ec ? fromError(ec) : hr::notFound;
        }
        return com::hr::ok;
    }
    HResult newWorkItem(const char16_t* name, Task** task) override {
        if (task == nullptr) {
            return com::hr::invalidPointer;
        }
        *task = nullptr;
        if (HResult f = fault("newWorkItem"); com::failed(f)) {
            return f;
        }
        auto fileName = fileNameOf(name);
        if (!fileName) {
            return hr::invalidName;
        }
        if (store_->find(*fileName)) {
            return hr::nameExists;
        }
        // Creates no file: the name is in the folder once `save` has written it, and until then
        // `run` answers that the task is not ready.
        return com::hand(com::make<TaskObject>(store_, *fileName, WorkItem{}), task);
    }

  private:
    std::shared_ptr<const Store> store_;
};

}  // namespace

HResult connect(const Service& service, com::Ptr<Scheduler>& scheduler) {
    // Cleared first, so after a failure the caller does not go on holding an earlier service.
    scheduler.reset();
    if (HResult f = fault("connect"); com::failed(f)) {
        return f;
    }
    if (service.tasksFolder.empty()) {
        return hr::serviceNotInstalled;
    }
    // The service description is copied, so the caller's `service` need not outlive the
    // connection. The folder is not touched here and may not exist yet.
    auto store = std::make_shared<Store>();
    store->service = service;
    scheduler = com::make<SchedulerObject>(std::move(store));
    return com::hr::ok;
}

HResult connectLocal(com::Ptr<Scheduler>& scheduler) {
    scheduler.reset();
    Service service;
    // Loading the machine reports trouble by exception, while this interface reports by result
    // code; the conversion happens here.
    try {
        const auto& machine = machine::current();
        service.tasksPath = machine.knownFolder(machine::KnownFolder::Windows) + "\\Tasks";
        auto folder = machine.toHost(service.tasksPath);
        if (!folder) {
            return hr::serviceNotInstalled;
        }
        service.tasksFolder = *folder;
        service.computerName = machine.computerName();
    } catch (const machine::MachineError&) {
        return hr::serviceNotRunning;
    }
    // Asks for the current machine at each use and holds no reference to it. It has its own
    // handler because it runs long after this function, inside calls such as `run` and `save`; a
    // failure there looks like a path on no drive.
    service.toHost = [](std::string_view path) -> std::optional<std::filesystem::path> {
        try {
            return machine::current().toHost(path);
        } catch (const machine::MachineError&) {
            return std::nullopt;
        }
    };
    return connect(service, scheduler);
}

std::optional<clock::LocalTime> nextTriggerStart(const TriggerRecord& trigger,
                                                 const clock::LocalTime& from) {
    return detail::nextStart(trigger, from);
}

std::string describe(const TriggerRecord& trigger) {
    return com::toUtf8(detail::describeTrigger(trigger));
}

bool isValidTrigger(const TriggerRecord& trigger) {
    return detail::validTrigger(trigger);
}

void setFault(FaultHook hook) {
    std::lock_guard lock(g_faultMutex);
    // An empty hook switches injection off. A call that copied the old hook before this point
    // still finishes with it.
    g_fault = std::move(hook);
}

}  // namespace platform::sched
