#include "tools/sched_service.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

#include "platform/com_string.h"

namespace tools::schedsvc {

namespace clock = platform::clock;
namespace com = platform::com;
namespace sched = platform::sched;

namespace {

constexpr std::uint32_t kNoLimit = 0xFFFFFFFFu;
constexpr std::u16string_view kExtension = u".job";

clock::WallTime FloorMinute(clock::WallTime t) {
    clock::LocalTime local = clock::toLocal(t);
    local.second = 0;
    local.millisecond = 0;
    return clock::fromLocal(local);
}

clock::WallTime CeilMinute(clock::WallTime t) {
    const clock::WallTime floor = FloorMinute(t);
    return floor == t ? t : floor + std::chrono::minutes(1);
}

void Earliest(std::optional<clock::WallTime>& best, clock::WallTime t) {
    if (!best || t < *best) {
        best = t;
    }
}

std::u16string NameOf(std::u16string file) {
    if (file.size() > kExtension.size()) {
        file.resize(file.size() - kExtension.size());
    }
    return file;
}

std::vector<std::u16string> WorkItems(sched::Scheduler& store) {
    std::vector<std::u16string> names;
    com::Ptr<sched::WorkItemEnum> items;
    if (com::failed(store.enumerate(items.put()))) {
        return names;
    }
    for (;;) {
        char16_t** batch = nullptr;
        std::uint32_t fetched = 0;
        const com::HResult r = items->next(16, &batch, &fetched);
        for (std::uint32_t i = 0; i < fetched; ++i) {
            names.push_back(NameOf(batch[i]));
            com::taskFree(batch[i]);
        }
        com::taskFree(batch);
        if (r != com::hr::kOk || fetched == 0) {
            return names;
        }
    }
}

std::vector<sched::TriggerRecord> TriggersOf(sched::Task& task) {
    std::vector<sched::TriggerRecord> triggers;
    std::uint16_t count = 0;
    if (com::failed(task.triggerCount(&count))) {
        return triggers;
    }
    for (std::uint16_t i = 0; i < count; ++i) {
        com::Ptr<sched::TaskTrigger> trigger;
        sched::TriggerRecord record;
        if (com::succeeded(task.trigger(i, trigger.put())) &&
            com::succeeded(trigger->read(&record))) {
            triggers.push_back(record);
        }
    }
    return triggers;
}

std::string Hex(com::HResult code) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(code));
    return text;
}

}  // namespace

SchedulerService::SchedulerService(com::Ptr<sched::Scheduler> store, IdleProbe idle,
                                   std::ostream* log)
    : store_(std::move(store)), idle_(std::move(idle)), log_(log) {}

void SchedulerService::Say(const std::string& line) {
    if (log_ != nullptr) {
        *log_ << line << std::endl;
    }
}

void SchedulerService::Start() {
    const clock::WallTime now = clock::now();
    const auto idle = idle_ ? idle_() : std::nullopt;
    watched_.clear();
    for (const std::u16string& name : WorkItems(*store_)) {
        Watched& watched = watched_[name];
        watched.from = CeilMinute(now);
        Visit(name, watched, true, now, idle);
    }
}

std::optional<clock::WallTime> SchedulerService::Poll() {
    const clock::WallTime now = clock::now();
    const auto idle = idle_ ? idle_() : std::nullopt;
    std::optional<clock::WallTime> next;
    std::map<std::u16string, Watched> seen;
    for (const std::u16string& name : WorkItems(*store_)) {
        auto it = watched_.find(name);
        Watched watched = it != watched_.end() ? it->second : Watched{CeilMinute(now), false};
        if (auto due = Visit(name, watched, false, now, idle)) {
            Earliest(next, *due);
        }
        seen.emplace(name, watched);
    }
    watched_ = std::move(seen);
    return next;
}

