// bootlister.exe on an X display: its main form looks as its reference picture, Add Task
// opens the form for a new entry, and Help's About the About form with the program icon.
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
