/*
 * Exercises the manual clock, the rounding of scaled waits and the nesting of installed sources.
 * Each test installs its source through a guard, so the previous one is back when the guard's
 * scope ends.
 */
#include "platform/clock.h"

#include <gtest/gtest.h>

namespace clk = platform::clock;
using namespace std::chrono_literals;

TEST(Clock, ManualSourceStandsStillUntilAdvancedAndSleepsAdvanceIt) {
    // The third field is the weekday, ignored by fromLocal; 17 is the day. The weekday expected
    // below therefore comes from the conversion back.
    auto start = clk::fromLocal({2026, 12, 0, 17, 10, 30, 0, 0});
    clk::ScopedSource scoped(std::make_unique<clk::ManualSource>(start));
    EXPECT_EQ(clk::now(), start);
    auto before = clk::monotonic();
    clk::sleep(1500ms);  // factor 0: returns at once, but the clock moves
    EXPECT_EQ(clk::now(), start + 1500ms);
    EXPECT_EQ(clk::monotonic() - before, 1500ms);
    auto lt = clk::localNow();
    EXPECT_EQ(lt.year, 2026);
    EXPECT_EQ(lt.month, 12);
    EXPECT_EQ(lt.day, 17);
    EXPECT_EQ(lt.dayOfWeek, 4);  // a Thursday
    EXPECT_EQ(lt.hour, 10);
    EXPECT_EQ(lt.minute, 30);
    EXPECT_EQ(lt.second, 1);
    EXPECT_EQ(lt.millisecond, 500);
}

TEST(Clock, ScaledWaits) {
    struct Case {
        double factor;
        clk::Duration wait;
        int expectMillis;
    };
    // A factor of 0.001 on 1 ms gives one microsecond, which must still round up to 1 ms; only a
    // zero factor or a zero wait gives 0.
    for (const Case& c : {Case{1.0, 500ms, 500}, Case{0.01, 500ms, 5}, Case{0.001, 1ms, 1},
                          Case{0.0, 500ms, 0}, Case{2.0, 0ms, 0}}) {
        clk::ScopedSource scoped(clk::makeSystemSource(c.factor));
        EXPECT_EQ(clk::scaledMillis(c.wait), c.expectMillis) << c.factor << " " << c.wait.count();
    }
}

TEST(Clock, ScopedSourceRestoresPrevious) {
    // Compares addresses, so the very same source object must return.
    clk::Source* outer = &clk::current();
    {
        clk::ScopedSource scoped(clk::makeSystemSource(0));
        EXPECT_NE(&clk::current(), outer);
    }
    EXPECT_EQ(&clk::current(), outer);
}
