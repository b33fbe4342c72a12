#include "platform/inet.h"

#include <gtest/gtest.h>

#include "platform/testing/temp_machine.h"

namespace {

namespace inet = platform::inet;

TEST(Inet, TheMachineIsConnectedUntilItIsTakenOffLine) {
    platform::testing::TempMachine machine;
    EXPECT_TRUE(inet::connectedState().connected);
    EXPECT_EQ(inet::connectedState().flags, inet::connection::kLan);
    ASSERT_FALSE(inet::setConnected(false));
    EXPECT_FALSE(inet::connectedState().connected);
    EXPECT_EQ(inet::connectedState().flags, inet::connection::kOffline);
    ASSERT_FALSE(inet::setConnected(true));
    EXPECT_TRUE(inet::connectedState().connected);
}

TEST(Inet, SettingsNoticesAreRecordedWithUserAndProgram) {
    platform::testing::TempMachine machine;
    EXPECT_TRUE(inet::recordedNotices().empty());
    inet::notifySettingsChanged();
    inet::notifySettingsChanged();
    const auto notices = inet::recordedNotices();
    ASSERT_EQ(notices.size(), 2u);
    EXPECT_EQ(notices[0].user, "Tester");
    EXPECT_EQ(notices[0].program, "platform_inet_tests");
}

}  // namespace
