#include "wipewell/pass_writer.h"

#include <algorithm>

namespace wipewell {

namespace fs = platform::fs;

namespace {
// A writer does little besides its system call.
constexpr std::size_t kWriterStackBytes = 128 * 1024;
}  // namespace

PassWriter::PassWriter(int slots, Write write)
    : write_(std::move(write)),
      slots_(std::make_unique<Slot[]>(static_cast<std::size_t>(std::max(slots, 1)))) {
    for (int slot = 0; slot < std::max(slots, 1); ++slot) {
        platform::thread::Thread thread;
        if (!thread.start([this, slot] { Work(slot); }, kWriterStackBytes)) {
            break;
        }
        threads_.push_back(std::move(thread));
        std::lock_guard lock(mutex_);
        idle_.push_back(slot);
    }
    outcomes_.reserve(threads_.size());
}

PassWriter::~PassWriter() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    for (std::size_t slot = 0; slot < threads_.size(); ++slot) {
        slots_[slot].ready.notify_one();
    }
    threads_.clear();  // joins
}

void PassWriter::Work(int slot) {
    Slot& mine = slots_[static_cast<std::size_t>(slot)];
    std::unique_lock lock(mutex_);
    for (;;) {
        mine.ready.wait(lock, [&] { return stopping_ || mine.hasJob; });
        if (!mine.hasJob) {
            return;
        }
        const Job job = mine.job;
        mine.hasJob = false;
        lock.unlock();
        const fs::Error error = write_(slot, job.offset, job.size);
        lock.lock();
        // The outcome and this writer's return to the idle ones go together, so the caller
        // finds a writer for every outcome it has taken.
        outcomes_.push_back({job.size, error});
        idle_.push_back(slot);
        if (callerWaiting_) {
            callerWaiting_ = false;
            // Woken outside the lock, so that the caller does not wake only to wait for it.
            lock.unlock();
            outcomeReady_.notify_one();
            lock.lock();
        }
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
    // Outcome of a write: true while the pass goes on.
    const auto take = [&](const Outcome& outcome) {
        if (outcome.error != fs::Error::None) {
            if (result.error == fs::Error::None) {
                result.error = outcome.error;
            }
            stop = true;
            return;
        }
        ++result.writes;
        result.bytes += outcome.size;
        // Every write that reached the disk is told, also those that return after a stop.
        if (!written()) {
            stop = true;
        }
    };
    Job job;
    if (slots == 0) {
        // Without a writer thread, one write at a time on this one.
        while (!stop && next(job)) {
            take({job.size, write_(0, job.offset, job.size)});
        }
        return result;
    }
    std::vector<Job> batch;
    std::vector<int> woken;
    std::vector<Outcome> taken;
    batch.reserve(slots);
    woken.reserve(slots);
    taken.reserve(slots);
    for (;;) {
        // Every free slot gets a job at once, each given to an idle writer that alone is woken.
        batch.clear();
        while (!stop && inFlight + batch.size() < slots && next(job)) {
            batch.push_back(job);
        }
        if (!batch.empty()) {
            woken.clear();
            {
                std::lock_guard lock(mutex_);
                for (const Job& given : batch) {
                    const int slot = idle_.back();
                    idle_.pop_back();
                    slots_[static_cast<std::size_t>(slot)].job = given;
                    slots_[static_cast<std::size_t>(slot)].hasJob = true;
                    woken.push_back(slot);
                }
            }
            for (int slot : woken) {
                slots_[static_cast<std::size_t>(slot)].ready.notify_one();
            }
            inFlight += batch.size();
        }
        if (inFlight == 0) {
            break;
        }
        // Every outcome that is back, in the order the writes returned.
        {
            std::unique_lock lock(mutex_);
            if (outcomes_.empty()) {
                callerWaiting_ = true;
                outcomeReady_.wait(lock, [this] { return !outcomes_.empty(); });
            }
            callerWaiting_ = false;
            taken.swap(outcomes_);
        }
        for (const Outcome& outcome : taken) {
            --inFlight;
            take(outcome);
        }
        taken.clear();
    }
    return result;
}

int PassWritersFor(std::uint64_t bytes, std::size_t step) {
    const std::uint64_t steps = step == 0 ? 1 : (bytes + step - 1) / step;
    return static_cast<int>(std::clamp<std::uint64_t>(steps, 1, kPassWriters));
}

std::vector<fs::File*> HandlesForWriters(fs::File& file, int count, std::vector<fs::File>& extra) {
    std::vector<fs::File*> handles = {&file};
    extra = std::vector<fs::File>(count > 1 ? static_cast<std::size_t>(count - 1) : 0);
    for (fs::File& handle : extra) {
        if (file.reopen(handle) == fs::Error::None) {
            handles.push_back(&handle);
        }
    }
    return handles;
}

PassWriter::Write WriteThroughHandles(const std::vector<fs::File*>& handles, const void* buffer) {
    return [&handles, buffer](int slot, std::uint64_t offset, std::size_t n) {
        fs::File& handle = *handles[static_cast<std::size_t>(slot)];
        std::size_t done = 0;
        const fs::Error e = handle.writeAt(offset, buffer, n, done);
        return e == fs::Error::None && done != n ? fs::Error::DiskFull : e;
    };
}

}  // namespace wipewell