std::optional<clock::WallTime> SchedulerService::Visit(const std::u16string& name,
                                                       Watched& watched, bool starting,
                                                       clock::WallTime now,
                                                       std::optional<std::chrono::seconds> idle) {
    com::Ptr<sched::Task> task;
    if (com::failed(store_->activate(name.c_str(), task.put()))) {
        return std::nullopt;  // deleted meanwhile, or a damaged file
    }
    const std::string shown = "\"" + com::toUtf8(name) + "\"";
    std::optional<clock::WallTime> next;

    // A run past its longest run time is stopped.
    com::HResult status = com::hr::kOk;
    task->status(&status);
    if (status == sched::hr::kTaskRunning) {
        std::uint32_t limit = kNoLimit;
        clock::LocalTime started;
        if (com::succeeded(task->maxRunTime(&limit)) && limit != kNoLimit &&
            task->mostRecentRunTime(&started) == com::hr::kOk) {
            const clock::WallTime end =
                clock::fromLocal(started) + std::chrono::milliseconds(limit);
            if (now >= end) {
                if (com::succeeded(task->terminate())) {
                    Say("stopped " + shown + ": it ran for its longest run time");
                    status = sched::hr::kTaskTerminated;
                }
            } else {
                Earliest(next, end);
            }
        }
    }
    if (status == sched::hr::kTaskRunning && StopAtDurationEnd(*task, shown, now, next)) {
        status = sched::hr::kTaskTerminated;
    }

    std::uint32_t flags = 0;
    task->flags(&flags);
    std::uint16_t idleMinutes = 0;
    std::uint16_t idleDeadline = 0;
    task->idleWait(&idleMinutes, &idleDeadline);
    const bool idleLongEnough = idle && *idle >= std::chrono::minutes(idleMinutes);
    if (!idleLongEnough) {
        watched.idleFired = false;
    }
    if (status == sched::hr::kTaskRunning && (flags & sched::task_flag::kIllOnIdleEnd) != 0 &&
        watched.wasIdle && !idleLongEnough && com::succeeded(task->terminate())) {
        Say("stopped " + shown + ": the computer ceased to be idle");
        status = sched::hr::kTaskTerminated;
        watched.restartWhenIdle = (flags & sched::task_flag::kRestartOnIdleResume) != 0;
    }
    watched.wasIdle = idleLongEnough;

    const char* why = nullptr;
    bool timedStart = false;
    for (const sched::TriggerRecord& trigger : TriggersOf(*task)) {
        if ((trigger.flags & sched::trigger_flag::kDisabled) != 0 ||
            !sched::isValidTrigger(trigger)) {
            continue;
        }
        switch (trigger.type) {
            case sched::TriggerType::AtSystemStart:
            case sched::TriggerType::AtLogon:
                if (starting) {
                    why = trigger.type == sched::TriggerType::AtLogon ? "at logon"
                                                                        : "at system startup";
                }
                break;
            case sched::TriggerType::OnIdle:
                if (idleLongEnough && !watched.idleFired) {
                    why = "when idle";
                    watched.idleFired = true;
                }
                break;
            default:
                if (auto start = sched::nextTriggerStart(trigger, clock::toLocal(watched.from))) {
                    const clock::WallTime at = clock::fromLocal(*start);
                    if (at <= now) {
                        why = "at its time";
                        timedStart = true;
                        // A later start of the same trigger may be the next one.
                        if (auto later = sched::nextTriggerStart(
                                trigger, clock::toLocal(FloorMinute(now) + std::chrono::minutes(1)))) {
                            Earliest(next, clock::fromLocal(*later));
                        }
                    } else {
                        Earliest(next, at);
                    }
                }
                break;
        }
    }
    watched.from = std::max(watched.from, FloorMinute(now) + std::chrono::minutes(1));
    if (why == nullptr && watched.restartWhenIdle && idleLongEnough &&
        status != sched::hr::kTaskRunning) {
        why = "as the computer is idle again";
    }

    if (why != nullptr && (flags & sched::task_flag::kDisabled) == 0) {
        if (timedStart && (flags & sched::task_flag::kStartOnlyIfIdle) != 0 && !idleLongEnough) {
            Say("not started " + shown + ": the computer is not idle");
        } else if (status == sched::hr::kTaskRunning) {
            Say("not started " + shown + " " + why + ": it is still running");
        } else {
            Start(*task, shown, why);
            watched.restartWhenIdle = false;
            return next;
        }
    }

    // Done: no run goes, none is to come, and one has been made.
    clock::LocalTime when;
    if ((flags & sched::task_flag::kDeleteWhenDone) != 0 && !watched.restartWhenIdle &&
        status != sched::hr::kTaskRunning && task->mostRecentRunTime(&when) == com::hr::kOk &&
        task->nextRunTime(&when) == sched::hr::kTaskNoMoreRuns) {
        task.reset();
        if (com::succeeded(store_->deleteItem(name.c_str()))) {
            Say("deleted " + shown + ": it is not scheduled to run again");
        }
    }
    return next;
}

