#include "tools/setup.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "platform/registry.h"
#include "platform/testing/temp_machine.h"

namespace setup = tools::setup;
namespace versions = platform::machine::versions;
using platform::testing::TempMachine;

namespace {

void WriteHost(const std::filesystem::path& path, const std::string& bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

std::string ReadHost(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

bool Has(const setup::Report& report, const std::string& line) {
    return std::find(report.lines.begin(), report.lines.end(), line) != report.lines.end();
}

std::string Joined(const setup::Report& report) {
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
    TempMachine scratch_;
    setup::Options options_;
    std::filesystem::path target_;

    void SetUp() override {
        target_ = scratch_.root() / "target";
        options_.root = target_;
        options_.dataFolder = scratch_.root() / "data";
        WriteHost(options_.dataFolder / "machine/hosts", "127.0.0.1 localhost\r\n");
        WriteHost(options_.dataFolder / "machine/win.ini", "[windows]\r\nrun=\r\n");
        WriteHost(scratch_.root() / "build/adsentry",
                  "\x7f"
                  "ELF program");
        options_.targets["adsentry"] = scratch_.root() / "build/adsentry";
        options_.generatedFolder = scratch_.root() / "generated";
        WriteHost(options_.generatedFolder / "adsentry/QVBlk.js", "<script>%s</script>");
        WriteHost(scratch_.root() / "test.table", kTable);
        options_.items = setup::ParseTable(kTable, "test.table");
    }

    static constexpr const char* kTable =
        "# comment\n"
        "data nt machine/hosts <System>\\drivers\\etc\\hosts\n"
        "data 9x machine/hosts <Windows>\\hosts.sam\n"
        "data all machine/win.ini <Windows>\\win.ini\n"
        "folder all - <ProgramFiles>\\Quorvane\\Popup Killer\n"
        "program all adsentry <ProgramFiles>\\Quorvane\\Popup Killer\\adsentry.exe\n"
        "generated all adsentry/QVBlk.js <ProgramFiles>\\Quorvane\\Popup Killer\\QVBlk.js\n"
        "library all taskclock <System>\\taskclock.dll\n"
        "registry all sz HKCU\\Software\\Quorvane Popup Killer\\Path = "
        "<ProgramFiles>\\Quorvane\\Popup Killer\n"
        "registry all sz HKEY_CURRENT_USER\\Software\\Quorvane Popup Killer\\Empty =\n"
        "registry all dword HKLM\\Software\\Quorvane\\Count = 0x10\n";

    // The registry of the laid-down machine.
    platform::registry::Store Registry() {
        return platform::registry::Store(target_ / "registry",
                                         platform::machine::load(target_)->userName());
    }

    std::filesystem::path Host(const std::string& windowsPath) {
        return *platform::machine::load(target_)->toHost(windowsPath);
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
        {"generated all ../x C:\\x", "t:1: a data source is a path inside"},
        {"registry all text HKCU\\Software\\X\\V = 1", "t:1: unknown value type"},
        {"registry all sz HKCU\\Software\\X\\V 1", "t:1: expected \"KEY\\VALUE = DATA\""},
        {"registry all sz HKCU\\Software\\X\\ = 1", "t:1: expected \"KEY\\VALUE = DATA\""},
        {"registry all sz HKCR\\Software\\X\\V = 1", "t:1: a registry key starts with HKCU"},
        {"registry all sz HKCU\\V = 1", "t:1: a registry key starts with HKCU"},
        {"registry all dword HKCU\\Software\\X\\V = 0x100000000",
         "t:1: \"0x100000000\" is not a DWORD"},
        {"registry all dword HKCU\\Software\\X\\V = ten", "t:1: \"ten\" is not a DWORD"},
    };
    for (const Case& c : cases) {
        try {
            setup::ParseTable(c.text, "t");
            ADD_FAILURE() << "accepted: " << c.text;
        } catch (const setup::TableError& e) {
            EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
        }
    }
    auto items = setup::ParseTable("program  nt  adsentry  <ProgramFiles>\\Q P\\a.exe\r\n", "t");
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].kind, setup::Kind::Program);
    EXPECT_EQ(items[0].when, setup::When::Nt);
    EXPECT_EQ(items[0].destination, "<ProgramFiles>\\Q P\\a.exe");
    items =
        setup::ParseTable("registry all sz HKCU\\Software\\Q P\\User Wav Path =  C:\\a = b ", "t");
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].kind, setup::Kind::Registry);
    EXPECT_EQ(items[0].source, "sz");
    EXPECT_EQ(items[0].destination, "HKCU\\Software\\Q P");
    EXPECT_EQ(items[0].value, "User Wav Path");
    EXPECT_EQ(items[0].data, "C:\\a = b");

    TempMachine m;
    EXPECT_EQ(setup::ExpandFolders(m.machine(), "<WINDOWS>\\x <Startup>"),
              "C:\\WINDOWS\\x C:\\Documents and Settings\\Tester\\Start Menu\\Programs\\Startup");
    EXPECT_THROW(setup::ExpandFolders(m.machine(), "<Nowhere>\\x"), setup::TableError);
}

