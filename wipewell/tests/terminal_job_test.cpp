// wipewell.exe run from a terminal while a job runs: the progress dialog printed as the job
// goes, its Cancel typed, lines typed during the job kept from the main sheet, and Ctrl+C and
// the terminal going away stopping the job with its temporary files cleared.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "installed_shredder.h"
#include "platform/process.h"
#include "platform/registry.h"
#include "platform/testing/temp_machine.h"
#include "platform/testing/terminal.h"

namespace {

namespace reg = platform::registry;

using platform::testing::Terminal;
using wipewell::testing::kProgram;
using wipewell::testing::kProgramFolder;

// A machine with the shredder installed, a capped folder drive F: and an algorithm of a
// hundred random passes (number 5, the first after the built-in ones) chosen: a job over a
// few megabytes runs for minutes unless it is stopped.
class TerminalJob : public ::testing::Test {
  protected:
    TerminalJob() {
        wipewell::testing::InstallShredder(machine_);
        machine_.appendMachineIni("[Drive F]\nFolder = drive_f\nCapacity = 16777216\n");
        machine_.writeFile("F:\\live.txt", "live");
        reg::Key algorithm = reg::root(reg::Root::CurrentUser)
                                 .create("Software\\Quorvane Grellon\\Algorithms\\Hundred Passes");
        algorithm.setString("Description", "A hundred random passes.");
        algorithm.setDword("PassesCount", 100);
        for (int pass = 0; pass < 100; ++pass) {
            algorithm.create("Pass " + std::to_string(pass)).setString("write", "Random");
        }
        Profile().setDword("Method", 5);
    }

    static reg::Key Profile() {
        return reg::root(reg::Root::CurrentUser).create("Software\\Quorvane Grellon\\Shredder");
    }

    // The shell command that runs the installed program with `arguments`.
    std::string Command(const std::string& arguments) const {
        return "'" + machine_.host(kProgram).string() + "' " + arguments;
    }

    bool TempFolderLeft() const {
        return std::filesystem::exists(machine_.host("F:\\SHREDTMP.$$$"));
    }

    // OK to the two warnings of free-space shredding: the restore points, then the warning
    // itself.
    static void AcceptFreeSpaceWarnings(Terminal& terminal) {
        ASSERT_TRUE(terminal.waitForOutput("System\nRestore")) << terminal.output();
        terminal.type("OK\n");
        ASSERT_TRUE(terminal.waitForOutput("[Shred free space warning]")) << terminal.output();
        terminal.type("OK\n");
    }

    // Starts the main sheet's Shred Drive job on F: and waits until its passes run.
    static void StartDrivePageJob(Terminal& terminal) {
        ASSERT_TRUE(terminal.waitForOutput("Command (help lists them): ")) << terminal.output();
        terminal.type("tab Shred Drive\nselect 1005 Local Disk (F:)\nShred Now\n");
        ASSERT_NO_FATAL_FAILURE(AcceptFreeSpaceWarnings(terminal));
        ASSERT_TRUE(terminal.waitForOutput(" of 100")) << terminal.output();
    }

    // The highest pass of the hundred that `text` shows under way; 0 for none.
    static int HighestPass(const std::string& text) {
        int highest = 0;
        for (std::size_t at = text.find("Pass "); at != std::string::npos;
             at = text.find("Pass ", at + 1)) {
            const std::size_t of = text.find(" of 100", at);
            if (of != std::string::npos && of - at <= 8) {
                highest = std::max(highest, std::stoi(text.substr(at + 5, of - at - 5)));
            }
        }
        return highest;
    }

