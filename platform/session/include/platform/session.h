// Ending the user's session: log off, shut down, restart and power off.
//
// A request is checked as the desktop system checks it and recorded, one line per request, in
// <root>/session/requests.log (local time, user, action, flags and reason, separated by tabs).
// Then the session of the machine's programs ends as the desktop system ends it: every
// top-level window of every program of the user that publishes its windows (platform/bus.h;
// the programs do, through ProgramSession) is asked whether the session may end
// (kQueryEndSession). When none refuses, every window is told that it ends (kEndSession with
// true) and each of those programs is ended; when one refuses, those that agreed are told that
// it goes on (kEndSession with false), and the refusal is recorded in the same file: a line
// whose action is "refused " and the request's action, with a sixth field naming the window
// (its title and process). A forced request ends the session all the same. The host's own
// session is never touched: log off, shut down and restart end the machine's programs only.
//
// The host ending the machine's logon sends the programs SIGTERM, their terminal Ctrl+C
// (SIGINT) or, going away, SIGHUP; each then gives its own windows the query and the end of
// the session before it ends (endOwnSession).
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/clock.h"

namespace platform::session {

// The request flags, numbered as the system numbers them. Without shutdown, restart or
// power off the request logs the user off.
namespace flags {
inline constexpr std::uint32_t kLogOff = 0x00;
inline constexpr std::uint32_t kShutdown = 0x01;
inline constexpr std::uint32_t kReboot = 0x02;
inline constexpr std::uint32_t kForce = 0x04;
inline constexpr std::uint32_t kPowerOff = 0x08;
inline constexpr std::uint32_t kForceIfHung = 0x10;
}  // namespace flags

// The messages of the end of a session, numbered as the system numbers them. The query's
// handler returns 0 to refuse; the end's wParam is 1 when the session ends, 0 when it goes on.
// lParam carries kLogOffBit when the user logs off (rather than the system shutting down).
inline constexpr std::uint32_t kQueryEndSession = 0x0011;
inline constexpr std::uint32_t kEndSession = 0x0016;
inline constexpr std::intptr_t kLogOffBit = static_cast<std::intptr_t>(0x80000000u);

// Results, numbered as the system's error codes.
enum class Status : std::uint32_t {
    Success = 0,
    GeneralFailure = 31,
    InvalidParameter = 87,
    CallNotImplemented = 120,
    PrivilegeNotHeld = 1314,
};

// Enables the shutdown privilege of this process. The Windows 9x family has no privileges:
// there the call fails with CallNotImplemented, and ending the session needs none.
Status enableShutdownPrivilege();
bool shutdownPrivilegeEnabled();

// Asks to end the session. On the NT family, shutting down, restarting and powering off
// need the shutdown privilege (PrivilegeNotHeld otherwise); logging off needs none. Flags
// outside the known ones give InvalidParameter. Nothing is recorded or ended for a refused
// request. A request that was recorded gives Success also when a program then refused to end:
// the desktop system too only starts the end and tells nobody but the log.
Status requestEnd(std::uint32_t flags, std::uint32_t reason);

// The end of the session as requestEnd carries it out (the request already recorded): true
// when the session ended (the programs were told and ended), false when a program refused.
bool endSession(std::uint32_t flags, std::uint32_t reason);

// The host ends the logon: this process's own top-level windows get the query and then the
// end of the session (true; the host's end cannot be refused, but a refusal is recorded). Does
// nothing when this process's windows had the end already (an ended session's program). May be
// called from any thread: each window's handler runs on its own thread.
void endOwnSession();

// What a program holds for its run: its windows published on the bus, so the end of the
// session reaches them. With `endOnSignals` it also waits for the ending signals SIGTERM,
// SIGINT and SIGHUP (blocked in every thread from here on, so make it before other threads
// start; platform/ending_signals.h) and then gives its windows the end of the session
// (endOwnSession) and ends the process, once they have answered: a window that stops its work
// on the query (a job that cleans up) finishes that first. A second Ctrl+C meanwhile ends the
// process at once. A program that waits for the ending signals itself calls endOwnSession
// instead. A program ended by the end of the machine's session exits with 0, one ended by a
// signal with 128 + its number.
class ProgramSession {
  public:
    explicit ProgramSession(bool endOnSignals);
    ~ProgramSession();
    ProgramSession(const ProgramSession&) = delete;
    ProgramSession& operator=(const ProgramSession&) = delete;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

struct Request {
    clock::LocalTime time;
    std::string user;
    // "log off", "shut down", "restart" or "power off"; a refusal: "refused " and one of them.
    std::string action;
    std::uint32_t flags = 0;
    std::uint32_t reason = 0;
    // The window that refused (its title and process); empty for a request.
    std::string refusedBy;
};

// The file the requests are recorded in, and the requests it holds, oldest first.
std::filesystem::path requestLog();
std::vector<Request> recordedRequests();

}  // namespace platform::session
