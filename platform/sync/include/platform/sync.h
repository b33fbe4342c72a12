// Synchronisation: events, critical sections and interlocked counters inside a process;
// named mutexes and shared counters between the processes of one machine.
//
// Named mutexes live as files in a folder of the machine root (one folder per user, so only the
// processes of one machine user share them); the lock on a file is the ownership, and the
// operating system drops it when the owning process dies, which the next owner learns as an
// abandoned mutex. A shared counter is a small file mapped into every process that opens it
// and changed only by atomic operations; like a data section of a shared library it starts at
// 0 whenever no process has it open.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <system_error>

#include "platform/clock.h"

namespace platform::sync {

// --- inside a process ------------------------------------------------------------------------

// An event that threads wait for. A manual-reset event stays set until reset; an auto-reset
// event lets one waiter through and resets itself.
class Event {
  public:
    enum class Reset { Manual, Auto };

    explicit Event(Reset reset = Reset::Auto, bool initiallySet = false);
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    void set();
    void reset();
    bool isSet() const;
    // Waits until the event is set; false when `timeout` (a prescribed wait, scaled by the
    // clock) passed first. A zero time-out only tests the event.
    bool wait(clock::Duration timeout);
    void wait();

  private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    Reset reset_;
    bool set_;
};

// A lock that the thread holding it may take again; it is free once left as often as
// entered. Usable with std::lock_guard.
class CriticalSection {
  public:
    void enter() { mutex_.lock(); }
    bool tryEnter() { return mutex_.try_lock(); }
    void leave() { mutex_.unlock(); }

    void lock() { enter(); }
    bool try_lock() { return tryEnter(); }
    void unlock() { leave(); }

  private:
    std::recursive_mutex mutex_;
};

// Interlocked operations on a 32-bit counter: increment and decrement return the new value,
// exchange and add the old one, compareExchange the old one (the exchange took place when it
// equals `expected`).
using Counter = std::atomic<std::int32_t>;
inline std::int32_t increment(Counter& c) {
    return c.fetch_add(1) + 1;
}
inline std::int32_t decrement(Counter& c) {
    return c.fetch_sub(1) - 1;
}
inline std::int32_t exchange(Counter& c, std::int32_t value) {
    return c.exchange(value);
}
inline std::int32_t add(Counter& c, std::int32_t value) {
    return c.fetch_add(value);
}
inline std::int32_t compareExchange(Counter& c, std::int32_t desired, std::int32_t expected) {
    c.compare_exchange_strong(expected, desired);
    return expected;
}

// --- between processes -----------------------------------------------------------------------

enum class WaitResult {
    Acquired,
    // Acquired, but the previous owner ended without releasing it.
    Abandoned,
    TimedOut,
    Failed,
};

namespace detail {
struct MutexObject;
}

// A mutex known by name to every process of one machine user. Names are case-sensitive.
// The thread that owns it may wait for it again; it is free once released as often.
class NamedMutex {
  public:
    NamedMutex() = default;
    NamedMutex(NamedMutex&&) noexcept;
    NamedMutex& operator=(NamedMutex&&) noexcept;
    ~NamedMutex();

    // Opens or creates the mutex `name` of the machine's user (kept in <root>/sync/<user>).
    // `existed` tells whether any process (this one included) had it open already. With
    // `initiallyOwned` the calling thread owns a mutex it created; an existing one is opened
    // without taking it.
    static NamedMutex create(std::string_view name, bool initiallyOwned, bool* existed,
                             std::error_code& error);
    // The same among the mutexes kept in `folder`.
    static NamedMutex createIn(const std::filesystem::path& folder, std::string_view name,
                               bool initiallyOwned, bool* existed, std::error_code& error);

    bool valid() const { return object_ != nullptr; }
    explicit operator bool() const { return valid(); }

    // Waits to own the mutex, at most `timeout` (scaled by the clock).
    WaitResult wait(clock::Duration timeout);
    WaitResult wait();
    // Gives up one level of ownership; false when the calling thread does not own it.
    bool release();
    // Drops the handle. When the process's last handle goes while a thread of it owns the
    // mutex, the mutex is left abandoned.
    void close();

  private:
    std::shared_ptr<detail::MutexObject> object_;
};

// A 32-bit counter in memory shared by every process that opens the same file.
class SharedCounter {
  public:
    SharedCounter() = default;
    SharedCounter(SharedCounter&&) noexcept;
    SharedCounter& operator=(SharedCounter&&) noexcept;
    ~SharedCounter();

    // Maps the counter kept in `file` (created when missing). The counter starts at 0 when no
    // other process has it open.
    static SharedCounter open(const std::filesystem::path& file, std::error_code& error);
    // The counter `name` of the machine, kept in <root>/sync/shared.
    static SharedCounter openNamed(std::string_view name, std::error_code& error);

    bool valid() const { return value_ != nullptr; }
    explicit operator bool() const { return valid(); }

    std::int32_t load() const;
    std::int32_t increment();
    std::int32_t decrement();
    std::int32_t exchange(std::int32_t value);
    // The old value; the counter became `desired` when it was `expected`.
    std::int32_t compareExchange(std::int32_t desired, std::int32_t expected);
    void close();

  private:
    std::int32_t* value_ = nullptr;
    int fd_ = -1;
};

}  // namespace platform::sync
