// One overwrite pass with several writes in flight. Each write is written through (it has
// reached the disk when it returns) and counts only then; a pass returns only after every
// write it started has returned, so no write of the next pass starts before the last one of
// this pass is on the disk.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/fs.h"
#include "platform/thread.h"

namespace wipewell {

class PassWriter {
  public:
    // Writes `size` bytes at `offset` through the handle of writer `slot` (0 to slots - 1),
    // written through; each slot is used by one thread at a time.
    using Write =
        std::function<platform::fs::Error(int slot, std::uint64_t offset, std::size_t size)>;

    PassWriter(int slots, Write write);
    // Waits for the writes in flight.
    ~PassWriter();
    PassWriter(const PassWriter&) = delete;
    PassWriter& operator=(const PassWriter&) = delete;

    struct Result {
        // The writes that reached the disk, and their bytes.
        std::int64_t writes = 0;
        std::uint64_t bytes = 0;
        // The first failed write's error; a failed write is not counted.
        platform::fs::Error error = platform::fs::Error::None;
    };

    // One write of a pass.
    struct Job {
        std::uint64_t offset = 0;
        std::size_t size = 0;
    };
    // Gives the pass's writes in order, one a call; false when there are no more.
    using NextJob = std::function<bool(Job&)>;

    // Starts the writes `next` gives, up to one per slot at once. `written` is called on the
    // calling thread after each write that reached the disk, in the order they return; when
    // it returns false (cancel), or once a write fails, no further write starts. Returns when
    // every write started has returned.
    Result WritePass(const NextJob& next, const std::function<bool()>& written);
    // Writes [0, size) in steps of `step` bytes.
    Result WritePass(std::uint64_t size, std::size_t step, const std::function<bool()>& written);

  private:
    struct Outcome {
        std::size_t size = 0;
        platform::fs::Error error = platform::fs::Error::None;
    };
    // A writer's mailbox: the caller hands a job to an idle writer and wakes that one only.
    struct Slot {
        Job job;
        bool hasJob = false;
        std::condition_variable ready;
    };

    void Work(int slot);

    const Write write_;
    std::unique_ptr<Slot[]> slots_;
    std::mutex mutex_;
    // Under mutex_: the writers without a job (the one that finished last at the back), the
    // outcomes in the order the writes returned, and whether the caller waits for one.
    std::vector<int> idle_;
    std::vector<Outcome> outcomes_;
    bool callerWaiting_ = false;
    bool stopping_ = false;
    std::condition_variable outcomeReady_;
    std::vector<platform::thread::Thread> threads_;
};

// Writers in flight for a target: enough to keep a disk's queue busy. Measured with 64 KiB
// writes, each written through (bench/wipewell/shred_bench.sh prints the curve): 8 in flight
// reach about 0.65 of the best rate, 16 about 0.75-0.85 and 32 the best; 64 gain nothing over
// 32. A writer gets its next write only once the caller has counted its last one, so a few
// more in flight than the disk's own queue needs cover those hand-overs.
inline constexpr int kPassWriters = 32;

// The writers worth starting for `bytes` written in steps of `step`: one per step, up to
// kPassWriters (a small file gets no threads and handles it cannot keep busy).
int PassWritersFor(std::uint64_t bytes, std::size_t step);

// Handles for `count` writers of the file `file` has open: `file` itself, then reopened ones
// kept in `extra` (which must outlive their use); fewer where a reopen fails.
std::vector<platform::fs::File*> HandlesForWriters(platform::fs::File& file, int count,
                                                   std::vector<platform::fs::File>& extra);

// The write of a pass to an open file: `buffer` written at the offset through the slot's
// handle (`handles[slot]`, which outlive the writer); a short write counts as a full disk.
PassWriter::Write WriteThroughHandles(const std::vector<platform::fs::File*>& handles,
                                      const void* buffer);

}  // namespace wipewell
