#include "platform/process_probe.h"

#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>

#include <cerrno>
#include <charconv>
#include <fstream>
#include <string>
#include <string_view>

namespace platform::process {

std::optional<std::uint64_t> startTimeOf(std::int64_t id) {
    if (id <= 0) {
        return std::nullopt;
    }
    std::ifstream in("/proc/" + std::to_string(id) + "/stat");
    std::string stat;
    if (!std::getline(in, stat)) {
        return std::nullopt;
    }
    // The command name in parentheses may hold blanks and parentheses; the fields after the
    // last ')' hold neither. Field 22 of the line is the start time; field 3 is the first
    // after the name.
    std::size_t close = stat.rfind(')');
    if (close == std::string::npos) {
        return std::nullopt;
    }
    std::string_view rest = std::string_view(stat).substr(close + 1);
    for (int field = 3; field <= 22; ++field) {
        std::size_t start = rest.find_first_not_of(' ');
        if (start == std::string_view::npos) {
            return std::nullopt;
        }
        rest.remove_prefix(start);
        std::size_t end = std::min(rest.find(' '), rest.size());
        if (field == 22) {
            std::uint64_t ticks = 0;
            auto [ptr, ec] = std::from_chars(rest.data(), rest.data() + end, ticks);
            if (ec != std::errc() || ptr != rest.data() + end) {
                return std::nullopt;
            }
            return ticks;
        }
        rest.remove_prefix(end);
    }
    return std::nullopt;
}

std::optional<int> exitCodeOnceEnded(std::int64_t id) {
    if (id <= 0) {
        return std::nullopt;
    }
    siginfo_t info{};
    for (;;) {
        if (::waitid(P_PID, static_cast<id_t>(id), &info, WEXITED | WNOWAIT) == 0) {
            if (info.si_code == CLD_EXITED) {
                return info.si_status;
            }
            return 128 + info.si_status;
        }
        if (errno != EINTR) {
            return std::nullopt;
        }
    }
}

bool terminateProcess(std::int64_t id) {
    return id > 0 && ::kill(static_cast<pid_t>(id), SIGKILL) == 0;
}

}  // namespace platform::process
