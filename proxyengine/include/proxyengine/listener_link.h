// What the connections of one listener share with it: whether the listen socket is still
// open, the signal that wakes every wait once it is closed, and the connection threads, so
// that stopping the listener can wait for every one of them.
#pragma once

#include <atomic>
#include <functional>
#include <list>
#include <memory>
#include <mutex>

#include "platform/net.h"
#include "platform/thread.h"

namespace proxyengine {

class ListenerLink {
  public:
    std::atomic<bool> open{true};
    platform::net::WakeSignal wake;

    // Marks the listener closed and wakes every wait of its connections.
    void Close() {
        open.store(false);
        wake.raise();
    }

    // Starts `body` on a thread of its own with a stack of `stackBytes`, counted among this
    // listener's connections; also joins the threads that have finished since. False (and
    // `body` never runs) when the thread cannot start.
    bool StartConnectionThread(std::function<void()> body, std::size_t stackBytes);
    // Waits for every connection thread started so far.
    void JoinConnectionThreads();

  private:
    struct Worker {
        platform::thread::Thread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };
    std::mutex mutex_;
    std::list<Worker> workers_;
};

}  // namespace proxyengine
