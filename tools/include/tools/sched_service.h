// The task scheduler service: it watches the machine's work items (the `sched` store) and
// starts each one's program when one of its triggers fires:
//   - timed triggers (once, daily, weekly, monthly by date and by day of the week, with
//     their repetitions) at their start times;
//   - "at system startup" and "at logon" triggers when the service starts, which is when the
//     machine's session starts;
//   - "when idle" triggers once per idle spell, when the user has left the machine alone for
//     the work item's idle minutes (where the machine can tell, see IdleProbe).
// A work item whose "only start if idle" flag is set is started by a timed trigger only when
// the machine is idle by then. Runs missed while the service was not running (or before the
// work item existed) are not made up: a work item runs at its next start after the service
// saw it. The service stops a run once it has lasted the work item's longest run time, and
// starts no second run of a work item while one still goes, also when the work item's file
// could not record the first (the run is then kept in the service's memory).
// The work item's settings are kept as well: a run is stopped when the computer ceases to be
// idle ("stop the task if the computer ceases to be idle") and started again once it is idle
// again ("restart when idle resumes"); a run started by a repeating trigger is stopped at the
// end of the repetition's duration where the trigger says so; and a work item that is not
// scheduled to run again is deleted once its last run ended ("delete the task when done").
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/com.h"
#include "platform/sched.h"

namespace tools::schedsvc {

// How long the user has left the machine alone, in the service's time; empty when the
// machine cannot tell.
using IdleProbe = std::function<std::optional<std::chrono::seconds>()>;

class SchedulerService {
  public:
    // `log` (may be null) receives a line for every start, refusal and stop.
    SchedulerService(platform::com::Ptr<platform::sched::Scheduler> store, IdleProbe idle,
                     std::ostream* log);

    // The service's start (the system start and the user's logon, to the work items).
    void Start();
    // Fires the triggers due by now and stops the runs past their limit; returns the time by
    // which something is due next (empty: nothing is timed).
    std::optional<platform::clock::WallTime> Poll();

  private:
    struct Watched {
        // Timed starts at or after this time are still to come.
        platform::clock::WallTime from;
        // The current idle spell started the work item already.
        bool idleFired = false;
        // The computer was idle (for the work item's idle minutes) at the last look.
        bool wasIdle = false;
        // A run was stopped as the idle spell ended; it starts again when idle resumes.
        bool restartWhenIdle = false;
    };

    std::optional<platform::clock::WallTime> Visit(const std::u16string& name, Watched& watched,
                                                   bool starting,
                                                   platform::clock::WallTime now,
                                                   std::optional<std::chrono::seconds> idle);
    // Stops a run that goes past the end of a repetition's duration of a trigger that says
    // so; otherwise notes that end in `next`. True when it stopped the run.
    bool StopAtDurationEnd(platform::sched::Task& task, const std::string& shown,
                           platform::clock::WallTime now,
                           std::optional<platform::clock::WallTime>& next);
    void Start(platform::sched::Task& task, const std::string& shown, const char* why);
    void Say(const std::string& line);

    platform::com::Ptr<platform::sched::Scheduler> store_;
    IdleProbe idle_;
    std::ostream* log_;
    std::map<std::u16string, Watched> watched_;
};

// The idle time of the user's input devices: how long ago the newest access to any of
// `inputs` was (a terminal's access time moves with every key typed on it), divided by the
// time scale; empty when none of them can be read.
IdleProbe InputIdleProbe(std::vector<std::filesystem::path> inputs, double timeScale);
// The user's terminals (/dev/pts/*, /dev/tty[0-9]*) that belong to this user.
std::vector<std::filesystem::path> UserTerminals();

}  // namespace tools::schedsvc
