// bootlister.exe on an X display: its main form looks as its reference picture and shows in the
// middle of the screen, Add Task opens the form for a new entry, and Help's About the About form
// with the program icon.
#include <gtest/gtest.h>

#include "platform/testing/program_on_display.h"

namespace {

constexpr const char* kProgram = "C:\\Program Files\\Quorvane\\DidadIr Edozido\\bootlister.exe";

using BootlisterOnDisplay = platform::testing::ProgramDisplayTest;

TEST_F(BootlisterOnDisplay, MainFormAndAddTaskLookAsTheirPictures) {
    platform::testing::ProgramOnDisplay lister(server_, kProgram);
    const std::uint32_t main = lister.window("Quorvane DidadIr Edozido");
    ASSERT_NE(main, 0u);
    lister.expectLooksLike(main, QV_PICTURES "/main_form.bmp");
    // Add Task, the last button of the row under the list (below the menu bar's strip).
    lister.click(main, 424, 322);
    const std::uint32_t add = lister.window("Add Task");
    ASSERT_NE(add, 0u);
    lister.expectLooksLike(add, QV_PICTURES "/add_task.bmp");
}

// The main form, the first window the program shows, is centred on the screen it shows on, a
// larger one than the model takes before it knows the screen.
TEST(BootlisterOnALargeDisplay, MainFormShowsInTheMiddleOfTheScreen) {
    platform::testing::Xvfb server(1280, 1024);
    if (!server.available()) {
        GTEST_SKIP() << "Xvfb or xdotool is not installed";
    }
    platform::testing::TempMachine machine;
    platform::testing::layDownWithSetup(machine, QV_SETUP_PROGRAM);
    platform::testing::ProgramOnDisplay lister(server, kProgram);
    const std::uint32_t main = lister.window("Quorvane DidadIr Edozido");
    ASSERT_NE(main, 0u);
    bool found = false;
    for (const platform::testing::ShownWindow& w : platform::testing::shownWindows(server.name())) {
        if (w.id == main) {
            found = true;
            // The client area with the menu bar above it; the caption's strip is the model's.
            EXPECT_NEAR(w.x + w.width / 2, 1280 / 2, 2);
            EXPECT_NEAR(w.y + w.height / 2, 1024 / 2, 12);
        }
    }
    EXPECT_TRUE(found);
}

TEST_F(BootlisterOnDisplay, AboutFormLooksAsItsPicture) {
    platform::testing::ProgramOnDisplay lister(server_, kProgram);
    const std::uint32_t main = lister.window("Quorvane DidadIr Edozido");
    ASSERT_NE(main, 0u);
    lister.click(main, 150, 9);  // the menu bar's Help
    ASSERT_TRUE(platform::testing::chooseFromMenu(server_.name(), 13 + 20 * 1));  // About
    const std::uint32_t about = lister.window("About Quorvane DidadIr Edozido");
    ASSERT_NE(about, 0u);
    lister.expectLooksLike(about, QV_PICTURES "/about_form.bmp");
}

}  // namespace
