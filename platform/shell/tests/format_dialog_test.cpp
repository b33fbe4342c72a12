#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/process.h"
#include "platform/shell_format.h"
#include "platform/testing/scripted_host.h"
#include "platform/testing/temp_machine.h"
#include "platform/testing/user_input.h"
#include "platform/ui/controls/button.h"
#include "platform/ui/host.h"
#include "platform/ui/message_queue.h"
#include "platform/ui/window_table.h"

namespace shell = platform::shell;
namespace ui = platform::ui;
namespace machine = platform::machine;
using platform::testing::TempMachine;

namespace {

int runTool(const std::string& program, const std::vector<std::string>& args) {
    std::error_code error;
    platform::process::Process p = platform::process::start(program, args, error);
    return p ? p.wait() : -1;
}

std::string bytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(FormatDialog, TitlesFollowTheSystem) {
    const struct {
        machine::OsVersion os;
        const char* title;
    } cases[] = {
        {machine::versions::windowsXp(), "Format DATA (E:)"},
        {machine::versions::windows2000(), "Format E:\\"},
        {machine::versions::windowsNt4(), "Format E:\\"},
        {machine::versions::windows98(), "Format - E:"},
    };
    for (const auto& c : cases) {
        TempMachine m(c.os);
        m.appendMachineIni("[Drive E]\nImage = e.img\nLabel = DATA\n");
        EXPECT_EQ(shell::formatWindowTitle('e'), c.title);
    }
    TempMachine m;
    EXPECT_EQ(shell::formatWindowTitle('C'), "Format Local Disk (C:)");
}

// Start formats the image with the real tool for the chosen file system; the completion is
// confirmed in a window of the same title; Close ends the dialog.
TEST(FormatDialog, StartFormatsTheImageDrive) {
    TempMachine m;
    const std::filesystem::path image = m.root() / "e.img";
    std::ofstream(image).close();
    std::filesystem::resize_file(image, 40 << 20);
    ASSERT_EQ(runTool("/usr/sbin/mkfs.fat", {"-F", "32", "-s", "1", image.string()}), 0);
    std::ofstream(m.root() / "old.txt") << "old file";
    ASSERT_EQ(runTool("/usr/bin/mcopy",
                      {"-i", image.string(), (m.root() / "old.txt").string(), "::OLD.TXT"}),
              0);
    m.appendMachineIni("[Drive E]\nImage = e.img\nFileSystem = FAT32\nLabel = DATA\n");

    std::vector<std::string> seen;
    ui::ScopedIdleHandler user([&] {
        std::vector<ui::Window*> windows;
        for (ui::Window* w : ui::topLevelWindows()) {
            if (w->text() == "Format DATA (E:)") {
                windows.push_back(w);
            }
        }
        if (windows.empty()) {
            return false;
        }
        ui::Window* top = windows.back();
        seen.push_back(top->item(shell::formatcontrol::kStart)->text());
        if (windows.size() == 2) {
            ui::user::click(*top->item(shell::formatcontrol::kStart));  // OK
        } else if (seen.size() == 1) {
            auto* quick = dynamic_cast<ui::Button*>(top->item(shell::formatcontrol::kQuickFormat));
            quick->setCheck(1);
            ui::user::click(*top->item(shell::formatcontrol::kStart));
        } else {
            ui::user::click(*top->item(shell::formatcontrol::kClose));
        }
        return true;
    });
    EXPECT_EQ(shell::formatDrive(nullptr, 4, 0xFFFF, 0), 0xFFFFu);
    EXPECT_EQ(seen, (std::vector<std::string>{"&Start", "OK", "&Start"}));
    EXPECT_EQ(runTool("/usr/sbin/fsck.fat", {"-n", image.string()}), 0);
    EXPECT_NE(runTool("/usr/bin/mtype", {"-i", image.string(), "::OLD.TXT"}), 0);
    EXPECT_NE(bytes(image).find("DATA       FAT32"), std::string::npos);
}

TEST(FormatDialog, FolderDrivesCannotBeFormatted) {
    TempMachine m;
    ui::ScriptedHost host([](const std::string& what) { ADD_FAILURE() << what; });
    ui::ScopedHost guard(host);
    host.answerMessageBox(ui::id::kOk, "cannot format this drive");
    EXPECT_EQ(shell::formatDrive(nullptr, 2, 0xFFFF, 0), shell::formatresult::kNotFormattable);
    EXPECT_EQ(shell::formatDrive(nullptr, 17, 0xFFFF, 0), shell::formatresult::kError);
}

}  // namespace
