// The history-cleaner stand-in records each call with the parameters it saw.
#include <gtest/gtest.h>

#include <cstddef>

#include "platform/purgelib.h"

namespace purgelib = platform::purgelib;

namespace {

TEST(Purgelib, RecordsTheKindAndSwitchesOfEachCall) {
    purgelib::clearCalls();
    purgelib::CPurgewellModule module;
    purgelib::CPurgewellParamters parameters;
    EXPECT_EQ(offsetof(purgelib::CPurgewellParamters, m_browserKind), 28u);
    EXPECT_EQ(offsetof(purgelib::CPurgewellParamters, m_switches), 129u);
    module.Scan();  // no parameter object yet
    module.m_pParameters = &parameters;
    parameters.m_browserKind = 4;
    parameters.m_switches[0] = parameters.m_switches[2] = 1;
    module.Scan();
    module.DeleteOperaRedundantEntries();

    const auto calls = purgelib::calls();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].browserKind, -1);
    EXPECT_EQ(calls[1].method, purgelib::Call::Method::Scan);
    EXPECT_EQ(calls[1].browserKind, 4);
    EXPECT_EQ(calls[2].method, purgelib::Call::Method::DeleteOperaRedundantEntries);
    EXPECT_EQ(calls[2].switches[0], 1);
    EXPECT_EQ(calls[2].switches[1], 0);
    EXPECT_EQ(calls[2].switches[2], 1);
    EXPECT_EQ(purgelib::mostAtOnce(), 1);
}

}  // namespace
