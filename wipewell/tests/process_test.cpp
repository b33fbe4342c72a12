// wipewell.exe run as the user, the context-menu handler and the scheduler run it: a real
// process on a temporary machine, its questions answered through the console.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/machine.h"
#include "platform/process.h"
#include "platform/registry.h"
#include "platform/shell_recycle.h"
#include "platform/sync.h"
#include "platform/testing/console_program.h"
#include "platform/testing/immutable_file.h"
#include "platform/testing/temp_machine.h"
#include "installed_shredder.h"

namespace {

namespace process = platform::process;
namespace reg = platform::registry;

using wipewell::testing::kProgram;
using wipewell::testing::kProgramFolder;

using consoletest::Outcome;

class ProcessTest : public ::testing::Test {
  protected:
    explicit ProcessTest(
        const platform::machine::OsVersion& os = platform::machine::versions::windowsXp())
        : machine_(os) {
        wipewell::testing::InstallShredder(machine_);
    }

    // Starts the program with a raw command line, its console input `input`.
    Outcome Start(std::string_view commandLine, std::string_view input,
                  std::string workingFolder = {}) {
        process::StartOptions options;
        options.systemWorkingFolder = std::move(workingFolder);
        return consoletest::runOnConsole(machine_, kProgram, commandLine, input, options);
    }

    // Starts a job with every file it writes limited to `bytes`, as a disk that fills up
    // while it runs: a write past the limit is cut short, and the next one fails.
    Outcome StartWithFileLimit(std::string_view commandLine, rlim_t bytes) {
        const std::filesystem::path output = machine_.root() / "console.txt";
        process::StartOptions options;
        options.standardOutput = output;
        // The program gets a failed write past the limit rather than the signal that ends it.
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit own{};
        EXPECT_EQ(::getrlimit(RLIMIT_FSIZE, &own), 0);
        rlimit limited = own;
        limited.rlim_cur = bytes;
        EXPECT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
        std::error_code error;
        process::Process job =
            process::startProgramWithCommandLine(kProgram, commandLine, error, options);
        ::setrlimit(RLIMIT_FSIZE, &own);
        EXPECT_TRUE(job.valid()) << error.message();
        Outcome run;
        if (job.valid()) {
            run.exitCode = job.waitFor(std::chrono::minutes(2)).value_or(-1);
        }
        std::stringstream text;
        text << std::ifstream(output).rdbuf();
        run.output = text.str();
        return run;
    }

    reg::Key Profile() {
        return reg::root(reg::Root::CurrentUser).create("Software\\Quorvane Grellon\\Shredder");
    }

