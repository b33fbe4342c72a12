// The machine's Internet state as the browsers and the programs share it: whether the
// machine is connected, and the notice a program gives after it changed the Internet
// settings so that running browsers take them again.
//
// The state lives under the machine root in inet/ (format: platform/inet/README.md).
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "platform/clock.h"

namespace platform::inet {

// How the machine reaches the Internet, numbered as the system numbers the flags of its
// connected-state query.
namespace connection {
inline constexpr unsigned kModem = 0x01;
inline constexpr unsigned kLan = 0x02;
inline constexpr unsigned kProxy = 0x04;
inline constexpr unsigned kOffline = 0x20;
}  // namespace connection

struct ConnectedState {
    bool connected = true;
    unsigned flags = connection::kLan;
};

// The machine's connected state: connected through the LAN unless inet/connection.ini says
// otherwise.
ConnectedState connectedState();
// Writes inet/connection.ini (tests, and a user taking the machine off line).
std::error_code setConnected(bool connected);

// Tells the running browsers that the Internet settings changed: recorded, one line a
// notice, in inet/notices.log.
void notifySettingsChanged();

struct SettingsNotice {
    clock::LocalTime time;
    std::string user;
    std::string program;
};
std::filesystem::path noticeLog();
std::vector<SettingsNotice> recordedNotices();

}  // namespace platform::inet
