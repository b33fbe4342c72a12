#include "bootlister/exit_windows.h"

namespace bootlister {

namespace session = platform::session;

void clsExitWindows::EnableShutdownPrivilege() {
    session::enableShutdownPrivilege();
}

session::Status clsExitWindows::ExitWindows(int aOption) {
    std::uint32_t flags = 0;
    switch (aOption) {
        case kLogOff:
            flags = session::flags::logOff | session::flags::force;
            break;
        case kShutdown:
            flags = session::flags::shutdown | session::flags::force;
            break;
        case kRestart:
            flags = session::flags::shutdown | session::flags::reboot | session::flags::force;
            break;
        case kPowerOff:
            flags = session::flags::powerOff | session::flags::force;
            break;
        default:
            return session::Status::InvalidParameter;
    }
    EnableShutdownPrivilege();
    return session::requestEnd(flags, 0xFFFFFFFF);
}

}  // namespace bootlister