    platform::testing::TempMachine machine_;
};

TEST_F(ProcessTest, ContextMenuJobShredsAfterTheUserSaysYes) {
    machine_.writeFile("C:\\My Files\\letter.doc", std::string(100000, 'L'));
    machine_.writeFile("C:\\My Files\\old\\notes.txt", "notes");
    machine_.writeFile("C:\\My Files\\keep.txt", "keep");
    const std::string line = R"("C:\My Files\letter.doc" "C:\My Files\old")";

    Outcome declined = Start(line, "no\n");
    EXPECT_EQ(declined.exitCode, 0);
    EXPECT_NE(declined.output.find("Are you sure you want to shred these 2 items?"),
              std::string::npos)
        << declined.output;
    EXPECT_EQ(machine_.readFile("C:\\My Files\\letter.doc"), std::string(100000, 'L'));

    Outcome confirmed = Start(line, "yes\n");
    EXPECT_EQ(confirmed.exitCode, 0) << confirmed.output;
    EXPECT_FALSE(std::filesystem::exists(machine_.host("C:\\My Files\\letter.doc")));
    EXPECT_FALSE(std::filesystem::exists(machine_.host("C:\\My Files\\old")));
    EXPECT_EQ(machine_.readFile("C:\\My Files\\keep.txt"), "keep");
    std::size_t left = 0;
    for (const auto& entry : std::filesystem::directory_iterator(machine_.host("C:\\My Files"))) {
        left += entry.path().filename() != "keep.txt";
    }
    EXPECT_EQ(left, 0u) << "nothing left under a random name";
    EXPECT_FALSE(std::filesystem::exists(machine_.host(kProgramFolder) / "log.txt"));
}

TEST_F(ProcessTest, WithoutAnAnswerNothingIsShredded) {
    machine_.writeFile("C:\\data.txt", "data");
    Outcome run = Start("C:\\data.txt", "");
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_NE(run.output.find("Are you sure you want to shred\nC:\\data.txt?"), std::string::npos)
        << run.output;
    EXPECT_EQ(machine_.readFile("C:\\data.txt"), "data");
}

TEST_F(ProcessTest, ScheduledJobRunsUnattendedAndWritesItsLog) {
    machine_.writeFile("C:\\data\\a.bin", std::string(70000, 'a'));
    machine_.writeFile("C:\\data\\b.bin", "b");
    Outcome run =
        Start(R"("/s" "Nightly" "/O2" "C:\data\a.bin" "C:\gone.txt" "C:\data\b.bin")", "");
    EXPECT_EQ(run.exitCode, 0);
    // No question in a scheduled run: the console shows only the job's progress dialog.
    EXPECT_EQ(run.output.find("Answer"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("== Shredding..... =="), std::string::npos) << run.output;
    EXPECT_FALSE(std::filesystem::exists(machine_.host("C:\\data\\a.bin")));
    EXPECT_FALSE(std::filesystem::exists(machine_.host("C:\\data\\b.bin")));
    EXPECT_EQ(machine_.readFile(std::string(kProgramFolder) + "\\log.txt"),
              "Task Name: Nightly\r\n\r\n"
              "Error:\r\n\"C:\\gone.txt\"\r\nIs not a valid file system object\r\n\r\n");

    machine_.writeFile("C:\\data\\c.bin", "c");
    Outcome second = Start(R"(/s Weekly C:\data\c.bin)", "");
    EXPECT_EQ(second.exitCode, 0);
    EXPECT_FALSE(std::filesystem::exists(machine_.host("C:\\data\\c.bin")));
    EXPECT_EQ(machine_.readFile(std::string(kProgramFolder) + "\\log.txt"),
              "Task Name: Nightly\r\n\r\n"
              "Error:\r\n\"C:\\gone.txt\"\r\nIs not a valid file system object\r\n\r\n"
              "Task Name: Weekly\r\n\r\nSuccess\r\n\r\n");
}

// Started from a shell, whose arguments arrive one by one: a name with a blank among plain
// ones keeps the switches and every item, and the job runs without a question.
TEST_F(ProcessTest, ArgumentsFromAShellKeepTheSwitchesAndEveryItem) {
    machine_.writeFile("C:\\data\\a b.txt", "a b");
    machine_.writeFile("C:\\data\\c.txt", "c");
    std::string folder = "Z:" + machine_.host("C:\\data").string();
    std::replace(folder.begin(), folder.end(), '/', '\\');
    process::StartOptions options;
    options.standardInput = "/dev/null";
    options.standardOutput = machine_.root() / "console.txt";
    std::error_code error;
    process::Process job = process::startProgram(
        kProgram, {"/s", "Nightly", folder + "\\a b.txt", folder + "\\c.txt"}, error, options);
    ASSERT_TRUE(job) << error.message();
    EXPECT_EQ(job.waitFor(std::chrono::minutes(2)).value_or(-1), 0);
    std::stringstream said;
    said << std::ifstream(machine_.root() / "console.txt").rdbuf();
    // No question in a scheduled run: the console shows only the job's progress dialog.
    EXPECT_EQ(said.str().find("Answer"), std::string::npos) << said.str();
    EXPECT_NE(said.str().find("== Shredding..... =="), std::string::npos) << said.str();
    EXPECT_FALSE(std::filesystem::exists(machine_.host("C:\\data\\a b.txt")));
    EXPECT_FALSE(std::filesystem::exists(machine_.host("C:\\data\\c.txt")));
    EXPECT_EQ(machine_.readFile(std::string(kProgramFolder) + "\\log.txt"),
              "Task Name: Nightly\r\n\r\nSuccess\r\n\r\n");
}

TEST_F(ProcessTest, OneInteractiveStartAtATimeWhileJobsRunBesideIt) {
    bool existed = false;
    std::error_code error;
    platform::sync::NamedMutex first =
        platform::sync::NamedMutex::create("Quorvane Grellon", true, &existed, error);
    ASSERT_TRUE(first) << error.message();
    Outcome second = Start("", "");
    EXPECT_EQ(second.exitCode, 0);
    EXPECT_NE(second.output.find("There's an instance running of the program so you can't run "
                                 "another instance."),
              std::string::npos)
        << second.output;

    machine_.writeFile("C:\\data.txt", "data");
    Outcome job = Start("C:\\data.txt", "yes\n");
    EXPECT_EQ(job.exitCode, 0);
    EXPECT_FALSE(std::filesystem::exists(machine_.host("C:\\data.txt")));
}

TEST_F(ProcessTest, TheFirstInteractiveStartRecordsTheProgramFolder) {
    std::filesystem::create_directories(machine_.host("C:\\Start Here"));
    Profile().deleteValue("AppPath");
    machine_.writeFile("C:\\data.txt", "data");
    EXPECT_EQ(Start("C:\\data.txt", "no\n", "C:\\Start Here").exitCode, 0);
    EXPECT_FALSE(Profile().readString("AppPath")) << "a job never writes it";

    EXPECT_EQ(Start("", "", "C:\\Start Here").exitCode, 0);
    EXPECT_EQ(Profile().readString("AppPath"), "C:\\Start Here");

    Profile().setString("AppPath", "Empty");
    EXPECT_EQ(Start("", "", "C:\\Program Files").exitCode, 0);
    EXPECT_EQ(Profile().readString("AppPath"), "C:\\Program Files");
}

// The Recycle Bin's verb: the job's confirmation, the recycle-bin warning, the bin's own
// question; then the deleted file is shredded and the bin emptied.
TEST_F(ProcessTest, TheRecycleBinVerbShredsTheBin) {
    machine_.writeFile("C:\\old.txt", "old secret");
    ASSERT_EQ(platform::shell::deleteToRecycleBin("C:\\old.txt"), platform::fs::Error::None);
    Outcome run = Start("recycle", "yes\nOK\nyes\n");
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("may conflict with other software"), std::string::npos) << run.output;
    platform::shell::RecycleBinInfo bin;
    ASSERT_EQ(platform::shell::queryRecycleBin("C:\\", bin), platform::shell::result::kOk);
    EXPECT_EQ(bin.items, 0u) << run.output;
}

// The disk fills up while a scheduled job logs: every entry of log.txt is whole or missing,
// never cut into the next one, and the user is told once that entries are missing.
TEST_F(ProcessTest, ALogThatCannotBeWrittenLosesNoHalfEntryAndIsToldOnce) {
    std::string line = R"("/s" "Nightly")";
    std::vector<std::string> entries = {"Task Name: Nightly\r\n\r\n"};
    for (int i = 0; i < 10; ++i) {
        const std::string item = "C:\\gone-" + std::to_string(i) + ".txt";
        line += " \"" + item + "\"";
        entries.push_back("Error:\r\n\"" + item + "\"\r\nIs not a valid file system object\r\n\r\n");
    }
    const Outcome run = StartWithFileLimit(line, 400);
    EXPECT_EQ(run.exitCode, 0) << run.output;

    const std::string log = machine_.readFile(std::string(kProgramFolder) + "\\log.txt");
    std::string whole;
    std::size_t kept = 0;
    while (kept < entries.size() && whole.size() + entries[kept].size() <= log.size()) {
        whole += entries[kept++];
    }
    EXPECT_EQ(log, whole) << "an entry was cut";
    EXPECT_GT(kept, 1u);
    EXPECT_LT(kept, entries.size());

    const std::string told = "Could not write to the log file\n" + std::string(kProgramFolder) +
                             "\\log.txt\n";
    const std::size_t first = run.output.find(told);
    EXPECT_NE(first, std::string::npos) << run.output;
    EXPECT_EQ(run.output.find(told, first + 1), std::string::npos) << "told once\n" << run.output;
    EXPECT_NE(run.output.find("Entries of this run are missing from it.\n"), std::string::npos)
        << run.output;
}

// With the user's settings read-only the algorithm chosen on the Shred Options page cannot be
// saved: the user is told, and the window still works with the algorithm it shows; a task it
// makes shreds with it too.
TEST_F(ProcessTest, AnAlgorithmThatCannotBeSavedIsToldAndStillUsed) {
    machine_.writeFile("C:\\data\\secret.bin", std::string(70000, 's'));
    platform::testing::ImmutableFile locked(reg::current().hiveFile(reg::Root::CurrentUser));
    if (!locked) {
        GTEST_SKIP() << locked.problem();
    }
    const Outcome run = Start("",
                              "select 1001 German Standard, VSITR\n"
                              "ok\n"
                              "tab Shred Files\n"
                              "Browse\n"
                              "C:\\data\\secret.bin\n"
                              "Schedule\n"
                              "type 1006 Nightly\n"
                              "OK\n");
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("(error)\nThe chosen algorithm could not be saved.\nIt is used until "
                              "the program is closed.\n"),
              std::string::npos)
        << run.output;
    EXPECT_EQ(reg::root(reg::Root::CurrentUser)
                  .open("Software\\Quorvane Grellon\\Shredder")
                  .readDword("Method"),
              std::nullopt);
    const std::string task = machine_.readFile("C:\\WINDOWS\\Tasks\\Nightly.job");
    EXPECT_NE(task.find(R"("/s" "Nightly" "/O4" "C:\data\secret.bin")"), std::string::npos)
        << task << run.output;
}

