#include "desktop/os_version.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/testing/temp_machine.h"

using desktop::COSVersionInfo;
using platform::machine::OsVersion;
using platform::testing::TempMachine;

TEST(OsVersion, TellsTheReleasesApart) {
    struct Case {
        const char* name;
        OsVersion os;
        // 95, 98, Me, NT 4, 2000, XP, NT family
        bool answers[7];
    };
    const Case cases[] = {
        {"95", {1, 4, 0, 950, ""}, {true, false, false, false, false, false, false}},
        {"98", {1, 4, 10, 1998, ""}, {false, true, false, false, false, false, false}},
        {"98 SE", {1, 4, 10, 2222, "A"}, {false, true, false, false, false, false, false}},
        {"Me", {1, 4, 90, 3000, " "}, {false, false, true, false, false, false, false}},
        {"NT 3.51", {2, 3, 51, 1057, ""}, {false, false, false, false, false, false, true}},
        {"NT 4",
         {2, 4, 0, 1381, "Service Pack 6"},
         {false, false, false, true, false, false, true}},
        {"2000", {2, 5, 0, 2195, ""}, {false, false, false, false, true, false, true}},
        {"XP", {2, 5, 1, 2600, ""}, {false, false, false, false, false, true, true}},
        {"5.2", {2, 5, 2, 3790, ""}, {false, false, false, false, false, true, true}},
        {"6.0", {2, 6, 0, 6000, ""}, {false, false, false, false, false, false, true}},
    };
    for (const Case& c : cases) {
        TempMachine m(c.os);
        COSVersionInfo info;
        const bool answers[7] = {info.IsWindows95(),    info.IsWindows98(),   info.IsWindowsMe(),
                                 info.IsNT4(),          info.IsWindows2000(), info.IsWindowsXP(),
                                 desktop::IsWindowsNT()};
        for (int i = 0; i < 7; ++i) {
            EXPECT_EQ(answers[i], c.answers[i]) << c.name << " question " << i;
        }
    }
}

TEST(OsVersion, KeepsItsSnapshotAndFillsTheRecord) {
    TempMachine first(platform::machine::versions::windows98());
    COSVersionInfo kept;
    {
        TempMachine second(platform::machine::versions::windowsXp());
        EXPECT_TRUE(kept.IsWindows98());
        EXPECT_TRUE(COSVersionInfo().IsWindowsXP());
    }

    desktop::OsVersionRecord record;
    EXPECT_FALSE(desktop::ReadOsVersion(record));  // size not set
    record.size = desktop::kOsVersionRecordSize;
    ASSERT_TRUE(desktop::ReadOsVersion(record));
    EXPECT_EQ(record.platformId, desktop::kPlatformWin32Windows);
    EXPECT_EQ(record.minorVersion, 10u);
    EXPECT_EQ(record.buildNumber, 1998u);
    EXPECT_STREQ(record.servicePack, "");
}
