// wipewell.exe on an X display: started with no items its property sheet shows and looks as its
// reference picture, as does the page a click on a tab brings up; files dragged onto the Shred
// Files page from another program are listed, a folder refused; a new scheduled task's
// properties open in the task scheduler's own sheet; and a job on the command line asks for
// confirmation in a box on the display, where No, its default, leaves the file, clicked or
// answered with Return.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/com.h"
#include "platform/sched.h"
#include "platform/testing/drag_source.h"
#include "platform/testing/program_on_display.h"

namespace {

constexpr const char* kProgram = "C:\\Program Files\\Quorvane\\Grellon\\wipewell.exe";

struct Point {
    int x;
    int y;
};
// Points of the main sheet's window. Its six tabs take two rows, the row of the chosen tab
// next to the page: Shred Options to Shred Drive, then Shred Recycle Bin and Scheduler.
constexpr Point kFilesTab{168, 37};
constexpr Point kFileList{150, 200};         // in the Shred Files page's list
constexpr Point kRecycleBinTab{141, 17};    // in the upper row while Shred Options shows
constexpr Point kSchedulerTab{356, 37};     // in the lower row once Shred Recycle Bin shows
constexpr Point kRecycleBinSchedule{316, 115};
constexpr Point kFirstTask{100, 102};
constexpr Point kTaskProperties{317, 85};
// Points of the task-name dialog.
constexpr Point kTaskName{130, 42};
constexpr Point kTaskNameOk{92, 86};
// The OK button of a task's properties sheet.
constexpr Point kTaskPropertiesOk{246, 357};

using WipewellOnDisplay = platform::testing::ProgramDisplayTest;

TEST_F(WipewellOnDisplay, MainSheetAndItsFilesPageLookAsTheirPictures) {
    platform::testing::ProgramOnDisplay shredder(server_, kProgram);
    const std::uint32_t sheet = shredder.window("Quorvane Grellon");
    ASSERT_NE(sheet, 0u);
    shredder.expectLooksLike(sheet, QV_PICTURES "/main_sheet.bmp");
    // The second tab, Shred Files.
    ASSERT_TRUE(shredder.clickToChange(sheet, kFilesTab.x, kFilesTab.y))
        << "the Shred Files page did not come up";
    shredder.expectLooksLike(sheet, QV_PICTURES "/files_page.bmp");
}

// Schedule on the Shred Recycle Bin page asks for the task's name, saves the task and opens its
// properties in the scheduler's sheet; the task is then listed on the Scheduler page, whose Task
// Properties opens the same sheet again.
TEST_F(WipewellOnDisplay, ScheduledTaskPropertiesAndSchedulerPageLookAsTheirPictures) {
    platform::testing::ProgramOnDisplay shredder(server_, kProgram);
    const std::uint32_t sheet = shredder.window("Quorvane Grellon");
    ASSERT_NE(sheet, 0u);
    ASSERT_TRUE(shredder.clickToChange(sheet, kRecycleBinTab.x, kRecycleBinTab.y))
        << "the Shred Recycle Bin page did not come up";
    shredder.click(sheet, kRecycleBinSchedule.x, kRecycleBinSchedule.y);
    // The task-name dialog has the sheet's title.
    const std::uint32_t nameBox = platform::testing::waitForWindow(
        server_.name(), "Quorvane Grellon", std::chrono::seconds(30), sheet);
    ASSERT_NE(nameBox, 0u) << "the task-name dialog did not show";
    shredder.click(nameBox, kTaskName.x, kTaskName.y);
    ASSERT_EQ(platform::testing::xdotool(server_.name(), {"type", "--delay", "30", "Nightly shred"}), 0);
    shredder.click(nameBox, kTaskNameOk.x, kTaskNameOk.y);

    const std::uint32_t properties = shredder.window("Nightly shred");
    ASSERT_NE(properties, 0u);
    shredder.expectLooksLike(properties, QV_PICTURES "/task_properties.bmp");
    // The task was saved under that name before its properties opened.
    platform::com::Ptr<platform::sched::Scheduler> store;
    ASSERT_EQ(platform::sched::connectLocal(store), platform::com::hr::kOk);
    platform::com::Ptr<platform::sched::Task> task;
    ASSERT_EQ(store->activate(u"Nightly shred", task.put()), platform::com::hr::kOk);
    shredder.click(properties, kTaskPropertiesOk.x, kTaskPropertiesOk.y);
    for (int i = 0; i < 300 && platform::testing::isViewable(server_.name(), properties); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ASSERT_FALSE(platform::testing::isViewable(server_.name(), properties))
        << "the properties sheet did not close";

    ASSERT_TRUE(shredder.clickToChange(sheet, kSchedulerTab.x, kSchedulerTab.y))
        << "the Scheduler page did not come up";
    // Its list and buttons show inside the group box made after them.
    shredder.expectLooksLike(sheet, QV_PICTURES "/scheduler_page.bmp");
    shredder.click(sheet, kFirstTask.x, kFirstTask.y);
    shredder.click(sheet, kTaskProperties.x, kTaskProperties.y);
    const std::uint32_t again = shredder.window("Nightly shred");
    ASSERT_NE(again, 0u);
    shredder.expectLooksLike(again, QV_PICTURES "/task_properties.bmp");
}

// Files dragged from another program onto the Shred Files page's list: the file is listed, the
// folder refused with its message.
TEST_F(WipewellOnDisplay, AFileDraggedOntoTheFilesPageIsListedAndAFolderRefused) {
    machine_.writeFile("C:\\Drop\\notes.txt", "the plans");
    std::filesystem::create_directories(machine_.host("C:\\Drop\\old"));
    platform::testing::ProgramOnDisplay shredder(server_, kProgram);
    const std::uint32_t sheet = shredder.window("Quorvane Grellon");
    ASSERT_NE(sheet, 0u);
    ASSERT_TRUE(shredder.clickToChange(sheet, kFilesTab.x, kFilesTab.y))
        << "the Shred Files page did not come up";
    platform::testing::DragSource source(server_.name(),
                                         {machine_.host("C:\\Drop\\old").string(),
                                          machine_.host("C:\\Drop\\notes.txt").string()});
    if (!source.running()) {
        GTEST_SKIP() << "python3's GTK 3 bindings are not installed";
    }
    EXPECT_EQ(source.dragTo(sheet, kFileList.x, kFileList.y),
              platform::testing::DragSource::Outcome::Taken);
    const std::uint32_t box = platform::testing::waitForWindow(
        server_.name(), "Quorvane Grellon", std::chrono::seconds(30), sheet);
    ASSERT_NE(box, 0u) << "the folder was not refused";
    // "Sorry, You can drag files only in the files list box."
    shredder.expectLooksLike(box, QV_PICTURES "/dropped_folder_box.bmp");
    const std::optional<platform::draw::Bitmap> picture =
        platform::testing::grabWindow(server_.name(), box);
    ASSERT_TRUE(picture);
    shredder.click(box, picture->width() / 2, picture->height() - 12 - 11);  // OK
    for (int i = 0; i < 300 && platform::testing::isViewable(server_.name(), box); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ASSERT_FALSE(platform::testing::isViewable(server_.name(), box)) << "the message stayed";
    // The list holds C:\Drop\notes.txt.
    shredder.expectLooksLike(sheet, QV_PICTURES "/files_page_dropped.bmp");
}

TEST_F(WipewellOnDisplay, ConfirmationLooksAsItsPictureAndNoKeepsTheFile) {
    machine_.writeFile("C:\\secret.txt", "the plans");
    platform::testing::ProgramOnDisplay shredder(server_, kProgram, {"C:\\secret.txt"});
    const std::uint32_t box = shredder.window("Quorvane Grellon");
    ASSERT_NE(box, 0u);
    shredder.expectLooksLike(box, QV_PICTURES "/confirm_box.bmp");
    const std::optional<platform::draw::Bitmap> picture = platform::testing::grabWindow(server_.name(), box);
    ASSERT_TRUE(picture);
    // No: the second of the two buttons centred in the bottom row.
    shredder.click(box, picture->width() / 2 + 40, picture->height() - 12 - 11);
    EXPECT_TRUE(shredder.process().waitFor(std::chrono::seconds(30)).has_value());
    EXPECT_EQ(machine_.readFile("C:\\secret.txt"), "the plans");
}

// The confirmation opens with the keyboard on No, its default button: Return keeps the file;
// Tab moves to Yes, and Return then shreds it.
TEST_F(WipewellOnDisplay, ReturnOnTheConfirmationKeepsTheFileAndTabThenReturnShredsIt) {
    const struct {
        std::vector<std::string> keys;
        bool kept;
    } cases[] = {{{"Return"}, true}, {{"Tab", "Return"}, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys.size() == 1 ? "Return" : "Tab, Return");
        machine_.writeFile("C:\\secret.txt", "the plans");
        platform::testing::ProgramOnDisplay shredder(server_, kProgram, {"C:\\secret.txt"});
        const std::uint32_t box = shredder.window("Quorvane Grellon");
        ASSERT_NE(box, 0u);
        // The keyboard goes where the pointer is (no window manager runs); the move is not
        // waited for, as the pointer may rest there already.
        ASSERT_EQ(platform::testing::xdotool(server_.name(), {"mousemove", "--window",
                                                             std::to_string(box), "5", "5"}),
                  0);
        for (const std::string& key : c.keys) {
            ASSERT_EQ(platform::testing::xdotool(server_.name(), {"key", key}), 0);
        }
        EXPECT_TRUE(shredder.process().waitFor(std::chrono::seconds(60)).has_value());
        EXPECT_EQ(std::filesystem::exists(machine_.host("C:\\secret.txt")), c.kept);
    }
}

}  // namespace
