#include "fixture.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/shell_link.h"

namespace bootlister {

void PrintTo(const StartupEntry& entry, std::ostream* out) {
    *out << "{";
    for (const std::string* field : entry.Fields()) {
        *out << "\"" << *field << "\" ";
    }
    *out << "}";
}

namespace testing {

namespace reg = platform::registry;
namespace machine = platform::machine;

Machine::Machine(const machine::OsVersion& os) : m_(os), language_(kProgramFolder) {
    std::filesystem::create_directories(m_.host(kProgramFolder));
}

std::string Machine::Windows() const {
    return m_.machine().knownFolder(machine::KnownFolder::Windows);
}
std::string Machine::Startup() const {
    return m_.machine().knownFolder(machine::KnownFolder::Startup);
}
std::string Machine::CommonStartup() const {
    return m_.machine().knownFolder(machine::KnownFolder::CommonStartup);
}
std::string Machine::SaveProf() const {
    return Windows() + "\\SaveProf.pro";
}

void Machine::PlantNineSources() {
    SetRun(reg::Root::CurrentUser, "Run", "UserTool", "C:\\Tools\\user.exe /min");
    SetRun(reg::Root::LocalMachine, "Run", "MachineTool", "C:\\Tools\\machine.exe");
    SetRun(reg::Root::LocalMachine, "RunOnce", "Once", "C:\\Tools\\once.exe");
    SetRun(reg::Root::LocalMachine, "RunOnceEx", "OnceEx", "C:\\Tools\\onceex.exe");
    SetRun(reg::Root::LocalMachine, "RunServices", "Service", "C:\\Tools\\service.exe");
    Write(Windows() + "\\win.ini",
          "[windows]\r\nload=C:\\Tools\\load.exe\r\nrun=C:\\Tools\\run.exe\r\n"
          "NullPort=None\r\n\r\n[Desktop]\r\nWallpaper=(None)\r\n");
    WriteShortcut(Startup() + "\\Tool.lnk", "C:\\Tools\\tool.exe");
    WriteShortcut(CommonStartup() + "\\Common.lnk", "C:\\Tools\\common.exe");
}

std::vector<StartupEntry> Machine::NineRows() const {
    return {
        Row("UserTool", "Enabled", "Registry(User Run)", "Current User", "Current User logs On",
            "C:\\Tools\\user.exe /min"),
        Row("MachineTool", "Enabled", "Registry(Machine Run)", "All Users", "Any User Logs On",
            "C:\\Tools\\machine.exe"),
        Row("Once", "Enabled", "Registry(Machine RunOnce)", "All Users", "Any User Logs On",
            "C:\\Tools\\once.exe"),
        Row("OnceEx", "Enabled", "Registry(Machine RunOnceEx)", "All Users", "Any User Logs On",
            "C:\\Tools\\onceex.exe"),
        Row("Service", "Enabled", "Registry(Machine RunServices)", "All Users", "Any User Logs On",
            "C:\\Tools\\service.exe"),
        Row("Win.ini Load", "Enabled", "Win.ini Load", "All Users", "Any User Logs On",
            "C:\\Tools\\load.exe"),
        Row("Win.ini Run", "Enabled", "Win.ini Run", "All users", "Any User Logs On",
            "C:\\Tools\\run.exe"),
        Row("Tool", "Enabled", "StartUp (Current User)", "Current User", "Current User Logs On",
            "C:\\Tools\\tool.exe"),
        Row("Common", "Enabled", "StartUp (All Users)", "All Users", "Any User Logs On",
            "C:\\Tools\\common.exe"),
    };
}

void Machine::SetRun(reg::Root root, const std::string& key, const std::string& name,
                     const std::string& data) {
    reg::Key k = reg::root(root).create(std::string(kRunKeyBase) + key);
    ASSERT_TRUE(k);
    ASSERT_EQ(k.setString(name, data), reg::Status::Success);
}

std::optional<std::string> Machine::Run(reg::Root root, const std::string& key,
                                        const std::string& name) const {
    reg::Key k = reg::root(root).open(std::string(kRunKeyBase) + key);
    if (!k) {
        return std::nullopt;
    }
    return k.readString(name);
}

void Machine::WriteShortcut(const std::string& path, const std::string& target,
                            const std::string& arguments) {
    platform::shell::Shortcut s;
    s.target = target;
    s.arguments = arguments;
    platform::shell::ShortcutResult r = platform::shell::writeShortcut(path, s);
    ASSERT_TRUE(r) << r.message;
}

std::optional<std::pair<std::string, std::string>> Machine::Shortcut(
    const std::string& path) const {
    platform::shell::Shortcut s;
    if (!platform::shell::readShortcut(path, s)) {
        return std::nullopt;
    }
    return std::make_pair(s.target, s.arguments);
}

bool Machine::Exists(const std::string& path) const {
    std::optional<std::filesystem::path> host = m_.machine().toHost(path);
    return host && std::filesystem::exists(*host);
}

void Machine::WriteLanguage(const std::string& name, const std::string& keys) {
    Write(std::string(kProgramFolder) + "\\Lang\\" + name, "[Verdimar Language Pack]\r\n" + keys);
}

std::string EntryLines(const std::vector<StartupEntry>& entries) {
    std::string text;
    for (const StartupEntry& e : entries) {
        for (const std::string* field : e.Fields()) {
            text += *field + "\r\n";
        }
    }
    return text;
}

StartupEntry Row(std::string task, std::string status, std::string from, std::string user,
                 std::string when, std::string location) {
    return StartupEntry{std::move(task), std::move(status), std::move(from),
                        std::move(user), std::move(when),   std::move(location)};
}

}  // namespace testing
}  // namespace bootlister
