// What every call of the service's interfaces begins with, written once: its out parameters
// checked and cleared, then the test injection point (sched::setFault) asked.
#pragma once

#include <mutex>
#include <string_view>
#include <utility>

#include "platform/com.h"
#include "platform/sched.h"

namespace platform::sched::detail {

// A value one per process that any thread sets and reads, such as the test injection point:
// the libraries a program loads share this layer, and so the value.
template <class T>
class Guarded {
  public:
    void set(T value) {
        std::lock_guard lock(mutex_);
        value_ = std::move(value);
    }
    T get() const {
        std::lock_guard lock(mutex_);
        return value_;
    }

  private:
    mutable std::mutex mutex_;
    T value_{};
};

// The failure the test injection point gives the call `name`, else com::hr::ok.
HResult fault(std::string_view call);

// Begins the call `name`: com::hr::invalidPointer when one of `outs` is null; else each is
// cleared (a string, array or interface to null, a number or time to zero) and the test
// injection point is asked.
template <class... Out>
HResult enter(std::string_view call, Out*... outs) {
    if ((!outs || ...)) {
        return com::hr::kInvalidPointer;
    }
    ((*outs = Out{}), ...);
    return fault(call);
}

// Hands a copy of `text` in task memory to `out`.
HResult handString(std::u16string_view text, char16_t** out);

}  // namespace platform::sched::detail
