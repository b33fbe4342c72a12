#include "wipewell/pass_writer.h"

#include <algorithm>

namespace wipewell {

namespace fs = platform::fs;

namespace {
// A writer does little besides its system call.
constexpr std::size_t kWriterStackBytes = 128 * 1024;
}  // namespace

PassWriter::PassWriter(int slots, Write write) : write_(std::move(write)) {
    for (int slot = 0; slot < std::max(slots, 1); ++slot) {
        platform::thread::Thread thread;
        if (!thread.start([this, slot] { Work(slot); }, kWriterStackBytes)) {
            break;
        }
        threads_.push_back(std::move(thread));
    }
}

PassWriter::~PassWriter() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    jobReady_.notify_all();
    threads_.clear();  // joins
}

void PassWriter::Work(int slot) {
    std::unique_lock lock(mutex_);
    for (;;) {
        jobReady_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
        if (jobs_.empty()) {
            return;
        }
        const Job job = jobs_.front();
        jobs_.pop_front();
        lock.unlock();
        const fs::Error error = write_(slot, job.offset, job.size);
        lock.lock();
        outcomes_.push_back({job.size, error});
        outcomeReady_.notify_all();
    }
}

PassWriter::Result PassWriter::WritePass(std::uint64_t size, std::size_t step,
                                         const std::function<bool()>& written) {
    std::uint64_t at = 0;
    return WritePass(
        [&](Job& job) {
            if (step == 0 || at >= size) {
                return false;
            }
            job = {at, static_cast<std::size_t>(std::min<std::uint64_t>(step, size - at))};
            at += job.size;
            return true;
        },
        written);
}

PassWriter::Result PassWriter::WritePass(const NextJob& next,
                                         const std::function<bool()>& written) {
    Result result;
    const std::size_t slots = threads_.size();
    std::size_t inFlight = 0;
    bool stop = false;
    Job job;
    for (;;) {
        Outcome outcome;
        if (slots == 0) {
            // Without a writer thread, one write at a time on this one.
            if (stop || !next(job)) {
                break;
            }
            outcome = {job.size, write_(0, job.offset, job.size)};
        } else {
            bool started = false;
            {
                std::lock_guard lock(mutex_);
                while (!stop && inFlight < slots && next(job)) {
                    jobs_.push_back(job);
                    ++inFlight;
                    started = true;
                }
            }
            if (started) {
                jobReady_.notify_all();
            }
            if (inFlight == 0) {
                break;
            }
            std::unique_lock lock(mutex_);
            outcomeReady_.wait(lock, [this] { return !outcomes_.empty(); });
            outcome = outcomes_.front();
            outcomes_.pop_front();
            --inFlight;
        }
        if (outcome.error != fs::Error::None) {
            if (result.error == fs::Error::None) {
                result.error = outcome.error;
            }
            stop = true;
            continue;
        }
        ++result.writes;
        result.bytes += outcome.size;
        // Every write that reached the disk is told, also those that return after a stop.
        if (!written()) {
            stop = true;
        }
    }
    return result;
}

int PassWritersFor(std::uint64_t bytes, std::size_t step) {
    const std::uint64_t steps = step == 0 ? 1 : (bytes + step - 1) / step;
    return static_cast<int>(std::clamp<std::uint64_t>(steps, 1, kPassWriters));
}

PassWriter::Write WriteThroughHandles(const std::vector<fs::File*>& handles, const void* buffer) {
    return [&handles, buffer](int slot, std::uint64_t offset, std::size_t n) {
        fs::File& handle = *handles[static_cast<std::size_t>(slot)];
        if (fs::Error e = handle.seek(static_cast<std::int64_t>(offset), fs::Origin::Begin);
            e != fs::Error::None) {
            return e;
        }
        std::size_t done = 0;
        const fs::Error e = handle.write(buffer, n, done);
        return e == fs::Error::None && done != n ? fs::Error::DiskFull : e;
    };
}

}  // namespace wipewell
