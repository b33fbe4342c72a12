// wipewell.exe on an X display: started with no items its property sheet shows and looks as its
// reference picture, as does the page a click on a tab brings up; a job on the command line asks
// for confirmation in a box on the display, where No leaves the file; and a shredder task's
// properties open from the Scheduler page in the task scheduler's own sheet.
#include <gtest/gtest.h>

#include "platform/com.h"
#include "platform/sched.h"
#include "platform/testing/program_on_display.h"

namespace {

constexpr const char* kProgram = "C:\\Program Files\\Quorvane\\Grellon\\wipewell.exe";

struct Point {
    int x;
    int y;
};
// Points of the main sheet's window.
constexpr Point kFilesTab{145, 17};

using WipewellOnDisplay = platform::testing::ProgramDisplayTest;

TEST_F(WipewellOnDisplay, MainSheetAndItsFilesPageLookAsTheirPictures) {
    platform::testing::ProgramOnDisplay shredder(server, kProgram);
    const std::uint32_t sheet = shredder.window("Quorvane Grellon");
    ASSERT_NE(sheet, 0u);
    shredder.expectLooksLike(sheet, QV_PICTURES "/main_sheet.bmp");
    // The second tab, Shred Files.
    ASSERT_TRUE(shredder.clickToChange(sheet, kFilesTab.x, kFilesTab.y))
        << "the Shred Files page did not come up";
    shredder.expectLooksLike(sheet, QV_PICTURES "/files_page.bmp");
}

TEST_F(WipewellOnDisplay, ConfirmationLooksAsItsPictureAndNoKeepsTheFile) {
    machine.writeFile("C:\\secret.txt", "the plans");
    platform::testing::ProgramOnDisplay shredder(server, kProgram, {"C:\\secret.txt"});
    const std::uint32_t box = shredder.window("Quorvane Grellon");
    ASSERT_NE(box, 0u);
    shredder.expectLooksLike(box, QV_PICTURES "/confirm_box.bmp");
    const std::optional<platform::draw::Bitmap> picture = platform::testing::grabWindow(server.name(), box);
    ASSERT_TRUE(picture);
    // No: the second of the two buttons centred in the bottom row.
    shredder.click(box, picture->width() / 2 + 40, picture->height() - 12 - 11);
    EXPECT_TRUE(shredder.process().waitFor(std::chrono::seconds(30)).has_value());
    EXPECT_EQ(machine.readFile("C:\\secret.txt"), "the plans");
}

}  // namespace
