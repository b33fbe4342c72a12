#include "tools/setup.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "platform/testing/temp_machine.h"

namespace setup = tools::setup;
namespace versions = platform::machine::versions;
using platform::testing::TempMachine;

namespace {

void writeHost(const std::filesystem::path& path, const std::string& bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

std::string readHost(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

bool has(const setup::Report& report, const std::string& line) {
    return std::find(report.lines.begin(), report.lines.end(), line) != report.lines.end();
}

std::string joined(const setup::Report& report) {
    std::string all;
    for (const auto& line : report.lines) {
        all += line + "\n";
    }
    return all;
}

// A temporary place for a machine to be laid down, with its own data folder and a "built"
// program.
class Setup : public ::testing::Test {
  protected:
    TempMachine scratch;
    setup::Options options;
    std::filesystem::path target;

    void SetUp() override {
        target = scratch.root() / "target";
        options.root = target;
        options.dataFolder = scratch.root() / "data";
        writeHost(options.dataFolder / "machine/hosts", "127.0.0.1 localhost\r\n");
        writeHost(options.dataFolder / "machine/win.ini", "[windows]\r\nrun=\r\n");
        writeHost(scratch.root() / "build/adsentry",
                  "\x7f"
                  "ELF program");
        options.targets["adsentry"] = scratch.root() / "build/adsentry";
        options.items = setup::parseTable(
            "# comment\n"
            "data nt machine/hosts <System>\\drivers\\etc\\hosts\n"
            "data 9x machine/hosts <Windows>\\hosts.sam\n"
            "data all machine/win.ini <Windows>\\win.ini\n"
            "folder all - <ProgramFiles>\\Quorvane\\Popup Killer\n"
            "program all adsentry <ProgramFiles>\\Quorvane\\Popup Killer\\adsentry.exe\n"
            "library all taskclock <System>\\taskclock.dll\n",
            "test.table");
    }

    std::filesystem::path host(const std::string& windowsPath) {
        return *platform::machine::load(target)->toHost(windowsPath);
    }
};

}  // namespace

TEST(SetupTable, ReportsBadLinesWithFileAndLine) {
    struct Case {
        const char* text;
        const char* says;
    };
    const Case cases[] = {
        {"data all x", "t:1: expected"},
        {"\n\nfile all a C:\\x", "t:3: unknown kind \"file\""},
        {"data sometimes a C:\\x", "t:1: unknown condition"},
        {"data all ../../etc/passwd C:\\x", "t:1: a data source is a path inside"},
        {"data all /etc/passwd C:\\x", "t:1: a data source is a path inside"},
    };
    for (const Case& c : cases) {
        try {
            setup::parseTable(c.text, "t");
            ADD_FAILURE() << "accepted: " << c.text;
        } catch (const setup::TableError& e) {
            EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
        }
    }
    auto items = setup::parseTable("program  nt  adsentry  <ProgramFiles>\\Q P\\a.exe\r\n", "t");
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].kind, setup::Kind::Program);
    EXPECT_EQ(items[0].when, setup::When::Nt);
    EXPECT_EQ(items[0].destination, "<ProgramFiles>\\Q P\\a.exe");

    TempMachine m;
    EXPECT_EQ(setup::expandFolders(m.machine(), "<WINDOWS>\\x <Startup>"),
              "C:\\WINDOWS\\x C:\\Documents and Settings\\Tester\\Start Menu\\Programs\\Startup");
    EXPECT_THROW(setup::expandFolders(m.machine(), "<Nowhere>\\x"), setup::TableError);
}

