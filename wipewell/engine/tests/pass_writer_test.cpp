// The pass writer on a real file, written through: several writes in flight, strict pass
// order, cancel and a failing write among those in flight.
#include "wipewell/pass_writer.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace wipewell {
namespace {

namespace fs = platform::fs;
using namespace std::chrono_literals;

constexpr std::size_t kStep = 64 * 1024;

// A file written through at offsets, one byte value per pass, with a record of every write's
// start and end.
class WrittenFile {
  public:
    explicit WrittenFile(std::uint64_t size) : size_(size) {
        path_ = std::filesystem::temp_directory_path() /
                ("pass-writer-" + std::to_string(::getpid()) + "-" + std::to_string(++serial_));
        fd_ = ::open(path_.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_DSYNC, 0600);
    }
    ~WrittenFile() {
        ::close(fd_);
        std::filesystem::remove(path_);
    }

    PassWriter::Write Writer(std::function<fs::Error(std::uint64_t offset)> fault = {}) {
        return [this, fault](int, std::uint64_t offset, std::size_t n) {
            {
                std::lock_guard lock(mutex_);
                const int inFlight = ++inFlight_;
                maxInFlight_ = std::max(maxInFlight_, inFlight);
                // Every write of the pass before has returned.
                if (finished_ < startedBeforePass_) {
                    orderBroken_ = true;
                }
            }
            std::this_thread::sleep_for(2ms);
            fs::Error error = fault ? fault(offset) : fs::Error::None;
            if (error == fs::Error::None) {
                const std::string bytes(n, static_cast<char>(pass_));
                if (::pwrite(fd_, bytes.data(), n, static_cast<off_t>(offset)) !=
                    static_cast<ssize_t>(n)) {
                    error = fs::Error::WriteFault;
                }
            }
            std::lock_guard lock(mutex_);
            --inFlight_;
            ++finished_;
            return error;
        };
    }
    void StartPass(char value) {
        std::lock_guard lock(mutex_);
        pass_ = value;
        startedBeforePass_ = finished_;
    }
    // The steps of the file holding `value`.
    std::set<std::uint64_t> StepsHolding(char value) const {
        std::set<std::uint64_t> steps;
        std::string bytes(size_, '\0');
        ::pread(fd_, bytes.data(), size_, 0);
        for (std::uint64_t at = 0; at < size_; at += kStep) {
            if (bytes[at] == value) {
                steps.insert(at / kStep);
            }
        }
        return steps;
    }
    int MaxInFlight() const { return maxInFlight_; }
    int InFlight() {
        std::lock_guard lock(mutex_);
        return inFlight_;
    }
    bool OrderBroken() const { return orderBroken_; }

  private:
    static inline std::atomic<int> serial_{0};
    std::filesystem::path path_;
    std::uint64_t size_;
    int fd_ = -1;
    std::mutex mutex_;
    char pass_ = 0;
    int inFlight_ = 0;
    int maxInFlight_ = 0;
    std::int64_t finished_ = 0;
    std::int64_t startedBeforePass_ = 0;
    bool orderBroken_ = false;
};

TEST(PassWriter, SeveralWritesInFlightAndEveryPassOnTheDiskBeforeTheNext) {
    const std::uint64_t size = 40 * kStep + 1000;
    WrittenFile file(size);
    PassWriter writer(kPassWriters, file.Writer());
    const std::thread::id caller = std::this_thread::get_id();
    for (char pass : {'a', 'b', 'c'}) {
        file.StartPass(pass);
        int told = 0;
        const PassWriter::Result result = writer.WritePass(size, kStep, [&] {
            EXPECT_EQ(std::this_thread::get_id(), caller) << "told on a writer's thread";
            ++told;
            return true;
        });
        EXPECT_EQ(result.error, fs::Error::None);
        EXPECT_EQ(result.writes, 41);
        EXPECT_EQ(result.bytes, size);
        EXPECT_EQ(told, 41);
        EXPECT_EQ(file.StepsHolding(pass).size(), 41u) << pass;
    }
    EXPECT_GT(file.MaxInFlight(), 1);
    EXPECT_LE(file.MaxInFlight(), kPassWriters);
    EXPECT_FALSE(file.OrderBroken());
}

TEST(PassWriter, ACancelWaitsForTheWritesInFlightAndCountsOnlyThose) {
    const std::uint64_t size = 40 * kStep;
    WrittenFile file(size);
    PassWriter writer(kPassWriters, file.Writer());
    file.StartPass('x');
    int told = 0;
    const PassWriter::Result result = writer.WritePass(size, kStep, [&told] {
        return ++told < 5;  // the user cancels after the fifth write
    });
    // Nothing is left in flight, every write counted is on the disk, and no more than those
    // already in flight at the cancel were written.
    EXPECT_EQ(file.InFlight(), 0);
    EXPECT_EQ(result.error, fs::Error::None);
    EXPECT_EQ(told, result.writes);
    EXPECT_GE(result.writes, 5);
    EXPECT_LE(result.writes, 5 + kPassWriters - 1);
    EXPECT_EQ(file.StepsHolding('x').size(), static_cast<std::size_t>(result.writes));
}

TEST(PassWriter, AFailingWriteAmongThoseInFlightIsReportedAndNotCounted) {
    const std::uint64_t size = 40 * kStep;
    WrittenFile file(size);
    const std::uint64_t failing = 6 * kStep;
    std::atomic<bool> failed{false};
    std::atomic<int> startedAfterTheFailure{0};
    PassWriter writer(kPassWriters, file.Writer([&](std::uint64_t offset) {
        if (offset == failing) {
            failed = true;
            return fs::Error::DiskFull;
        }
        if (failed) {
            ++startedAfterTheFailure;
        }
        return fs::Error::None;
    }));
    file.StartPass('y');
    int told = 0;
    const PassWriter::Result result = writer.WritePass(size, kStep, [&told] {
        ++told;
        return true;
    });
    EXPECT_EQ(result.error, fs::Error::DiskFull);
    EXPECT_EQ(file.InFlight(), 0);
    EXPECT_EQ(told, result.writes);
    const std::set<std::uint64_t> written = file.StepsHolding('y');
    EXPECT_EQ(written.size(), static_cast<std::size_t>(result.writes));
    EXPECT_EQ(written.count(6), 0u);
    // The failure stopped the pass: once it was back, only the outcomes queued before it
    // could still start a write each, as many as the other writes in flight at most.
    EXPECT_LE(startedAfterTheFailure.load(), kPassWriters - 1);
    EXPECT_LT(result.writes, 40);
}

}  // namespace
}  // namespace wipewell
