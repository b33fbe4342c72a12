// Initialising the component runtime for a thread (apartment model). Every initialisation that
// succeeds, the first and the repeated ones, is matched by one uninitialisation on the same
// thread; the thread counts as initialised until the last of them.
#pragma once

#include <functional>

#include "platform/com.h"

namespace platform::com {

// hr::ok for the thread's first initialisation, hr::okFalse when it is already initialised.
// A failure leaves the thread as it was.
HResult initializeThread();
// Undoes one successful initialisation of this thread; without one it does nothing.
void uninitializeThread();
bool threadInitialized();

// Test injection point: while set, initializeThread asks the hook first and returns a failure
// it answers without initialising. Restores the previous hook when it goes.
class ScopedThreadInitFault {
  public:
    explicit ScopedThreadInitFault(std::function<HResult()> hook);
    ~ScopedThreadInitFault();
    ScopedThreadInitFault(const ScopedThreadInitFault&) = delete;
    ScopedThreadInitFault& operator=(const ScopedThreadInitFault&) = delete;

  private:
    std::function<HResult()> previous_;
};

}  // namespace platform::com