TEST_F(Setup, LaysDownAMachineOnceAndKeepsTheUsersChanges) {
    options_.os = versions::windows98();
    options_.userName = "Anna";
    setup::Report first = setup::Run(options_);
    ASSERT_TRUE(first.ok) << Joined(first);
    EXPECT_TRUE(Has(first, "wrote " + (target_ / "machine.ini").string()));
    EXPECT_TRUE(Has(first, "created C:\\WINDOWS\\Start Menu\\Programs\\StartUp"));
    EXPECT_TRUE(Has(first, "installed C:\\WINDOWS\\hosts.sam"));  // the 9x sample only
    EXPECT_TRUE(Has(first, "installed C:\\WINDOWS\\win.ini"));
    EXPECT_TRUE(Has(first, "created C:\\Program Files\\Quorvane\\Popup Killer"));
    EXPECT_TRUE(Has(first, "skipped C:\\WINDOWS\\SYSTEM\\taskclock.dll (taskclock is not built)"));
    EXPECT_TRUE(Has(first, "installed C:\\Program Files\\Quorvane\\Popup Killer\\QVBlk.js"));
    EXPECT_EQ(ReadHost(Host("C:\\Program Files\\Quorvane\\Popup Killer\\QVBlk.js")),
              "<script>%s</script>");
    EXPECT_FALSE(std::filesystem::exists(Host("C:\\WINDOWS\\SYSTEM\\drivers\\etc\\hosts")));
    const std::filesystem::path program =
        Host("C:\\Program Files\\Quorvane\\Popup Killer\\adsentry.exe");
    EXPECT_EQ(ReadHost(program),
              "\x7f"
              "ELF program");
    struct stat st {};
    ASSERT_EQ(::stat(program.c_str(), &st), 0);
    EXPECT_TRUE(st.st_mode & S_IXUSR);

    // Again: nothing to do, whatever OS the options name now.
    options_.os = versions::windowsXp();
    setup::Report second = setup::Run(options_);
    EXPECT_TRUE(second.ok);
    EXPECT_EQ(second.changes, 0) << Joined(second);
    EXPECT_EQ(second.lines.size(), 2u) << Joined(second);  // the summary and the skipped one
    EXPECT_NE(second.lines[0].find("Windows 4.10.1998"), std::string::npos) << second.lines[0];
    EXPECT_NE(second.lines[0].find("user Anna"), std::string::npos);

    // New sources: an untouched file is updated, one the user edited is kept.
    WriteHost(Host("C:\\WINDOWS\\win.ini"), "[windows]\r\nrun=mine.exe\r\n");
    WriteHost(options_.dataFolder / "machine/win.ini", "[windows]\r\nrun=\r\nload=\r\n");
    WriteHost(options_.dataFolder / "machine/hosts", "127.0.0.1 localhost\r\n::1 localhost\r\n");
    setup::Report third = setup::Run(options_);
    EXPECT_TRUE(third.ok);
    EXPECT_TRUE(Has(third, "kept C:\\WINDOWS\\win.ini (changed since setup)")) << Joined(third);
    EXPECT_TRUE(Has(third, "updated C:\\WINDOWS\\hosts.sam")) << Joined(third);
    EXPECT_EQ(ReadHost(Host("C:\\WINDOWS\\win.ini")), "[windows]\r\nrun=mine.exe\r\n");
    EXPECT_EQ(ReadHost(Host("C:\\WINDOWS\\hosts.sam")), "127.0.0.1 localhost\r\n::1 localhost\r\n");
}

