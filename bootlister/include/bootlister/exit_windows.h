// Logging off and restarting: the session-end request with the shutdown privilege.
#pragma once

#include "platform/session.h"

namespace bootlister {

class clsExitWindows {
  public:
    static constexpr int kLogOff = 0;
    static constexpr int kShutdown = 1;
    static constexpr int kRestart = 2;
    static constexpr int kPowerOff = 8;

    // Enables the process's shutdown privilege; on systems without privileges this fails
    // and is ignored.
    void EnableShutdownPrivilege();
    // Ends the session, forced: log off (0), shut down (1), restart (2) or power off (8).
    // Any other option does nothing and gives InvalidParameter. The program keeps running
    // whether the system accepts the request or refuses it.
    platform::session::Status ExitWindows(int aOption);
};

}  // namespace bootlister
