// Runs of work items, recorded in their files, or in memory while a file cannot take them.
#include "sched_runs.h"

#include <map>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>

#include "platform/com_string.h"
#include "platform/process.h"
#include "platform/process_probe.h"

namespace platform::sched::detail {

namespace {

// Whether the program a run record names still runs (or has ended and not yet been
// recorded by the process that started it).
bool stillRunning(const RunRecord& run) {
    return run.running() && process::startTimeOf(run.pid) == run.processStart;
}

// Changes the run record of a saved work item under the service's lock.
template <class Change>
HResult updateRun(const Store& store, const std::filesystem::path& file, Change change) {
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
std::map<std::filesystem::path, RunRecord> g_unrecorded;

// The latest run of a work item: the one kept in memory, unless the file has taken a later
// one since (from another process), else the file's `recorded`.
RunRecord latestRun(const std::filesystem::path& file, const RunRecord& recorded) {
    std::lock_guard lock(g_unrecordedMutex);
    auto it = g_unrecorded.find(file);
    if (it == g_unrecorded.end()) {
        return recorded;
    }
    if (recorded.hasRun &&
        clock::fromLocal(recorded.lastRun) > clock::fromLocal(it->second.lastRun)) {
        g_unrecorded.erase(it);
        return recorded;
    }
    return it->second;
}

// Records a run in the work item's file, or keeps it in memory when the file cannot take it.
HResult recordRun(const Store& store, const std::filesystem::path& file, const RunRecord& run) {
    const HResult r = updateRun(store, file, [&](RunRecord& record) { record = run; });
    std::lock_guard lock(g_unrecordedMutex);
    if (com::failed(r)) {
        g_unrecorded[file] = run;
    } else {
        g_unrecorded.erase(file);
    }
    return r;
}

// Starts the work item's program, with its parameters as the raw command-line tail, in its
// working folder or else the program's own folder.
process::Process startProgram(const Store& store, const WorkItem& item, std::error_code& ec) {
    const auto& toHost = store.service().toHost;
    std::string application = com::toUtf8(item.applicationName);
    std::optional<std::filesystem::path> program;
    if (toHost) {
        program = toHost(application);
    }
    if (!program) {
        ec = std::make_error_code(std::errc::no_such_file_or_directory);
        return {};
    }
    process::StartOptions options;
    if (!item.workingDirectory.empty()) {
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

}  // namespace

RunRecord currentRun(const std::filesystem::path& file, const RunRecord& unsaved) {
    WorkItem onDisk;
    RunRecord run =
        latestRun(file, com::succeeded(readWorkItem(file, onDisk)) ? onDisk.run : unsaved);
    if (run.running() && !stillRunning(run)) {
        run.pid = 0;
        run.processStart = 0;
    }
    return run;
}

HResult startRun(const std::shared_ptr<const Store>& store, const std::filesystem::path& file) {
    // The service runs the work item as saved.
    WorkItem saved;
    if (HResult r = readWorkItem(file, saved); com::failed(r)) {
        return r == hr::kNotFound ? hr::kTaskNotReady : r;
    }
    if (saved.applicationName.empty()) {
        return hr::kTaskNotReady;
    }
    const RunRecord latest = latestRun(file, saved.run);
    if (stillRunning(latest)) {
        return com::hr::kOk;  // one instance at a time
    }
    std::error_code ec;
    process::Process started = startProgram(*store, saved, ec);
    clock::LocalTime now = clock::localNow();
    now.millisecond = 0;
    if (!started) {
        // The failure that kept the program from starting stands as its exit code.
        HResult why = ec == std::errc::no_such_file_or_directory ? com::hr::kFileNotFound
                      : ec == std::errc::permission_denied       ? com::hr::kAccessDenied
                                                                 : com::hr::kFail;
        RunRecord failed;
        failed.hasRun = true;
        failed.lastRun = now;
        failed.exitCode = static_cast<std::uint32_t>(why);
        recordRun(*store, file, failed);
        return why;
    }
    const std::int64_t pid = started.id();
    RunRecord run;
    run.hasRun = true;
    run.lastRun = now;
    run.exitCode = latest.exitCode;
    run.pid = pid;
    run.processStart = process::startTimeOf(pid).value_or(0);
    const HResult recorded = recordRun(*store, file, run);
    // Records how the program ended once it does. The ended program is collected only
    // after its end is recorded, so whoever reads the record meanwhile still finds it
    // running rather than ended without an exit code.
    std::thread([store, file, program = std::move(started), run]() mutable {
        std::optional<int> ended = process::exitCodeOnceEnded(run.pid);
        const int code = ended ? *ended : program.wait();
        RunRecord kept = latestRun(file, RunRecord{});
        if (kept.pid == run.pid && kept.processStart == run.processStart) {
            // Kept in memory: the whole run goes to the file now, if it takes it.
            kept.pid = 0;
            kept.processStart = 0;
            kept.exitCode = static_cast<std::uint32_t>(code);
            recordRun(*store, file, kept);
        } else {
            updateRun(*store, file, [&](RunRecord& record) {
                if (record.pid == run.pid) {
                    record.pid = 0;
                    record.processStart = 0;
                    record.exitCode = static_cast<std::uint32_t>(code);
                }
            });
        }
        program.wait();
    }).detach();
    // The program runs: a start its file could not record is a success all the same.
    return com::failed(recorded) ? com::hr::kOkFalse : com::hr::kOk;
}

HResult endRun(const Store& store, const std::filesystem::path& file, const RunRecord& unsaved) {
    RunRecord run = currentRun(file, unsaved);
    if (!run.running()) {
        return hr::kTaskNotRunning;
    }
    {
        std::lock_guard lock(g_unrecordedMutex);
        if (auto kept = g_unrecorded.find(file); kept != g_unrecorded.end()) {
            kept->second.terminated = true;
        }
    }
    updateRun(store, file, [&](RunRecord& record) { record.terminated = true; });
    if (!process::terminateProcess(run.pid)) {
        return hr::kTaskNotRunning;
    }
    return com::hr::kOk;
}

}  // namespace platform::sched::detail
