#include "platform/session.h"

#include <gtest/gtest.h>

#include <chrono>

#include "platform/clock.h"
#include "platform/testing/temp_machine.h"

namespace session = platform::session;
namespace qclock = platform::clock;
namespace machine = platform::machine;
using platform::testing::TempMachine;

namespace {

qclock::WallTime at(int hour, int minute) {
    return qclock::fromLocal(qclock::LocalTime{2024, 3, 4, 7, hour, minute, 5, 0});
}

}  // namespace

TEST(Session, RequestsAreRecordedNeverCarriedOut) {
    TempMachine m(machine::versions::windowsXp(), "Anna");
    qclock::ScopedSource fixed(std::make_unique<qclock::ManualSource>(at(14, 30)));

    // Logging off needs no privilege; ending the system does.
    EXPECT_EQ(session::requestEnd(session::flags::kLogOff | session::flags::kForce, 0),
              session::Status::Success);
    EXPECT_EQ(session::requestEnd(session::flags::kShutdown | session::flags::kReboot, 0),
              session::Status::PrivilegeNotHeld);
    EXPECT_EQ(session::requestEnd(0x100, 0), session::Status::InvalidParameter);
    EXPECT_FALSE(session::shutdownPrivilegeEnabled());
    EXPECT_EQ(session::enableShutdownPrivilege(), session::Status::Success);

    struct Case {
        std::uint32_t flags;
        const char* action;
    };
    const Case cases[] = {{5, "shut down"}, {7, "restart"}, {12, "power off"}, {2, "restart"}};
    for (const Case& c : cases) {
        EXPECT_EQ(session::requestEnd(c.flags, 0xFFFFFFFF), session::Status::Success);
    }
    std::vector<session::Request> done = session::recordedRequests();
    ASSERT_EQ(done.size(), 5u);
    EXPECT_EQ(done[0].action, "log off");
    EXPECT_EQ(done[0].flags, 4u);
    EXPECT_EQ(done[0].user, "Anna");
    EXPECT_EQ(done[0].time.hour, 14);
    EXPECT_EQ(done[0].time.minute, 30);
    EXPECT_EQ(done[0].time.day, 7);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(done[i + 1].action, cases[i].action);
        EXPECT_EQ(done[i + 1].flags, cases[i].flags);
        EXPECT_EQ(done[i + 1].reason, 0xFFFFFFFFu);
    }
}

TEST(Session, The9xFamilyHasNoPrivileges) {
    TempMachine m(machine::versions::windows98());
    EXPECT_EQ(session::enableShutdownPrivilege(), session::Status::CallNotImplemented);
    EXPECT_EQ(session::requestEnd(session::flags::kShutdown | session::flags::kReboot, 0),
              session::Status::Success);
    ASSERT_EQ(session::recordedRequests().size(), 1u);
    EXPECT_EQ(session::recordedRequests()[0].action, "restart");
}

TEST(Session, ANewMachineStartsWithoutThePrivilege) {
    {
        TempMachine first;
        session::enableShutdownPrivilege();
        EXPECT_TRUE(session::shutdownPrivilegeEnabled());
    }
    TempMachine second;
    EXPECT_FALSE(session::shutdownPrivilegeEnabled());
    EXPECT_TRUE(session::recordedRequests().empty());
}