void SchedulerService::Start(sched::Task& task, const std::string& shown, const char* why) {
    // Starting and recording the start are two results: a program that started is told as
    // started even when its work item could not take the record (the run then still counts
    // in the service's memory, so no second run starts while it goes).
    const com::HResult r = task.run();
    if (com::failed(r)) {
        Say("could not start " + shown + ": " + Hex(r));
        return;
    }
    Say("started " + shown + " " + why);
    if (r == com::hr::kOkFalse) {
        Say("could not record the run of " + shown + " in its work item");
    }
}

bool SchedulerService::StopAtDurationEnd(sched::Task& task, const std::string& shown,
                                         clock::WallTime now,
                                         std::optional<clock::WallTime>& next) {
    clock::LocalTime startedAt;
    if (task.mostRecentRunTime(&startedAt) != com::hr::kOk) {
        return false;
    }
    const clock::WallTime started = clock::fromLocal(startedAt);
    for (const sched::TriggerRecord& trigger : TriggersOf(task)) {
        if ((trigger.flags & sched::trigger_flag::kIllAtDurationEnd) == 0 ||
            (trigger.flags & sched::trigger_flag::kDisabled) != 0 || trigger.minutesDuration == 0 ||
            !sched::isValidTrigger(trigger)) {
            continue;
        }
        // The repetition the run belongs to began at the trigger's last own start (its
        // repetitions left out) at or before the run's start, within one duration of it.
        sched::TriggerRecord own = trigger;
        own.minutesInterval = 0;
        own.minutesDuration = 0;
        const auto duration = std::chrono::minutes(trigger.minutesDuration);
        std::optional<clock::WallTime> began;
        clock::WallTime from = FloorMinute(started - duration) + std::chrono::minutes(1);
        while (auto at = sched::nextTriggerStart(own, clock::toLocal(from))) {
            const clock::WallTime t = clock::fromLocal(*at);
            if (t > started) {
                break;
            }
            began = t;
            from = t + std::chrono::minutes(1);
        }
        if (!began) {
            continue;
        }
        const clock::WallTime end = *began + duration;
        if (now < end) {
            Earliest(next, end);
        } else if (com::succeeded(task.terminate())) {
            Say("stopped " + shown + ": its repetition's duration ended");
            return true;
        }
    }
    return false;
}

IdleProbe InputIdleProbe(std::vector<std::filesystem::path> inputs, double timeScale) {
    return [inputs = std::move(inputs), timeScale]() -> std::optional<std::chrono::seconds> {
        std::optional<std::chrono::seconds> idle;
        struct timespec nowSpec {};
        ::clock_gettime(CLOCK_REALTIME, &nowSpec);
        for (const auto& input : inputs) {
            struct stat info {};
            if (::stat(input.c_str(), &info) != 0) {
                continue;
            }
            const auto quiet = std::chrono::seconds(
                std::max<std::int64_t>(0, nowSpec.tv_sec - info.st_atim.tv_sec));
            if (!idle || quiet < *idle) {
                idle = quiet;
            }
        }
        if (idle && timeScale > 0) {
            idle = std::chrono::seconds(static_cast<std::int64_t>(
                static_cast<double>(idle->count()) / timeScale));
        }
        return idle;
    };
}

std::vector<std::filesystem::path> UserTerminals() {
    std::vector<std::filesystem::path> terminals;
    std::error_code ec;
    auto mine = [](const std::filesystem::path& p) {
        struct stat info {};
        return ::stat(p.c_str(), &info) == 0 && info.st_uid == ::getuid() &&
               S_ISCHR(info.st_mode);
    };
    for (const auto& entry : std::filesystem::directory_iterator("/dev/pts", ec)) {
        if (entry.path().filename() != "ptmx" && mine(entry.path())) {
            terminals.push_back(entry.path());
        }
    }
    for (const auto& entry : std::filesystem::directory_iterator("/dev", ec)) {
        const std::string file = entry.path().filename().string();
        if (file.size() > 3 && file.rfind("tty", 0) == 0 && file[3] >= '0' && file[3] <= '9' &&
            mine(entry.path())) {
            terminals.push_back(entry.path());
        }
    }
    return terminals;
}

}  // namespace tools::schedsvc
