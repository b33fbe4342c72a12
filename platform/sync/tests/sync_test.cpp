#include "platform/sync.h"

#include <gtest/gtest.h>

#include <fstream>
#include <thread>
#include <vector>

#include "platform/process.h"
#include "platform/testing/temp_machine.h"
#include "platform/testing/temp_folder.h"

namespace psync = platform::sync;
namespace fs = std::filesystem;
using namespace std::chrono_literals;
using psync::WaitResult;

namespace {

const fs::path kHelper = QV_TEST_HELPER;

bool waitForFile(const fs::path& file) {
    for (int i = 0; i < 5000 && !fs::exists(file); ++i) {
        std::this_thread::sleep_for(2ms);
    }
    return fs::exists(file);
}

TEST(Event, ManualAndAutoReset) {
    psync::Event manual(psync::Event::Reset::Manual);
    psync::Event automatic(psync::Event::Reset::Auto, true);
    EXPECT_FALSE(manual.wait(0ms));
    EXPECT_FALSE(manual.wait(10ms));
    manual.set();
    EXPECT_TRUE(manual.wait(0ms));
    EXPECT_TRUE(manual.wait(0ms));  // stays set
    manual.reset();
    EXPECT_FALSE(manual.isSet());

    EXPECT_TRUE(automatic.wait(0ms));
    EXPECT_FALSE(automatic.wait(0ms));  // let one waiter through

    // A waiter on another thread wakes when the event is set.
    std::thread setter([&] {
        std::this_thread::sleep_for(20ms);
        automatic.set();
    });
    EXPECT_TRUE(automatic.wait(60s));
    setter.join();
    EXPECT_FALSE(automatic.isSet());

    // Time-outs are prescribed waits: scaled to nothing, a wait returns at once.
    platform::clock::ScopedSource instant(
        std::make_unique<platform::clock::ManualSource>(platform::clock::WallTime{}, 0.0));
    EXPECT_FALSE(manual.wait(std::chrono::hours(1)));
}

TEST(CriticalSection, IsReentrantAndExcludesOtherThreads) {
    psync::CriticalSection section;
    int shared = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 2000; ++i) {
                std::lock_guard outer(section);
                section.enter();  // the holder may enter again
                ++shared;
                section.leave();
            }
        });
    }
    for (std::thread& t : threads) {
        t.join();
    }
    EXPECT_EQ(shared, 8000);
    EXPECT_TRUE(section.tryEnter());
    section.leave();
}

TEST(Interlocked, OperationsReturnWhatTheyPromise) {
    psync::Counter c{5};
    EXPECT_EQ(psync::increment(c), 6);
    EXPECT_EQ(psync::decrement(c), 5);
    EXPECT_EQ(psync::exchange(c, 9), 5);
    EXPECT_EQ(psync::add(c, 3), 9);
    EXPECT_EQ(psync::compareExchange(c, 1, 0), 12);  // not 0: unchanged
    EXPECT_EQ(c.load(), 12);
    EXPECT_EQ(psync::compareExchange(c, 1, 12), 12);
    EXPECT_EQ(c.load(), 1);

    psync::Counter shared{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 10000; ++i) {
                psync::increment(shared);
            }
        });
    }
    for (std::thread& t : threads) {
        t.join();
    }
    EXPECT_EQ(shared.load(), 40000);
}

class NamedMutexTest : public ::testing::Test {
  protected:
    platform::testing::TempFolder temp_;
    fs::path folder_ = temp_.path() / "sync";

    psync::NamedMutex create(std::string_view name, bool owned, bool* existed) {
        std::error_code ec;
        psync::NamedMutex m = psync::NamedMutex::createIn(folder_, name, owned, existed, ec);
        EXPECT_TRUE(m) << ec.message();
        return m;
    }
};

TEST_F(NamedMutexTest, CreationTellsWhetherTheNameExisted) {
    bool existed = true;
    psync::NamedMutex first = create("Quorvane Popup Killer", true, &existed);
    EXPECT_FALSE(existed);
    psync::NamedMutex second = create("Quorvane Popup Killer", true, &existed);
    EXPECT_TRUE(existed);
    psync::NamedMutex other = create("quorvane popup killer", false, &existed);
    EXPECT_FALSE(existed);  // names are case-sensitive
    psync::NamedMutex odd = create("Global\\a/b:*?" + std::string(300, 'x'), false, &existed);
    EXPECT_FALSE(existed);

    first.close();
    second.close();
    psync::NamedMutex again = create("Quorvane Popup Killer", false, &existed);
    EXPECT_FALSE(existed);  // gone once every handle was closed
}

