// bootlister.exe on an X display: its main form looks as its reference picture, and Add Task
// opens the form for a new entry.
#include <gtest/gtest.h>

#include "platform/testing/program_on_display.h"

namespace {

constexpr const char* kProgram = "C:\\Program Files\\Quorvane\\DidadIr Edozido\\bootlister.exe";

using BootlisterOnDisplay = platform::testing::ProgramDisplayTest;

TEST_F(BootlisterOnDisplay, MainFormAndAddTaskLookAsTheirPictures) {
    platform::testing::ProgramOnDisplay lister(server, kProgram);
    const std::uint32_t main = lister.window("Quorvane DidadIr Edozido");
    ASSERT_NE(main, 0u);
    lister.expectLooksLike(main, QV_PICTURES "/main_form.bmp");
    // Add Task, the last button of the row under the list (below the menu bar's strip).
    lister.click(main, 424, 322);
    const std::uint32_t add = lister.window("Add Task");
    ASSERT_NE(add, 0u);
    lister.expectLooksLike(add, QV_PICTURES "/add_task.bmp");
}

}  // namespace
