// Per-thread initialisation of the component runtime.
#include "platform/com_thread.h"

#include <mutex>
#include <utility>

namespace platform::com {

namespace {

// Depth of successful initialisations on this thread.
thread_local int t_initCount = 0;

std::mutex g_faultMutex;
std::function<HResult()> g_fault;

}  // namespace

HResult initializeThread() {
    std::function<HResult()> fault;
    {
        std::lock_guard lock(g_faultMutex);
        // Copied so that the hook runs without the mutex held.
        fault = g_fault;
    }
    if (fault) {
        // An injected failure leaves the count alone, so it needs no uninitializeThread().
        if (const HResult injected = fault(); failed(injected)) {
            return injected;
        }
    }
    // The first call returns kOk, nested ones kOkFalse; both must be balanced.
    return t_initCount++ == 0 ? hr::kOk : hr::kOkFalse;
}

void uninitializeThread() {
    if (t_initCount > 0) {
        --t_initCount;
    }
}

bool threadInitialized() {
    return t_initCount > 0;
}

// Saves the hook it replaces, so nested scopes must end in reverse order.
ScopedThreadInitFault::ScopedThreadInitFault(std::function<HResult()> hook) {
    std::lock_guard lock(g_faultMutex);
    previous_ = std::exchange(g_fault, std::move(hook));
}

ScopedThreadInitFault::~ScopedThreadInitFault() {
    std::lock_guard lock(g_faultMutex);
    g_fault = std::move(previous_);
}

}  // namespace platform::com
