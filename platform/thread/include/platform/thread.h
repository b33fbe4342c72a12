// Threads whose stack size the caller chooses: a server that runs one thread per connection
// sizes each stack for what that thread does instead of taking the system's default.
#pragma once

#include <cstddef>
#include <functional>

namespace platform::thread {

// Whether this build runs under the address checker (gcc and clang say so differently): its
// frames are larger and its allocator keeps freed blocks in quarantine.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kAddressChecked = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kAddressChecked = true;
#else
inline constexpr bool kAddressChecked = false;
#endif
#else
inline constexpr bool kAddressChecked = false;
#endif

// A joinable thread. Unlike std::thread a failed start is a result, not an exception, and a
// thread still running when its object is destroyed is joined.
class Thread {
  public:
    Thread() = default;
    ~Thread();
    Thread(Thread&& other) noexcept;
    Thread& operator=(Thread&& other) noexcept;
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    // Starts `body` on a new thread with a stack of at least `stackBytes` (rounded up to the
    // system's minimum and page size; builds with address checking get four times as much,
    // for their larger frames). False when the system refuses the thread; `body` then never
    // runs.
    bool start(std::function<void()> body, std::size_t stackBytes);
    bool joinable() const { return started_; }
    void join();

  private:
    unsigned long handle_ = 0;
    bool started_ = false;
};

}  // namespace platform::thread