TEST_F(Setup, WritesRegistryValuesOnlyWhenTheyAreMissing) {
    // "@" names a key's default value.
    for (setup::Item& item : setup::ParseTable(
             "registry all sz HKLM\\Software\\App Paths\\APP.EXE\\@ = <ProgramFiles>\\A\\app.exe\n",
             "t")) {
        options_.items.push_back(std::move(item));
    }
    setup::Report first = setup::Run(options_);
    ASSERT_TRUE(first.ok) << Joined(first);
    EXPECT_TRUE(Has(first, "set HKEY_CURRENT_USER\\Software\\Quorvane Popup Killer\\Path"));
    EXPECT_TRUE(Has(first, "set HKEY_LOCAL_MACHINE\\Software\\Quorvane\\Count"));
    EXPECT_TRUE(Has(first, "set HKEY_LOCAL_MACHINE\\Software\\App Paths\\APP.EXE\\@"));
    {
        platform::registry::Store store = Registry();
        EXPECT_EQ(store.root(platform::registry::Root::LocalMachine)
                      .open("Software\\App Paths\\APP.EXE")
                      .readString(""),
                  "C:\\Program Files\\A\\app.exe");
        auto user = store.root(platform::registry::Root::CurrentUser)
                        .open("Software\\Quorvane Popup Killer", platform::registry::Access::All);
        EXPECT_EQ(user.readString("Path"), "C:\\Program Files\\Quorvane\\Popup Killer");
        EXPECT_EQ(user.readString("Empty"), "");
        EXPECT_EQ(store.root(platform::registry::Root::LocalMachine)
                      .open("Software\\Quorvane")
                      .readDword("Count"),
                  16u);
        // The program changes its values; setup leaves them so.
        user.setString("Path", "D:\\Elsewhere");
        user.deleteValue("Empty");
    }
    setup::Report second = setup::Run(options_);
    EXPECT_TRUE(second.ok);
    EXPECT_EQ(second.changes, 1) << Joined(second);
    EXPECT_TRUE(Has(second, "set HKEY_CURRENT_USER\\Software\\Quorvane Popup Killer\\Empty"));
    platform::registry::Store store = Registry();
    EXPECT_EQ(store.root(platform::registry::Root::CurrentUser)
                  .open("Software\\Quorvane Popup Killer")
                  .readString("Path"),
              "D:\\Elsewhere");
}

TEST_F(Setup, ReportsADamagedMachineAndAMissingSource) {
    WriteHost(target_ / "machine.ini", "[System]\nPlatformId=7\n");
    setup::Report damaged = setup::Run(options_);
    EXPECT_FALSE(damaged.ok);
    EXPECT_NE(Joined(damaged).find((target_ / "machine.ini").string() + ": line 2"),
              std::string::npos)
        << Joined(damaged);
    EXPECT_EQ(ReadHost(target_ / "machine.ini"), "[System]\nPlatformId=7\n");

    std::filesystem::remove(target_ / "machine.ini");
    std::filesystem::remove(options_.dataFolder / "machine/win.ini");
    setup::Report missing = setup::Run(options_);
    EXPECT_FALSE(missing.ok);
    EXPECT_NE(Joined(missing).find("win.ini: cannot be read"), std::string::npos);
    EXPECT_TRUE(Has(missing, "installed C:\\WINDOWS\\system32\\drivers\\etc\\hosts"));
}

TEST_F(Setup, TheProgramRunsOnARootOfItsOwn) {
    auto runProgram = [&](const std::string& args, int& status) {
        std::string command = std::string(QV_SETUP_PROGRAM) + " --root '" + target_.string() +
                              "' --data '" + options_.dataFolder.string() + "' --generated '" +
                              options_.generatedFolder.string() + "' --table '" +
                              (scratch_.root() / "test.table").string() + "' --targets '" +
                              (scratch_.root() / "targets.txt").string() + "' " + args + " 2>&1";
        FILE* pipe = ::popen(command.c_str(), "r");
        std::string out;
        char buffer[256];
        while (pipe != nullptr && std::fgets(buffer, sizeof buffer, pipe) != nullptr) {
            out += buffer;
        }
        status = pipe != nullptr ? ::pclose(pipe) : -1;
        return out;
    };
    // The "built" program says on which machine it runs.
    WriteHost(scratch_.root() / "build/adsentry", "#!/bin/sh\necho \"started on $QUORVANE_ROOT\"\n");
    WriteHost(scratch_.root() / "targets.txt",
              "adsentry\t" + (scratch_.root() / "build/adsentry").string() + "\n");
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

    // Set up, then run one of the installed programs on that machine.
    out = runProgram("--start '<ProgramFiles>\\Quorvane\\Popup Killer\\adsentry.exe'", status);
    EXPECT_EQ(status, 0) << out;
    EXPECT_NE(out.find("started on " + target_.string()), std::string::npos) << out;
    out = runProgram("--start 'C:\\Program Files\\none.exe'", status);
    EXPECT_NE(status, 0);
    EXPECT_NE(out.find("none.exe cannot be started"), std::string::npos) << out;
}