    platform::testing::TempMachine machine_;
};

TEST_F(TerminalJob, TheProgressShowsAndCancelStopsAFreeSpaceJob) {
    Terminal terminal("exec " + Command("'F:\\'"));
    // The job's question, the drive options dialog, the warnings of free-space shredding.
    ASSERT_TRUE(terminal.waitForOutput("Are you sure you want to shred")) << terminal.output();
    terminal.type("yes\n");
    ASSERT_TRUE(terminal.waitForOutput("== Shred Drive Options ==")) << terminal.output();
    terminal.type("OK\n");
    ASSERT_NO_FATAL_FAILURE(AcceptFreeSpaceWarnings(terminal));

    // The progress dialog as the job opens it, then its lines as they change.
    ASSERT_TRUE(terminal.waitForOutput("== Shredding free space on drive F: ==\n"))
        << terminal.output();
    const std::size_t opened = terminal.output().find("== Shredding free space on drive F: ==");
    EXPECT_TRUE(terminal.waitForOutput("progress: ", opened + 1)) << terminal.output();
    ASSERT_TRUE(terminal.waitForOutput(" of 100", opened)) << terminal.output();
    const std::string before = terminal.output();
    terminal.type("Cancel\n");
    const std::optional<int> ended = terminal.waitForEnd(terminal.shell());
    ASSERT_EQ(ended, 0) << terminal.output();

    // The job stopped in the pass it was in (or the next, when that began meanwhile); its
    // last state: deleting the temporary files, Cancel disabled. Nothing typed was dropped.
    const std::string after = terminal.output().substr(before.size());
    EXPECT_LE(HighestPass(after), HighestPass(before) + 1) << after;
    EXPECT_NE(after.find("Deleting temporary files."), std::string::npos) << after;
    EXPECT_NE(after.find("[ Cancel ] (disabled)"), std::string::npos) << after;
    EXPECT_EQ(after.find("Dropped"), std::string::npos) << after;
    EXPECT_FALSE(TempFolderLeft());
    EXPECT_EQ(machine_.readFile("F:\\live.txt"), "live");
}

// The user cancels the job from the Drive page and, impatient, types Cancel again before it has
// cleaned up: the second one is dropped, not pressed on the main sheet, which stays open.
TEST_F(TerminalJob, InputTypedDuringAJobNeverReachesTheMainSheet) {
    Terminal terminal("exec " + Command(""));
    ASSERT_NO_FATAL_FAILURE(StartDrivePageJob(terminal));

    terminal.type("Cancel\nCancel\n");
    ASSERT_TRUE(terminal.waitForOutput(
        "Dropped \"Cancel\": typed while \"Shredding free space on drive F:\" was at work.\n"))
        << terminal.output();
    const std::size_t dropped = terminal.output().rfind("Dropped");
    EXPECT_FALSE(TempFolderLeft());

    // The main sheet is still there and takes commands.
    terminal.type("tab Shred Options\n");
    EXPECT_TRUE(terminal.waitForOutput("-- Algorithm Selection --", dropped)) << terminal.output();
    terminal.type("Cancel\n");
    EXPECT_EQ(terminal.waitForEnd(terminal.shell()), 0) << terminal.output();
}

// Ctrl+C in the terminal, which then closes: the program is interrupted, then hung up, and
// still it stops its job and clears what the job made; the scheduled run's log shows no
// success.
TEST_F(TerminalJob, CtrlCAndTheTerminalClosingStopAJobThatThenCleansUp) {
    machine_.writeFile("C:\\data\\big.bin", std::string(8u << 20, 'b'));
    machine_.writeFile("C:\\data\\next.txt", "next");
    struct Case {
        const char* name;
        const char* arguments;
    };
    const Case cases[] = {
        {"free space", "/s Night /O5 /D0 'F:\\'"},
        {"files", "/s Night /O5 'C:\\data\\big.bin' 'C:\\data\\next.txt'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        machine_.writeFile(std::string(kProgramFolder) + "\\log.txt", "");
        // A shell that goes on after the program, so Ctrl+C reaches both.
        Terminal terminal(Command(c.arguments) + "; echo after");
        const std::optional<int> program = terminal.program();
        ASSERT_TRUE(program);
        ASSERT_TRUE(terminal.waitForOutput(" of 100")) << terminal.output();
        const std::size_t typed = terminal.output().size();
        terminal.interrupt();
        // The terminal has taken the Ctrl+C (it echoes it as it signals the programs), and
        // closes at once, while the program still stops its job.
        ASSERT_TRUE(terminal.waitForOutput("^C", typed)) << terminal.output();
        terminal.hangUp();
        EXPECT_TRUE(terminal.waitForEnd(*program).has_value());

        EXPECT_FALSE(TempFolderLeft());
        EXPECT_EQ(machine_.readFile(std::string(kProgramFolder) + "\\log.txt"),
                  "Task Name: Night\r\n\r\n")
            << "a stopped run is no success";
        if (std::string(c.name) == "files") {
            // The file under way is cut, renamed and deleted; the next one is never started.
            std::vector<std::string> left;
            for (const auto& entry :
                 std::filesystem::directory_iterator(machine_.host("C:\\data"))) {
                left.push_back(entry.path().filename().string());
            }
            EXPECT_EQ(left, std::vector<std::string>{"next.txt"});
            EXPECT_EQ(machine_.readFile("C:\\data\\next.txt"), "next");
        }
    }
}

// The terminal closes under the main sheet while its Drive page shreds free space: the job
// stops and clears its temporary folder before the shredder ends.
TEST_F(TerminalJob, TheDrivePageLeavesNoTemporaryFolderWhenTheTerminalCloses) {
    Terminal terminal("exec " + Command(""));
    ASSERT_NO_FATAL_FAILURE(StartDrivePageJob(terminal));
    ASSERT_TRUE(std::filesystem::exists(machine_.host("F:\\SHREDTMP.$$$\\SHRED000.TMP")));
    terminal.hangUp();
    EXPECT_EQ(terminal.waitForEnd(terminal.shell()), 128 + SIGHUP);
    EXPECT_FALSE(TempFolderLeft());
    EXPECT_EQ(machine_.readFile("F:\\live.txt"), "live");
}

}  // namespace
