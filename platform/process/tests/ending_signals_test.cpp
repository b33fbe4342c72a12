// The ending signals taken by a watch of the program's own.
#include "platform/ending_signals.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "platform/process.h"

namespace proc = platform::process;
using namespace std::chrono_literals;

namespace {

bool waitFor(const std::function<bool()>& done) {
    for (int i = 0; i < 1000 && !done(); ++i) {
        std::this_thread::sleep_for(5ms);
    }
    return done();
}

}  // namespace

TEST(EndingSignals, TheFirstAndTheSecondSignalReachTheirHandlers) {
    proc::blockEndingSignals();
    std::atomic<int> first{0};
    std::atomic<int> second{0};
    {
        proc::EndingSignalWatch watch([&first](int) { first.fetch_add(1); },
                                      [&second](int signal) { second.store(signal); });
        ::kill(::getpid(), SIGHUP);
        ASSERT_TRUE(waitFor([&] { return first.load() == 1; }));
        EXPECT_EQ(second.load(), 0);
        ::kill(::getpid(), SIGINT);
        ASSERT_TRUE(waitFor([&] { return second.load() != 0; }));
    }
    EXPECT_EQ(first.load(), 1);
    EXPECT_EQ(second.load(), SIGINT);
}

// After the first signal only a Ctrl+C runs the second handler: the terminal going away or the
// host's SIGTERM finds the end under way.
TEST(EndingSignals, OnlyASecondCtrlCRunsTheSecondHandler) {
    proc::blockEndingSignals();
    std::atomic<int> first{0};
    std::atomic<int> second{0};
    {
        proc::EndingSignalWatch watch([&first](int signal) { first.store(signal); },
                                      [&second](int signal) { second.store(signal); });
        ::kill(::getpid(), SIGINT);
        ASSERT_TRUE(waitFor([&] { return first.load() != 0; }));
        ::kill(::getpid(), SIGHUP);
        ::kill(::getpid(), SIGTERM);
        std::this_thread::sleep_for(50ms);
        EXPECT_EQ(second.load(), 0);
        ::kill(::getpid(), SIGINT);
        ASSERT_TRUE(waitFor([&] { return second.load() != 0; }));
    }
    EXPECT_EQ(first.load(), SIGINT);
    EXPECT_EQ(second.load(), SIGINT);
}

// A program started by one that takes the ending signals on a thread of its own (and so blocks
// them everywhere else) takes them as programs do.
TEST(EndingSignals, AStartedProgramIsEndedByThem) {
    proc::blockEndingSignals();
    std::error_code error;
    proc::Process sleeper = proc::start("/bin/sleep", {"60"}, error);
    ASSERT_TRUE(sleeper.valid()) << error.message();
    ::kill(sleeper.id(), SIGINT);
    EXPECT_EQ(sleeper.waitFor(std::chrono::seconds(30)), 128 + SIGINT);
}

TEST(EndingSignals, WithoutASecondHandlerLaterSignalsStayBlocked) {
    proc::blockEndingSignals();
    std::atomic<int> first{0};
    {
        proc::EndingSignalWatch watch([&first](int) { first.fetch_add(1); });
        ::kill(::getpid(), SIGTERM);
        ASSERT_TRUE(waitFor([&] { return first.load() == 1; }));
        ::kill(::getpid(), SIGTERM);
        std::this_thread::sleep_for(50ms);
    }
    // Still here: the second signal did not end the process; it waits, blocked. Take it, so
    // that no later watch in this process sees it.
    EXPECT_EQ(first.load(), 1);
    sigset_t pending;
    sigpending(&pending);
    EXPECT_EQ(sigismember(&pending, SIGTERM), 1);
    sigset_t term;
    sigemptyset(&term);
    sigaddset(&term, SIGTERM);
    const timespec now{};
    EXPECT_EQ(sigtimedwait(&term, nullptr, &now), SIGTERM);
}

TEST(EndingSignals, AWatchEndsWithoutASignalAndCallsNothing) {
    proc::blockEndingSignals();
    std::atomic<int> calls{0};
    const auto start = std::chrono::steady_clock::now();
    {
        proc::EndingSignalWatch watch([&calls](int) { calls.fetch_add(1); },
                                      [&calls](int) { calls.fetch_add(1); });
        std::this_thread::sleep_for(20ms);
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
    EXPECT_EQ(calls.load(), 0);
}
