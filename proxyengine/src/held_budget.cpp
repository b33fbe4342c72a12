/*
 * Counts held bytes against a shared limit with atomics. HeldBytes asks only for the difference
 * from what it already took, and the drained callback runs when the count falls back to zero after
 * having been large.
 */
#include "proxyengine/held_budget.h"

namespace proxyengine {

bool HeldBodyBudget::Take(std::size_t bytes) {
    const std::size_t limit = limit_.load();
    std::size_t held = held_.load();
    do {
        // Compared by subtraction so that the sum cannot wrap: with a limit of 100 and 70 held, 30
        // more pass and 31 do not.
        if (bytes > limit || held > limit - bytes) {
            return false;
        }
    } while (!held_.compare_exchange_weak(held, held + bytes));
    if (held + bytes >= kLargeHeldBodyBytes) {
        large_.store(true);
    }
    return true;
}

void HeldBodyBudget::Give(std::size_t bytes) {
    if (held_.fetch_sub(bytes) == bytes && large_.exchange(false) && onDrained_) {
        onDrained_();
    }
}

bool HeldBytes::Cover(std::size_t total) {
    if (budget_ == nullptr) {
        return true;
    }
    if (total <= taken_) {
        budget_->Give(taken_ - total);
        taken_ = total;
        return true;
    }
    if (!budget_->Take(total - taken_)) {
        return false;
    }
    taken_ = total;
    return true;
}

void HeldBytes::Release() {
    Cover(0);
}

}  // namespace proxyengine
