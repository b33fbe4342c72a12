#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "platform/machine.h"
#include "platform/process.h"
#include "platform/shell_format.h"
#include "platform/testing/scripted_host.h"
#include "platform/testing/temp_machine.h"
#include "platform/testing/user_input.h"
#include "platform/ui/controls/button.h"
#include "platform/ui/controls/combo_box.h"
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

// The image e.img of `mib` MiB in the machine's root, formatted by mkfs.fat with `args`.
std::filesystem::path fatImage(const TempMachine& m, int mib, std::vector<std::string> args) {
    const std::filesystem::path image = m.root() / "e.img";
    std::ofstream(image).close();
    std::filesystem::resize_file(image, std::uintmax_t(mib) << 20);
    args.push_back(image.string());
    EXPECT_EQ(runTool("/usr/sbin/mkfs.fat", args), 0);
    return image;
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
    const std::filesystem::path image = fatImage(m, 40, {"-F", "32", "-s", "1"});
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

// What this process writes on its standard output and error while `run` runs.
template <typename Run>
std::string consoleOutputOf(const std::filesystem::path& file, Run run) {
    std::fflush(nullptr);
    const int output = ::dup(STDOUT_FILENO);
    const int error = ::dup(STDERR_FILENO);
    const int capture = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ::dup2(capture, STDOUT_FILENO);
    ::dup2(capture, STDERR_FILENO);
    ::close(capture);
    run();
    std::fflush(nullptr);
    ::dup2(output, STDOUT_FILENO);
    ::dup2(error, STDERR_FILENO);
    ::close(output);
    ::close(error);
    return bytes(file);
}

// The dialog of an image drive attached without a label starts with the label its file
// system holds, as the system's does; the formatting tool's own messages never reach the
// console the dialog is shown on.
TEST(FormatDialog, StartsWithTheDrivesLabelAndKeepsTheToolsQuiet) {
    TempMachine m;
    const std::filesystem::path image = fatImage(m, 16, {"-F", "16", "-n", "EDATA"});
    m.appendMachineIni("[Drive E]\nImage = e.img\n");
    const std::string title = "Format EDATA (E:)";
    EXPECT_EQ(shell::formatWindowTitle('E'), title);

    std::string startLabel;
    ui::ScopedIdleHandler user([&] {
        std::vector<ui::Window*> windows;
        for (ui::Window* w : ui::topLevelWindows()) {
            if (w->text() == title) {
                windows.push_back(w);
            }
        }
        if (windows.empty()) {
            return false;
        }
        ui::Window* top = windows.back();
        if (windows.size() == 2) {
            ui::user::click(*top->item(shell::formatcontrol::kStart));  // OK
        } else if (startLabel.empty()) {
            startLabel = top->item(shell::formatcontrol::kLabel)->text();
            auto* fileSystem =
                dynamic_cast<ui::ComboBox*>(top->item(shell::formatcontrol::kFileSystem));
            fileSystem->setCurrentSelection(fileSystem->findStringExact(-1, "NTFS"));
            dynamic_cast<ui::Button*>(top->item(shell::formatcontrol::kQuickFormat))->setCheck(1);
            ui::user::click(*top->item(shell::formatcontrol::kStart));
        } else {
            ui::user::click(*top->item(shell::formatcontrol::kClose));
        }
        return true;
    });
    const std::string said = consoleOutputOf(m.root() / "console.txt", [] {
        EXPECT_EQ(shell::formatDrive(nullptr, 4, 0xFFFF, 0), 0xFFFFu);
    });
    EXPECT_EQ(startLabel, "EDATA");
    EXPECT_EQ(said, "");
    EXPECT_EQ(runTool("/usr/bin/ntfsinfo", {"-m", "-f", image.string()}), 0);
    EXPECT_EQ(machine::volumeLabel(*machine::current().drive('E')), "EDATA");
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
