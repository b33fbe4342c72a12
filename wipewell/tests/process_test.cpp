// wipewell.exe run as the user, the context-menu handler and the scheduler run it: a real
// process on a temporary machine, its questions answered through the console.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/process.h"
#include "platform/registry.h"
#include "platform/shell_recycle.h"
#include "platform/sync.h"
#include "platform/testing/console_program.h"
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
    ProcessTest() { wipewell::testing::InstallShredder(machine_); }

    // Starts the program with a raw command line, its console input `input`.
    Outcome Start(std::string_view commandLine, std::string_view input,
                  std::string workingFolder = {}) {
        process::StartOptions options;
        options.systemWorkingFolder = std::move(workingFolder);
        return consoletest::runOnConsole(machine_, kProgram, commandLine, input, options);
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
    EXPECT_EQ(run.output, "") << "no question in a scheduled run";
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
    ASSERT_EQ(platform::shell::queryRecycleBin("C:\\", bin), platform::shell::result::Ok);
    EXPECT_EQ(bin.items, 0u) << run.output;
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

}  // namespace
