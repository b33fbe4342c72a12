// The process's heap and resident memory.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform::memory {

// From now on every heap block of at least `largeBlockBytes` is mapped from the system on its
// own and unmapped as soon as it is freed, each heap keeps up to `keptFreeBytes` of free
// memory at its top for the next blocks instead of giving it back at once, and all threads
// share at most `heaps` heaps. (The allocator would otherwise raise the first threshold after
// each large block freed and keep later large blocks in its heaps; a small second one makes
// every free that shrinks a heap a system call that stalls every thread of the process; and
// returnFreeMemory can give back the free top of the first heap only.) Call it before other
// threads allocate.
void configureHeap(std::size_t largeBlockBytes, std::size_t keptFreeBytes, int heaps);

// Hands free heap memory of every thread's heap back to the system.
void returnFreeMemory();

// Resident memory of this process in bytes: now and at its peak. 0 when unknown.
std::uint64_t residentBytes();
std::uint64_t peakResidentBytes();

// The number of threads of this process; 0 when unknown.
int threadCount();

}  // namespace platform::memory
