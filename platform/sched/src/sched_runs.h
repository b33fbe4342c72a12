// Runs of work items: starting a saved work item's program, recording its start and its end in
// the work item's file, and ending it on request.
#pragma once

#include <filesystem>
#include <memory>

#include "platform/sched.h"
#include "sched_internal.h"
#include "sched_store.h"

namespace platform::sched::detail {

// The run record of the work item saved in `file` as the service has it now: the file's
// (`unsaved` for a work item without one), or a later run this process keeps in memory. A
// program recorded as running that no longer exists ended without its end being recorded (the
// process that started it ended first).
RunRecord currentRun(const std::filesystem::path& file, const RunRecord& unsaved);

// Task::run: starts the program of the work item saved in `file` and records the start, then,
// on a thread of its own, its end.
HResult startRun(const std::shared_ptr<const Store>& store, const std::filesystem::path& file);

// Task::terminate: ends the running program of the work item and records the run as
// terminated.
HResult endRun(const Store& store, const std::filesystem::path& file, const RunRecord& unsaved);

}  // namespace platform::sched::detail
