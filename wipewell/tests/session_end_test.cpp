// wipewell.exe as the setup tool installs it, shredding a drive's free space from its Drive
// page, while the user logs off with the startup manager's Apply and LogOff: the job stops at
// its next step and clears its temporary files, and the program ends with the session.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>

#include "platform/machine.h"
#include "platform/process.h"
#include "platform/registry.h"
#include "platform/session.h"
#include "platform/testing/console_program.h"
#include "platform/testing/setup_machine.h"
#include "platform/testing/temp_machine.h"

namespace {

constexpr const char* kShredder = "C:\\Program Files\\Quorvane\\Grellon\\wipewell.exe";
constexpr const char* kStartupManager =
    "C:\\Program Files\\Quorvane\\DidadIr Edozido\\bootlister.exe";

TEST(SessionEnd, LoggingOffStopsAFreeSpaceJobAndEndsTheShredder) {
    platform::testing::TempMachine machine;
    platform::testing::layDownWithSetup(machine, QV_SETUP_PROGRAM);
    // 64 MiB of free space, filled with write-through writes and then overwritten in the seven
    // passes of the German standard: a job of many seconds.
    machine.appendMachineIni("[Drive F]\nFolder = drive_f\nCapacity = 67108864\n");
    machine.writeFile("F:\\live.txt", "live");
    platform::registry::root(platform::registry::Root::CurrentUser)
        .create("Software\\Quorvane Grellon\\Shredder")
        .setDword("Method", 4);

    // The console input stays open, so the sheet stays up as long as the session lasts.
    const std::filesystem::path input = machine.root() / "shredder-input";
    ASSERT_EQ(::mkfifo(input.c_str(), 0600), 0);
    const int keepOpen = ::open(input.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(keepOpen, 0);
    const std::string_view commands =
        "tab Shred Drive\n"
        "select 1005 Local Disk (F:)\n"
        "Shred Now\n"
        "OK\n"   // the System Restore question
        "OK\n";  // the free-space warning
    ASSERT_EQ(::write(keepOpen, commands.data(), commands.size()),
              static_cast<ssize_t>(commands.size()));
    platform::process::StartOptions options;
    options.standardInput = input;
    options.standardOutput = machine.root() / "shredder.txt";
    std::error_code error;
    platform::process::Process shredder =
        platform::process::startProgramWithCommandLine(kShredder, "", error, options);
    ASSERT_TRUE(shredder.valid()) << error.message();
    const auto output = [&] {
        std::stringstream text;
        text << std::ifstream(machine.root() / "shredder.txt").rdbuf();
        return text.str();
    };

    // The job is under way once its first temporary file has been growing for a while.
    const std::filesystem::path temp = machine.host("F:\\SHREDTMP.$$$");
    const std::filesystem::path first = temp / "SHRED000.TMP";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    std::error_code sizeError;
    while ((std::filesystem::file_size(first, sizeError) < (4u << 20) || sizeError) &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_GE(std::filesystem::file_size(first, sizeError), 4u << 20) << output();

    const consoletest::Outcome logOff =
        consoletest::runOnConsole(machine, kStartupManager, "", "menu Apply and LogOff\n");
    EXPECT_EQ(logOff.exitCode, 0) << logOff.output;
    const std::optional<int> ended = shredder.waitFor(std::chrono::seconds(60));
    if (!ended) {
        shredder.terminate();
    }
    ::close(keepOpen);
    EXPECT_EQ(ended, 0) << output();

    // The stop path ran: the temporary files and their folder are gone, the drive's file kept.
    EXPECT_FALSE(std::filesystem::exists(temp)) << output();
    EXPECT_EQ(machine.readFile("F:\\live.txt"), "live");
    const auto requests = platform::session::recordedRequests();
    ASSERT_EQ(requests.size(), 1u) << "nothing refused the end";
    EXPECT_EQ(requests[0].action, "log off");
}

}  // namespace
