// Ending the user's session: log off, shut down, restart and power off.
//
// The machine is emulated, so a request is never carried out: it is checked as the desktop
// system checks it and then recorded, one line per request, in <root>/session/requests.log
// (local time, user, action, flags and reason, separated by tabs). The caller keeps
// running, as a program does while the system is still closing the session.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/clock.h"

namespace platform::session {

// The request flags, numbered as the system numbers them. Without shutdown, restart or
// power off the request logs the user off.
namespace flags {
inline constexpr std::uint32_t logOff = 0x00;
inline constexpr std::uint32_t shutdown = 0x01;
inline constexpr std::uint32_t reboot = 0x02;
inline constexpr std::uint32_t force = 0x04;
inline constexpr std::uint32_t powerOff = 0x08;
inline constexpr std::uint32_t forceIfHung = 0x10;
}  // namespace flags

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
// outside the known ones give InvalidParameter. Nothing is recorded for a refused request.
Status requestEnd(std::uint32_t flags, std::uint32_t reason);

struct Request {
    clock::LocalTime time;
    std::string user;
    std::string action;  // "log off", "shut down", "restart" or "power off"
    std::uint32_t flags = 0;
    std::uint32_t reason = 0;
};

// The file the requests are recorded in, and the requests it holds, oldest first.
std::filesystem::path requestLog();
std::vector<Request> recordedRequests();

}  // namespace platform::session
