// wipewell.exe on an X display: a job on the command line asks for confirmation in a box on
// the display, which looks as its reference picture; No leaves the file.
#include <gtest/gtest.h>

#include "platform/testing/program_on_display.h"

namespace {

constexpr const char* kProgram = "C:\\Program Files\\Quorvane\\Grellon\\wipewell.exe";

using WipewellOnDisplay = platform::testing::ProgramDisplayTest;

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
