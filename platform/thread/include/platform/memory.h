// The process's heap and resident memory.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform::memory {

// From now on every heap block of at least `bytes` is mapped from the system on its own and
// unmapped as soon as it is freed. (The allocator would otherwise raise that threshold after
// each large block freed and keep later large blocks in its heaps, where freed memory stays
// resident.)
void mapLargeBlocksApart(std::size_t bytes);

// Hands free heap memory of every thread's heap back to the system.
void returnFreeMemory();

// Resident memory of this process in bytes: now and at its peak. 0 when unknown.
std::uint64_t residentBytes();
std::uint64_t peakResidentBytes();

// The number of threads of this process; 0 when unknown.
int threadCount();

}  // namespace platform::memory
