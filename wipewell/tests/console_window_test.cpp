// wipewell.exe from a console: the options of a whole drive a job asks for are printed and
// answered on the console, and a closed input cancels them; the main sheet shows and keeps a
// choice; paths dropped with the `drop` command reach the list pages.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "platform/registry.h"
#include "platform/testing/console_program.h"
#include "platform/testing/temp_machine.h"
#include "installed_shredder.h"

namespace {

namespace reg = platform::registry;

using wipewell::testing::kProgram;

// Every file of a folder tree with its size.
std::map<std::string, std::uintmax_t> FilesUnder(const std::filesystem::path& folder) {
    std::map<std::string, std::uintmax_t> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        files[entry.path().lexically_relative(folder).string()] =
            entry.is_regular_file() ? entry.file_size() : 0;
    }
    return files;
}

TEST(ConsoleWindow, TheDriveOptionsDialogIsAnsweredOnTheConsole) {
    platform::testing::TempMachine machine;
    wipewell::testing::InstallShredder(machine);
    machine.writeFile("C:\\data.txt", "data");
    const auto before = FilesUnder(machine.host("C:\\"));

    // Yes to the confirmation, then Cancel in the dialog or the end of the input: the job
    // stops there, before the file named after the drive.
    for (const char* input : {"yes\nCancel\n", "yes\n"}) {
        const consoletest::Outcome run =
            consoletest::runOnConsole(machine, kProgram, R"(C:\ C:\data.txt)", input);
        EXPECT_EQ(run.exitCode, 0) << input << run.output;
        EXPECT_NE(run.output.find("== Shred Drive Options ==\n"
                                  "  1006  (o) Shred free space only.\n"
                                  "  1007  ( ) Shred the whole drive.\n"
                                  "        -- After shredding whole drive -- (disabled)\n"
                                  "  1037  ( ) Leave drive as it's. (disabled)\n"
                                  "  1038  ( ) Format drive. (disabled)\n"
                                  "     1  [ OK ] (default)\n"
                                  "     2  [ Cancel ]\n"
                                  "== Notification area ==\n"
                                  "     1  Quorvane Grellon\n"
                                  "Command (help lists them): "),
                  std::string::npos)
            << input << run.output;
        EXPECT_EQ(FilesUnder(machine.host("C:\\")), before) << input << "nothing shredded";
        EXPECT_EQ(machine.readFile("C:\\data.txt"), "data");
    }
}

// The console's `drop` command drops paths on the page shown: the Shred Files page lists the
// file and refuses the folder with its message, the Shred Folders page the other way round.
TEST(ConsoleWindow, DroppedFilesAndFoldersReachTheListPages) {
    platform::testing::TempMachine machine;
    wipewell::testing::InstallShredder(machine);
    machine.writeFile("C:\\Drop\\notes.txt", "the plans");
    std::filesystem::create_directories(machine.host("C:\\Drop\\old files"));
    const consoletest::Outcome run = consoletest::runOnConsole(
        machine, kProgram, "",
        "tab Shred Files\n"
        "drop \"C:\\Drop\\old files\" C:\\Drop\\notes.txt\n"
        "ok\n"
        "tab Shred Folders\n"
        "drop C:\\Drop\\notes.txt \"C:\\Drop\\old files\"\n"
        "ok\n");
    EXPECT_EQ(run.exitCode, 0) << run.output;
    const std::size_t files = run.output.find("Sorry, You can drag files only in the files list box.");
    ASSERT_NE(files, std::string::npos) << run.output;
    const std::size_t listed = run.output.find("(File Name)\n            C:\\Drop\\notes.txt\n", files);
    ASSERT_NE(listed, std::string::npos) << run.output;
    const std::size_t folders =
        run.output.find("Sorry, You can drag folders only in the folders list box.", listed);
    ASSERT_NE(folders, std::string::npos) << run.output;
    EXPECT_NE(run.output.find("(Folder Name)\n            C:\\Drop\\old files\n", folders),
              std::string::npos)
        << run.output;
    EXPECT_EQ(machine.readFile("C:\\Drop\\notes.txt"), "the plans");
}

// An interactive start shows the main sheet; an algorithm chosen on its first page is kept
// when the user presses OK, and the end of the input closes the sheet as its close box does.
TEST(ConsoleWindow, TheMainSheetIsShownAndItsChoiceKept) {
    platform::testing::TempMachine machine;
    wipewell::testing::InstallShredder(machine);
    reg::Key profile =
        reg::root(reg::Root::CurrentUser).create("Software\\Quorvane Grellon\\Shredder");

    const consoletest::Outcome chosen = consoletest::runOnConsole(
        machine, kProgram, "", "select 1001 German Standard, VSITR\nOK\n");
    EXPECT_EQ(chosen.exitCode, 0) << chosen.output;
    EXPECT_NE(chosen.output.find("== Quorvane Grellon ==\n"
                                 "        pages: <Shred Options> | Shred Files | Shred Folders | "
                                 "Shred Drive | Shred Recycle Bin | Scheduler\n"
                                 "        -- Algorithm Selection --\n"),
              std::string::npos)
        << chosen.output;
    EXPECT_NE(chosen.output.find("  1015  [ Edit ] (disabled)\n"), std::string::npos);
    EXPECT_NE(chosen.output.find("each sector will be overwritten"), std::string::npos)
        << "the chosen algorithm's description is shown";
    EXPECT_EQ(profile.readDword("Method"), 4u);

    const consoletest::Outcome ended = consoletest::runOnConsole(machine, kProgram, "", "");
    EXPECT_EQ(ended.exitCode, 0) << ended.output;
    EXPECT_NE(ended.output.find("          * German Standard, VSITR\n"), std::string::npos)
        << ended.output;
}

// View Log on the console shows the log as a viewer would: the last run's entries at its end.
TEST(ConsoleWindow, ViewLogShowsTheLogsLastEntry) {
    platform::testing::TempMachine machine;
    wipewell::testing::InstallShredder(machine);
    const std::string log = std::string(wipewell::testing::kProgramFolder) + "\\log.txt";
    std::string entries;
    for (int run = 1; run <= 150; ++run) {
        entries += "Task Name: Run " + std::to_string(run) + "\r\n\r\nSuccess\r\n\r\n";
    }
    machine.writeFile(log, entries + "Task Name: Last\r\n\r\nError: Unable to access\r\nC:\\x\r\n\r\n");

    const consoletest::Outcome run =
        consoletest::runOnConsole(machine, kProgram, "", "tab Scheduler\nView Log\n");
    EXPECT_EQ(run.exitCode, 0) << run.output;
    const std::size_t shown = run.output.find("== " + log + " ==\n");
    ASSERT_NE(shown, std::string::npos) << run.output;
    // 600 lines: the end is shown, and where the whole file is.
    EXPECT_NE(run.output.find("(Only the end is shown; the whole file is " +
                                  machine.host(log).string() + ")\n",
                              shown),
              std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find("Task Name: Last\n\nError: Unable to access\nC:\\x\n\n", shown),
              std::string::npos)
        << run.output;
    EXPECT_EQ(run.output.find("Task Name: Run 1\n", shown), std::string::npos) << run.output;
}

}  // namespace
