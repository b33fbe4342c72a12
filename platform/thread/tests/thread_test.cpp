#include <pthread.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "platform/memory.h"
#include "platform/thread.h"

namespace {

using platform::thread::Thread;

std::size_t ownStackSize() {
    pthread_attr_t attributes;
    std::size_t size = 0;
    if (::pthread_getattr_np(::pthread_self(), &attributes) == 0) {
        ::pthread_attr_getstacksize(&attributes, &size);
        ::pthread_attr_destroy(&attributes);
    }
    return size;
}

TEST(Thread, RunsTheBodyOnAStackOfTheSizeAsked) {
    for (std::size_t asked : {64u * 1024, 256u * 1024, 1024u * 1024}) {
        std::atomic<std::size_t> seen{0};
        Thread thread;
        ASSERT_TRUE(thread.start([&seen] { seen = ownStackSize(); }, asked));
        EXPECT_TRUE(thread.joinable());
        thread.join();
        EXPECT_FALSE(thread.joinable());
        EXPECT_GE(seen.load(), asked);
        // Not the system's default of several megabytes.
        EXPECT_LE(seen.load(), asked * 4 + 64 * 1024);
    }
}

TEST(Thread, DestroyingOrMovingOverARunningThreadJoinsIt) {
    std::atomic<int> done{0};
    {
        Thread first;
        ASSERT_TRUE(first.start([&done] { ++done; }, 128 * 1024));
        Thread second(std::move(first));
        EXPECT_FALSE(first.joinable());
        Thread third;
        ASSERT_TRUE(third.start([&done] { ++done; }, 128 * 1024));
        third = std::move(second);
        EXPECT_GE(done.load(), 1);
    }
    EXPECT_EQ(done.load(), 2);
}

TEST(Memory, LargeBlocksFreedAfterABurstLeaveNothingResident) {
    if (platform::thread::kAddressChecked) {
        GTEST_SKIP() << "the address checker's allocator keeps freed blocks in quarantine";
    }
    platform::memory::configureHeap(256 * 1024, 1024 * 1024, 1);
    const std::uint64_t before = platform::memory::residentBytes();
    ASSERT_GT(before, 0u);
    // One very large block first (after which the allocator would otherwise keep large blocks
    // in its heap), then a burst of large blocks with small ones that stay between them.
    std::unique_ptr<char[]> first(new char[16 * 1024 * 1024]);
    std::memset(first.get(), 1, 16 * 1024 * 1024);
    first.reset();
    std::vector<std::unique_ptr<char[]>> staying;
    {
        std::vector<std::unique_ptr<char[]>> blocks;
        for (int i = 0; i < 16; ++i) {
            blocks.emplace_back(new char[4 * 1024 * 1024]);
            std::memset(blocks.back().get(), 1, 4 * 1024 * 1024);
            staying.emplace_back(new char[64]);
        }
        EXPECT_GT(platform::memory::residentBytes(), before + 60 * 1024 * 1024);
    }
    EXPECT_LT(platform::memory::residentBytes(), before + 8 * 1024 * 1024);
    EXPECT_GE(platform::memory::peakResidentBytes(), before + 60 * 1024 * 1024);
    EXPECT_GE(platform::memory::threadCount(), 1);
    platform::memory::returnFreeMemory();
}

}  // namespace
