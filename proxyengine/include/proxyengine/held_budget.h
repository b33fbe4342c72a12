// The room that all connections of a process share for bodies held back to be filtered, and
// one holder's share of it.
#pragma once

#include <atomic>
#include <cstddef>
#include <functional>

#include "proxyengine/settings.h"

namespace proxyengine {

// A body counts as held from the moment it is held back until its bytes have left for the
// browser, so a browser that stops reading keeps its share taken.
class HeldBodyBudget {
  public:
    explicit HeldBodyBudget(std::size_t limit = kMaxHeldBodiesBytes) : limit_(limit) {}
    // Called (on the thread that gave the last bytes back) whenever nothing is held any more
    // after at least kLargeHeldBodyBytes were held at once. Set before any body is held.
    void SetOnDrained(std::function<void()> onDrained) { onDrained_ = std::move(onDrained); }
    // Takes `bytes` more; false (and nothing taken) when that would pass the limit.
    bool Take(std::size_t bytes);
    void Give(std::size_t bytes);
    std::size_t Held() const { return held_.load(); }
    std::size_t Limit() const { return limit_.load(); }
    // Another limit from now on (tests make it small); what is held already stays.
    void SetLimit(std::size_t limit) { limit_.store(limit); }

  private:
    std::atomic<std::size_t> limit_;
    std::atomic<std::size_t> held_{0};
    std::atomic<bool> large_{false};
    std::function<void()> onDrained_;
};

// What one held body has taken from a budget (none: unbounded); given back when released.
class HeldBytes {
  public:
    explicit HeldBytes(HeldBodyBudget* budget) : budget_(budget) {}
    ~HeldBytes() { Release(); }
    HeldBytes(const HeldBytes&) = delete;
    HeldBytes& operator=(const HeldBytes&) = delete;

    // Makes the share cover `total` bytes; false (the share unchanged) when the budget has no
    // room for the growth.
    bool Cover(std::size_t total);
    void Release();

  private:
    HeldBodyBudget* budget_;
    std::size_t taken_ = 0;
};

}  // namespace proxyengine
