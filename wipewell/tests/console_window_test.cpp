// wipewell.exe from a console when a job asks for the options of a whole drive: the dialog is
// printed and answered on the console, and a closed input cancels it.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "platform/registry.h"
#include "platform/testing/console_program.h"
#include "platform/testing/temp_machine.h"
#include "installed_shredder.h"

namespace {

namespace reg = platform::registry;

constexpr const char* kProgramFolder = "C:\\Program Files\\Quorvane\\Grellon";
constexpr const char* kProgram = "C:\\Program Files\\Quorvane\\Grellon\\wipewell.exe";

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
                                  "Command (help lists them): "),
                  std::string::npos)
            << input << run.output;
        EXPECT_EQ(FilesUnder(machine.host("C:\\")), before) << input << "nothing shredded";
        EXPECT_EQ(machine.readFile("C:\\data.txt"), "data");
    }
}

}  // namespace
