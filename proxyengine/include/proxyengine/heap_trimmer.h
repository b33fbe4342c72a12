// Gives free heap memory back to the system a moment after a burst: each request schedules
// one trim a second later on a thread of its own, and requests in between join it, so a run
// of large bodies one after another costs one trim, not one each.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace proxyengine {

class HeapTrimmer {
  public:
    explicit HeapTrimmer(std::chrono::milliseconds delay = std::chrono::seconds(1))
        : delay_(delay) {}
    // Waits for a trim under way; a scheduled one is dropped.
    ~HeapTrimmer();
    HeapTrimmer(const HeapTrimmer&) = delete;
    HeapTrimmer& operator=(const HeapTrimmer&) = delete;

    // Schedules a trim `delay` from now, unless one is scheduled already.
    void Request();
    // Trims done so far.
    int Trims() const;

  private:
    void Run();

    const std::chrono::milliseconds delay_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    bool pending_ = false;
    bool stopping_ = false;
    int trims_ = 0;
    std::thread thread_;
};

}  // namespace proxyengine