TEST_F(NamedMutexTest, OwnershipBetweenThreads) {
    bool existed = false;
    psync::NamedMutex mine = create("owned", true, &existed);
    ASSERT_FALSE(existed);
    EXPECT_EQ(mine.wait(0ms), WaitResult::Acquired);  // the owner may take it again

    psync::NamedMutex theirs = create("owned", false, &existed);
    std::thread other([&] {
        EXPECT_EQ(theirs.wait(20ms), WaitResult::TimedOut);
        EXPECT_FALSE(theirs.release());  // not the owner
        EXPECT_EQ(theirs.wait(60s), WaitResult::Acquired);
        EXPECT_TRUE(theirs.release());
    });
    std::this_thread::sleep_for(50ms);
    EXPECT_TRUE(mine.release());
    EXPECT_TRUE(mine.release());  // entered twice, left twice
    other.join();
    EXPECT_FALSE(mine.release());
    EXPECT_EQ(mine.wait(0ms), WaitResult::Acquired);
    EXPECT_TRUE(mine.release());
}

TEST_F(NamedMutexTest, WorksAcrossProcessesAndReportsAnAbandonedOwner) {
    struct Case {
        const char* how;
        bool release;
        bool kill;
        WaitResult expected;
    };
    const Case cases[] = {
        {"released", true, false, WaitResult::Acquired},
        {"ended owning it", false, false, WaitResult::Abandoned},
        {"killed", false, true, WaitResult::Abandoned},
    };
    int round = 0;
    for (const Case& c : cases) {
        fs::path ready = temp_.path() / ("ready" + std::to_string(round));
        fs::path go = temp_.path() / ("go" + std::to_string(round++));
        std::error_code ec;
        platform::process::Process child =
            platform::process::start(kHelper,
                                     {"mutex", folder_.string(), "Single Instance", ready.string(),
                                      go.string(), c.release ? "1" : "0"},
                                     ec);
        ASSERT_TRUE(child) << ec.message();
        ASSERT_TRUE(waitForFile(ready)) << c.how;

        bool existed = false;
        psync::NamedMutex m = create("Single Instance", true, &existed);
        EXPECT_TRUE(existed) << c.how;
        EXPECT_EQ(m.wait(20ms), WaitResult::TimedOut) << c.how;
        if (c.kill) {
            child.terminate();
        } else {
            std::ofstream(go).close();
        }
        EXPECT_EQ(m.wait(60s), c.expected) << c.how;
        EXPECT_TRUE(m.release());
        child.wait();
    }

    // A second instance finds the name taken, as a single-instance check needs.
    bool existed = false;
    psync::NamedMutex first = create("Instance", true, &existed);
    std::error_code ec;
    platform::process::Process second = platform::process::start(
        kHelper, {"mutex", folder_.string(), "Instance", "r", "g", "1"}, ec);
    ASSERT_TRUE(second);
    EXPECT_EQ(second.wait(), 3);
}

TEST(SharedCounter, IsSharedByProcessesAndStartsAtZeroWhenUnused) {
    platform::testing::TempFolder temp;
    fs::path file = temp.path() / "sync" / "browsers.counter";
    std::error_code ec;
    psync::SharedCounter counter = psync::SharedCounter::open(file, ec);
    ASSERT_TRUE(counter) << ec.message();
    EXPECT_EQ(counter.load(), 0);
    EXPECT_EQ(counter.compareExchange(1, 0), 0);  // raised from 0 to 1 first
    EXPECT_EQ(counter.load(), 1);

    std::vector<platform::process::Process> children;
    for (int i = 0; i < 3; ++i) {
        children.push_back(
            platform::process::start(kHelper, {"counter", file.string(), "5000"}, ec));
        ASSERT_TRUE(children.back()) << ec.message();
    }
    for (int i = 0; i < 5000; ++i) {
        counter.increment();
    }
    for (platform::process::Process& child : children) {
        EXPECT_EQ(child.wait(), 0);
    }
    EXPECT_EQ(counter.load(), 1 + 4 * 5000);

    psync::SharedCounter second = psync::SharedCounter::open(file, ec);
    EXPECT_EQ(second.load(), 20001);  // others still have it open
    EXPECT_EQ(second.decrement(), 20000);
    EXPECT_EQ(counter.exchange(0), 20000);
    counter.exchange(7);
    counter.close();
    second.close();
    EXPECT_FALSE(counter);

    psync::SharedCounter fresh = psync::SharedCounter::open(file, ec);
    EXPECT_EQ(fresh.load(), 0);
}

TEST(MachineSync, MutexesBelongToTheMachineUserAndCountersToTheMachine) {
    platform::testing::TempMachine machine(platform::machine::versions::windowsXp(), "Tester");
    std::error_code ec;
    bool existed = true;
    psync::NamedMutex m = psync::NamedMutex::create("Quorvane Grellon", true, &existed, ec);
    ASSERT_TRUE(m) << ec.message();
    EXPECT_FALSE(existed);
    EXPECT_TRUE(fs::is_directory(machine.root() / "sync" / "Tester"));
    psync::NamedMutex again = psync::NamedMutex::createIn(machine.root() / "sync" / "Tester",
                                                          "Quorvane Grellon", false, &existed, ec);
    EXPECT_TRUE(existed);

    psync::SharedCounter counter = psync::SharedCounter::openNamed("Browsers", ec);
    ASSERT_TRUE(counter) << ec.message();
    EXPECT_EQ(counter.increment(), 1);
    EXPECT_TRUE(fs::exists(machine.root() / "sync" / "shared" / "Browsers.counter"));
}

}  // namespace