// A scheduled free-space job on a drive root (/D0) fills and clears the drive and logs
// "Success"; /D1 skips the drive and says so.
TEST_F(ProcessTest, ScheduledDriveItems) {
    machine_.appendMachineIni("[Drive F]\nFolder = drive_f\nCapacity = 2097152\n");
    machine_.writeFile("F:\\live.txt", "live");
    Outcome run = Start(R"("/s" "Night" "/O1" "/D0" "F:\")", "");
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_FALSE(std::filesystem::exists(machine_.host("F:\\SHREDTMP.$$$")));
    EXPECT_EQ(machine_.readFile("F:\\live.txt"), "live");
    Outcome skip = Start(R"("/s" "Day" "/D1" "F:\")", "");
    EXPECT_EQ(skip.exitCode, 0) << skip.output;
    EXPECT_EQ(machine_.readFile(std::string(kProgramFolder) + "\\log.txt"),
              "Task Name: Night\r\n\r\nSuccess\r\n\r\n"
              "Task Name: Day\r\n\r\nDrive F:\\ skipped (/D1).\r\n\r\n");
}

// A scheduled job on each release: start-up finds what it needs in kernel32 everywhere but on
// NT 4, which lacks the 64-bit seek.
struct ReleaseCase {
    const char* name;
    platform::machine::OsVersion os;
    bool starts;
};
void PrintTo(const ReleaseCase& c, std::ostream* out) {
    *out << c.name;
}

