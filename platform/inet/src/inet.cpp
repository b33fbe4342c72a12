/*
 * Keeps the machine's connection state and a log of settings changes as two small text files in
 * the "inet" folder under the current machine's root. The state file is rewritten whole and read
 * back line by line, while the log grows by one appended line per notice. Both writers create the
 * folder first, and both readers treat a file that cannot be opened as one without lines.
 */
#include "platform/inet.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "platform/atomic_file.h"
#include "platform/machine.h"
#include "platform/process.h"
#include "platform/text.h"

namespace platform::inet {
namespace {

std::filesystem::path inetFolder() {
    return machine::current().root() / "inet";
}

std::string_view trimmed(std::string_view text) {
    return text::trim(text, " \t\r");
}

}  // namespace

ConnectedState connectedState() {
    ConnectedState state;
    std::ifstream in(inetFolder() / "connection.ini");
    std::string line;
    while (std::getline(in, line)) {
        const std::size_t eq = line.find('=');
        // An empty line has no '=' and is skipped by the first test, so front() is not called on
        // an empty string; the section header is skipped the same way.
        if (eq == std::string::npos || line.front() == ';') {
            continue;
        }
        if (text::equalNoCase(trimmed(line.substr(0, eq)), "Connected")) {
            // Any value but "0" counts as connected, an empty one included, and a later Connected
            // line overrides an earlier one. Without such a line the default in ConnectedState
            // stands.
            state.connected = trimmed(line.substr(eq + 1)) != "0";
        }
    }
    state.flags = state.connected ? connection::kLan : connection::kOffline;
    return state;
}

std::error_code setConnected(bool connected) {
    std::error_code ec;
    std::filesystem::create_directories(inetFolder(), ec);
    return replaceFile(inetFolder() / "connection.ini",
                       std::string("[Connection]\nConnected = ") + (connected ? "1" : "0") + "\n");
}

std::filesystem::path noticeLog() {
    return inetFolder() / "notices.log";
}

void notifySettingsChanged() {
    const clock::LocalTime t = clock::localNow();
    char time[32];
    // The date has spaces and colons but no tab, so it stays one field, which recordedNotices()
    // scans back into the same six numbers.
    std::snprintf(time, sizeof time, "%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day,
                  t.hour, t.minute, t.second);
    const std::string line = std::string(time) + "\t" + machine::current().userName() + "\t" +
                             process::hostModulePath().filename().string() + "\tsettings changed\n";
    std::error_code ec;
    std::filesystem::create_directories(inetFolder(), ec);
    const int fd = ::open(noticeLog().c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) {
        return;
    }
    // One write, so lines of several processes never mix.
    [[maybe_unused]] ssize_t written = ::write(fd, line.data(), line.size());
    ::close(fd);
}

std::vector<SettingsNotice> recordedNotices() {
    std::vector<SettingsNotice> notices;
    std::ifstream in(noticeLog());
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string date, user, program;
        // Three fields are enough; the text after the third tab is not looked at.
        if (!std::getline(fields, date, '\t') || !std::getline(fields, user, '\t') ||
            !std::getline(fields, program, '\t')) {
            continue;
        }
        SettingsNotice n;
        if (std::sscanf(date.c_str(), "%d-%d-%d %d:%d:%d", &n.time.year, &n.time.month,
                        &n.time.day, &n.time.hour, &n.time.minute, &n.time.second) != 6) {
            continue;
        }
        n.user = user;
        n.program = program;
        notices.push_back(std::move(n));
    }
    return notices;
}

}  // namespace platform::inet
