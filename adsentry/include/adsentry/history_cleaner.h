// The history-cleaner worker: one run of the outside history-cleaner library over the
// browsers that point at the blocker, on a thread of its own, each time popup catching is
// switched. The module and parameter objects serve one run at a time: a run asked for while
// another goes on follows it.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

#include "platform/purgelib.h"

namespace adsentry {

// Which browsers a run cleans, taken from the browser proxy state when it is asked for.
struct CleanerRun {
    bool internetExplorer = false;  // LAN or dial-up configured
    bool netscape = false;
    bool opera = false;  // Opera 6 or Opera 7 configured
};

// Browser kinds of the parameter object.
inline constexpr std::int32_t kKindInternetExplorer = 1;
inline constexpr std::int32_t kKindOpera = 4;
inline constexpr std::int32_t kNetscapeKinds[] = {2, 3, 5};

class CHistoryCleaner {
  public:
    CHistoryCleaner() = default;
    // Waits for the run that goes on (the next one is dropped).
    ~CHistoryCleaner();
    CHistoryCleaner(const CHistoryCleaner&) = delete;
    CHistoryCleaner& operator=(const CHistoryCleaner&) = delete;

    // Starts a run, or, while one goes on, has it followed by one more (the latest asked).
    void Start(const CleanerRun& run);
    // Waits until no run goes on or is waiting (tests).
    void WaitIdle();

  private:
    void Work();
    void RunOnce(const CleanerRun& run);

    platform::purgelib::CPurgewellModule m_module;
    platform::purgelib::CPurgewellParamters m_parameters;
    std::mutex m_mutex;
    std::condition_variable m_idle;
    std::thread m_thread;
    bool m_running = false;
    bool m_pending = false;
    bool m_stopping = false;
    CleanerRun m_next;
};

}  // namespace adsentry
