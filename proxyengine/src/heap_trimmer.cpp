#include "proxyengine/heap_trimmer.h"

#include "platform/memory.h"

namespace proxyengine {

HeapTrimmer::~HeapTrimmer() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    if (thread_.joinable()) {
        thread_.join();
    }
}

void HeapTrimmer::Request() {
    std::lock_guard lock(mutex_);
    if (pending_ || stopping_) {
        return;
    }
    pending_ = true;
    if (!thread_.joinable()) {
        try {
            thread_ = std::thread(&HeapTrimmer::Run, this);
        } catch (const std::system_error&) {
            // No thread for it: the memory stays with the process until a later request.
            pending_ = false;
            return;
        }
    }
    changed_.notify_all();
}

int HeapTrimmer::Trims() const {
    std::lock_guard lock(mutex_);
    return trims_;
}

void HeapTrimmer::Run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return pending_ || stopping_; });
        if (stopping_) {
            return;
        }
        // Requests until the trim join it.
        if (changed_.wait_for(lock, delay_, [this] { return stopping_; })) {
            return;
        }
        pending_ = false;
        lock.unlock();
        platform::memory::returnFreeMemory();
        lock.lock();
        ++trims_;
    }
}

}  // namespace proxyengine
