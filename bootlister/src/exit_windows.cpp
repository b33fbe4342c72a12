/*
 * Maps an exit option to session flags, enables the shutdown privilege and then asks for the
 * session to end. Each accepted option carries the force flag, so programs are not left to refuse.
 */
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
            flags = session::flags::kLogOff | session::flags::kForce;
            break;
        case kShutdown:
            flags = session::flags::kShutdown | session::flags::kForce;
            break;
        case kRestart:
            flags = session::flags::kShutdown | session::flags::kReboot | session::flags::kForce;
            break;
        case kPowerOff:
            flags = session::flags::kPowerOff | session::flags::kForce;
            break;
        default:
            // An unknown option returns here, before the privilege is touched.
            return session::Status::InvalidParameter;
    }
    EnableShutdownPrivilege();
    return session::requestEnd(flags, 0xFFFFFFFF);
}

}  // namespace bootlister