class ReleaseTest : public ProcessTest, public ::testing::WithParamInterface<ReleaseCase> {
  protected:
    ReleaseTest() : ProcessTest(GetParam().os) {}
};

TEST_P(ReleaseTest, StartsWhereKernel32HasTheCalls) {
    Profile().setDword("AlertDisabled", 1);
    machine_.writeFile("C:\\data.txt", "data");
    Outcome run = Start("/s Nightly C:\\data.txt", "");
    const std::string log = machine_.readFile(std::string(kProgramFolder) + "\\log.txt");
    if (GetParam().starts) {
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_EQ(run.output.find("Answer"), std::string::npos) << run.output;
        EXPECT_FALSE(std::filesystem::exists(machine_.host("C:\\data.txt")));
        EXPECT_EQ(log, "Task Name: Nightly\r\n\r\nSuccess\r\n\r\n");
    } else {
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_NE(run.output.find("Unable to access required functions in kernel32.dll"),
                  std::string::npos)
            << run.output;
        EXPECT_TRUE(std::filesystem::exists(machine_.host("C:\\data.txt")));
        EXPECT_EQ(log, "Task Name: Nightly\r\n\r\n") << "a run that did not start is no success";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Releases, ReleaseTest,
    ::testing::Values(ReleaseCase{"Windows95", platform::machine::versions::windows95(), true},
                      ReleaseCase{"Windows95Osr2", platform::machine::versions::windows95Osr2(),
                                  true},
                      ReleaseCase{"Windows98", platform::machine::versions::windows98(), true},
                      ReleaseCase{"WindowsNt4", platform::machine::versions::windowsNt4(), false},
                      ReleaseCase{"Windows2000", platform::machine::versions::windows2000(), true},
                      ReleaseCase{"WindowsXp", platform::machine::versions::windowsXp(), true}),
    [](const ::testing::TestParamInfo<ReleaseCase>& test) { return test.param.name; });

}  // namespace