TEST_F(Setup, LaysDownAMachineOnceAndKeepsTheUsersChanges) {
    options.os = versions::windows98();
    options.userName = "Anna";
    setup::Report first = setup::run(options);
    ASSERT_TRUE(first.ok) << joined(first);
    EXPECT_TRUE(has(first, "wrote " + (target / "machine.ini").string()));
    EXPECT_TRUE(has(first, "created C:\\WINDOWS\\Start Menu\\Programs\\StartUp"));
    EXPECT_TRUE(has(first, "installed C:\\WINDOWS\\hosts.sam"));  // the 9x sample only
    EXPECT_TRUE(has(first, "installed C:\\WINDOWS\\win.ini"));
    EXPECT_TRUE(has(first, "created C:\\Program Files\\Quorvane\\Popup Killer"));
    EXPECT_TRUE(has(first, "skipped C:\\WINDOWS\\SYSTEM\\taskclock.dll (taskclock is not built)"));
    EXPECT_FALSE(std::filesystem::exists(host("C:\\WINDOWS\\SYSTEM\\drivers\\etc\\hosts")));
    const std::filesystem::path program =
        host("C:\\Program Files\\Quorvane\\Popup Killer\\adsentry.exe");
    EXPECT_EQ(readHost(program),
              "\x7f"
              "ELF program");
    struct stat st {};
    ASSERT_EQ(::stat(program.c_str(), &st), 0);
    EXPECT_TRUE(st.st_mode & S_IXUSR);

    // Again: nothing to do, whatever OS the options name now.
    options.os = versions::windowsXp();
    setup::Report second = setup::run(options);
    EXPECT_TRUE(second.ok);
    EXPECT_EQ(second.changes, 0) << joined(second);
    EXPECT_EQ(second.lines.size(), 2u) << joined(second);  // the summary and the skipped one
    EXPECT_NE(second.lines[0].find("Windows 4.10.1998"), std::string::npos) << second.lines[0];
    EXPECT_NE(second.lines[0].find("user Anna"), std::string::npos);

    // New sources: an untouched file is updated, one the user edited is kept.
    writeHost(host("C:\\WINDOWS\\win.ini"), "[windows]\r\nrun=mine.exe\r\n");
    writeHost(options.dataFolder / "machine/win.ini", "[windows]\r\nrun=\r\nload=\r\n");
    writeHost(options.dataFolder / "machine/hosts", "127.0.0.1 localhost\r\n::1 localhost\r\n");
    setup::Report third = setup::run(options);
    EXPECT_TRUE(third.ok);
    EXPECT_TRUE(has(third, "kept C:\\WINDOWS\\win.ini (changed since setup)")) << joined(third);
    EXPECT_TRUE(has(third, "updated C:\\WINDOWS\\hosts.sam")) << joined(third);
    EXPECT_EQ(readHost(host("C:\\WINDOWS\\win.ini")), "[windows]\r\nrun=mine.exe\r\n");
    EXPECT_EQ(readHost(host("C:\\WINDOWS\\hosts.sam")), "127.0.0.1 localhost\r\n::1 localhost\r\n");
}

TEST_F(Setup, ReportsADamagedMachineAndAMissingSource) {
    writeHost(target / "machine.ini", "[System]\nPlatformId=7\n");
    setup::Report damaged = setup::run(options);
    EXPECT_FALSE(damaged.ok);
    EXPECT_NE(joined(damaged).find((target / "machine.ini").string() + ": line 2"),
              std::string::npos)
        << joined(damaged);
    EXPECT_EQ(readHost(target / "machine.ini"), "[System]\nPlatformId=7\n");

    std::filesystem::remove(target / "machine.ini");
    std::filesystem::remove(options.dataFolder / "machine/win.ini");
    setup::Report missing = setup::run(options);
    EXPECT_FALSE(missing.ok);
    EXPECT_NE(joined(missing).find("win.ini: cannot be read"), std::string::npos);
    EXPECT_TRUE(has(missing, "installed C:\\WINDOWS\\system32\\drivers\\etc\\hosts"));
}

TEST_F(Setup, TheProgramRunsOnARootOfItsOwn) {
    auto runProgram = [&](const std::string& args, int& status) {
        std::string command = std::string(QV_SETUP_PROGRAM) + " --root '" + target.string() +
                              "' --data '" + options.dataFolder.string() + "' " + args + " 2>&1";
        FILE* pipe = ::popen(command.c_str(), "r");
        std::string out;
        char buffer[256];
        while (pipe != nullptr && std::fgets(buffer, sizeof buffer, pipe) != nullptr) {
            out += buffer;
        }
        status = pipe != nullptr ? ::pclose(pipe) : -1;
        return out;
    };
    int status = 0;
    std::string out = runProgram("--os 2000 --user Anna", status);
    EXPECT_EQ(status, 0) << out;
    EXPECT_NE(out.find("created C:\\Documents and Settings\\Anna\\Desktop"), std::string::npos)
        << out;
    EXPECT_NE(out.find("created C:\\WINNT\\system32"), std::string::npos) << out;
    out = runProgram("", status);
    EXPECT_EQ(status, 0);
    EXPECT_NE(out.find("nothing to do"), std::string::npos) << out;
    out = runProgram("--os 3.11", status);
    EXPECT_NE(status, 0);
    EXPECT_NE(out.find("unknown OS version"), std::string::npos);
    out = runProgram("--user 'a\\b'", status);
    EXPECT_NE(status, 0);
}
