// The shell's context menu on a machine laid down by the setup tool: the registered handler
// loaded for a selection of files and a folder, and the Recycle Bin's verb; the chosen item
// starts wipewell.exe, which asks on the console and shreds.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/process.h"
#include "platform/shell_recycle.h"
#include "platform/text.h"
#include "platform/testing/console_program.h"
#include "platform/testing/host_process.h"
#include "platform/testing/setup_machine.h"
#include "platform/testing/temp_machine.h"

namespace {

namespace process = platform::process;
using hosttest::HostProcess;
using platform::testing::TempMachine;

constexpr const char* kShell = "C:\\WINDOWS\\explorer.exe";
constexpr const char* kShredder = "C:\\Program Files\\Quorvane\\Grellon\\wipewell.exe";
constexpr const char* kRecycleBin = "::{645FF040-5081-101B-9F08-00AA002F954E}";

bool Eventually(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(90);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// The number of the menu item with that caption, from the menu printed in `output`.
std::string ItemNumber(const std::string& output, const std::string& caption) {
    // The console lists a menu's items as "<number>  <caption>", with any state after it.
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
        const std::string_view item = platform::text::trim(line);
        const std::size_t gap = item.find("  ");
        if (gap == std::string_view::npos) {
            continue;
        }
        const std::string_view rest = item.substr(gap + 2);
        if (rest == caption || rest.starts_with(caption + " (")) {
            return std::string(item.substr(0, gap));
        }
    }
    return {};
}

// explorer.exe's context menu on a selection; the program the chosen item starts shares its
// console.
HostProcess OpenContextMenu(const TempMachine& machine, const std::vector<std::string>& selection) {
    std::vector<std::string> args = {"/menu"};
    args.insert(args.end(), selection.begin(), selection.end());
    return HostProcess(machine, kShell, "shell", args);
}

class ContextMenu : public ::testing::Test {
  protected:
    ContextMenu() { platform::testing::layDownWithSetup(machine_, QV_SETUP_PROGRAM); }

    // Whether a process still runs the installed shredder.
    bool ShredderRuns() const {
        const std::filesystem::path program = std::filesystem::canonical(machine_.host(kShredder));
        for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
            std::error_code error;
            if (std::filesystem::read_symlink(entry.path() / "exe", error) == program) {
                return true;
            }
        }
        return false;
    }

    TempMachine machine_;
};

TEST_F(ContextMenu, TheHandlersItemShredsTheSelectedFilesAndFolderAfterConfirmation) {
    machine_.writeFile("C:\\docs\\a.txt", std::string(70000, 'a'));
    machine_.writeFile("C:\\docs\\b c.txt", "b");
    machine_.writeFile("C:\\docs\\old\\notes.txt", "notes");
    machine_.writeFile("C:\\docs\\keep.txt", "keep");

    HostProcess user = OpenContextMenu(machine_, {"C:\\docs\\a.txt", "C:\\docs\\b c.txt", "C:\\docs\\old"});
    ASSERT_TRUE(user.waitFor("empty to dismiss): ")) << user.output();
    EXPECT_NE(user.output().find("handler {DB8CE0AC-1851-4270-B9AE-279810FAA2B3}: loaded"),
              std::string::npos)
        << user.output();
    const std::string item = ItemNumber(user.output(), "Quorvane Grellon");
    ASSERT_FALSE(item.empty()) << user.output();
    user.type(item);
    EXPECT_EQ(user.waitForExit(), 0) << user.output();
    EXPECT_NE(user.output().find("library wipewellmenu.dll: can unload"), std::string::npos)
        << user.output();

    ASSERT_TRUE(Eventually([&] {
        return user.output().find("Are you sure you want to shred these 3 items?") !=
               std::string::npos;
    })) << user.output();
    user.type("yes");
    ASSERT_TRUE(Eventually([&] { return !ShredderRuns(); }));
    EXPECT_FALSE(std::filesystem::exists(machine_.host("C:\\docs\\a.txt"))) << user.output();
    EXPECT_FALSE(std::filesystem::exists(machine_.host("C:\\docs\\b c.txt")));
    EXPECT_FALSE(std::filesystem::exists(machine_.host("C:\\docs\\old")));
    EXPECT_EQ(machine_.readFile("C:\\docs\\keep.txt"), "keep");
    EXPECT_EQ(user.output().find("Couldn't access wipewellmenu.dll"), std::string::npos);
}

TEST_F(ContextMenu, TheRecycleBinsVerbWrittenByTheShredderShredsTheBin) {
    // An interactive start finds the handler installed and writes the verb.
    const consoletest::Outcome first = consoletest::runOnConsole(machine_, kShredder, "", "");
    EXPECT_EQ(first.exitCode, 0);
    EXPECT_EQ(first.output.find("Couldn't access wipewellmenu.dll"), std::string::npos)
        << first.output;

    machine_.writeFile("C:\\old.txt", "old secret");
    ASSERT_EQ(platform::shell::deleteToRecycleBin("C:\\old.txt"), platform::fs::Error::None);
    HostProcess user = OpenContextMenu(machine_, {kRecycleBin});
    ASSERT_TRUE(user.waitFor("empty to dismiss): ")) << user.output();
    const std::string item = ItemNumber(user.output(), "Quorvane Shred Recycle Bin");
    ASSERT_FALSE(item.empty()) << user.output();
    user.type(item);
    EXPECT_EQ(user.waitForExit(), 0) << user.output();

    ASSERT_TRUE(Eventually([&] {
        return user.output().find("Are you sure you want to shred\nthe Recycle Bin?") !=
               std::string::npos;
    })) << user.output();
    user.type("yes");
    user.type("OK");
    user.type("yes");
    ASSERT_TRUE(Eventually([&] { return !ShredderRuns(); }));
    platform::shell::RecycleBinInfo bin;
    ASSERT_EQ(platform::shell::queryRecycleBin("C:\\", bin), platform::shell::result::kOk);
    EXPECT_EQ(bin.items, 0u) << user.output();
}

}  // namespace
