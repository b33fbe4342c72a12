// What the connections of one listener share with it: whether the listen socket is still
// open, the signal that wakes every wait once it is closed, the connection threads, so that
// stopping the listener can wait for every one of them, and what makes room when the process
// runs out of descriptors: the connections waiting with nothing to lose, and a reserve.
#pragma once

#include <atomic>
#include <chrono>
#include <climits>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/net.h"
#include "platform/thread.h"

namespace proxyengine {

class ListenerLink {
  public:
    // Whether the listen socket is still open.
    bool IsOpen() const { return open_.load(); }
    // Raised once the listener closes: every wait of its connections wakes.
    const platform::net::WakeSignal& Wake() const { return wake_; }
    // Marks the listener closed and wakes every wait of its connections.
    void Close() {
        open_.store(false);
        wake_.raise();
    }

    // Starts `body` on a thread of its own with a stack of `stackBytes`, counted among this
    // listener's connections; also joins the threads that have finished since. False (and
    // `body` never runs) when the thread cannot start.
    bool StartConnectionThread(std::function<void()> body, std::size_t stackBytes);
    // Waits for every connection thread started so far.
    void JoinConnectionThreads();

    // A connection's note that it waits with nothing to lose: for its browser's next request
    // (nothing under way), or for the site once its browser has ended its side. Entered once,
    // then raised and lowered for every request without a lock or an allocation. The
    // connection leaves before it closes its browser socket.
    class WaitingNote {
      public:
        explicit WaitingNote(platform::net::Socket& browser) : browser_(browser) {}
        // Waiting since `since`.
        void Raise(std::chrono::steady_clock::time_point since) {
            since_.store(since.time_since_epoch().count(), std::memory_order_release);
        }
        // The wait raised at `raised` now counts from `since`; a note the listener took
        // meanwhile stays taken.
        void Renew(std::chrono::steady_clock::time_point raised,
                   std::chrono::steady_clock::time_point since) {
            std::int64_t expected = raised.time_since_epoch().count();
            since_.compare_exchange_strong(expected, since.time_since_epoch().count(),
                                           std::memory_order_acq_rel);
        }
        void Lower() { since_.store(kNotWaiting, std::memory_order_release); }

      private:
        friend class ListenerLink;
        static constexpr std::int64_t kNotWaiting = INT64_MIN;
        platform::net::Socket& browser_;
        std::atomic<std::int64_t> since_{kNotWaiting};
    };
    void Enter(WaitingNote& note);
    void Leave(WaitingNote& note);
    // Ends the connection that has waited longest (its browser socket is shut down, which
    // its wait sees); false when none waits.
    bool EndLongestWaiting();

    // Holds kReserveDescriptors descriptors, as far as the process has room for them (the
    // accept thread fills it again after each connection it takes).
    void FillReserve();
    // For an open that failed at the process's open-file limit: ends the connection that has
    // waited longest and gives up one reserved descriptor, or, with the reserve used up,
    // gives the ended connection a moment to let go of its own. True when the open may be
    // tried again; false when there was neither a reserve nor a connection to end.
    bool MakeRoom();

  private:
    std::atomic<bool> open_{true};
    platform::net::WakeSignal wake_;

    struct Worker {
        platform::thread::Thread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };
    std::mutex mutex_;
    std::list<Worker> workers_;

    std::mutex roomMutex_;
    std::vector<WaitingNote*> notes_;
    std::vector<platform::net::Socket> reserve_;
};

}  // namespace proxyengine
