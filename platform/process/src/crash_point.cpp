#include "platform/crash_point.h"

#include <signal.h>

#include <cstdlib>
#include <string>

namespace platform::process {

void crashPoint(std::string_view name) {
    static const std::string chosen = [] {
        const char* value = std::getenv(std::string(kCrashPointVariable).c_str());
        return std::string(value != nullptr ? value : "");
    }();
    if (!chosen.empty() && name == chosen) {
        ::raise(SIGKILL);
    }
}

}  // namespace platform::process
