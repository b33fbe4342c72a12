// adsentryoff.exe on an X display, run as the uninstallation runs it on a machine where the
// blocker's ActiveX backup is gone: the box that tells so looks as its reference picture, the
// run waits for it, and its OK lets the run go on to put the saved hosts file back.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "platform/testing/program_on_display.h"

namespace {

const std::string kFolder = "C:\\Program Files\\Quorvane\\Popup Killer";
const std::string kHosts = "C:\\WINDOWS\\system32\\drivers\\etc\\hosts";
// The title the helper's own default gives the box (no language file in its Lang folder).
constexpr const char* kTitle = "Pelko Popup Killer & Ads Filter & Ads Filter";

using AdsentryoffOnDisplay = platform::testing::ProgramDisplayTest;

TEST_F(AdsentryoffOnDisplay, MissingZoneBackupIsToldAndOkGoesOnToRestoreTheHostsFile) {
    // The blocker's first start saved the hosts file, then it added its alias line.
    const std::string hosts = machine_.readFile(kHosts);
    machine_.writeFile(kFolder + "\\mHosts", hosts);
    machine_.writeFile(kHosts, hosts + "127.0.0.1\tQuorvaneRevarIzivar\r\n");

    platform::testing::ProgramOnDisplay helper(server_, kFolder + "\\adsentryoff.exe");
    const std::uint32_t box = helper.window(kTitle);
    ASSERT_NE(box, 0u);
    helper.expectLooksLike(box, QV_PICTURES "/missing_zone_backup.bmp");
    EXPECT_TRUE(helper.process().running());
    EXPECT_NE(machine_.readFile(kHosts), hosts) << "the hosts file was restored before OK";

    const std::optional<platform::draw::Bitmap> picture =
        platform::testing::grabWindow(server_.name(), box);
    ASSERT_TRUE(picture);
    // OK, the one button, centred in the bottom row.
    helper.click(box, picture->width() / 2, picture->height() - 12 - 11);
    EXPECT_EQ(helper.process().waitFor(std::chrono::seconds(60)).value_or(-1), 0);
    EXPECT_EQ(machine_.readFile(kHosts), hosts);
    EXPECT_FALSE(std::filesystem::exists(machine_.host(kFolder + "\\mHosts")));
}

}  // namespace
