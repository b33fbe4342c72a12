// The library's live class factories and extension objects; the library may be unloaded
// when there are none. The shell calls it from several threads, so the count changes only
// atomically.
#pragma once

#include <atomic>
#include <cstdint>

namespace wipewellmenu {

extern std::atomic<std::int32_t> LiveObjectCount;

// Raises the count for as long as the object that holds it lives.
class LiveObject {
  public:
    LiveObject() { LiveObjectCount.fetch_add(1, std::memory_order_acq_rel); }
    ~LiveObject() { LiveObjectCount.fetch_sub(1, std::memory_order_acq_rel); }
    LiveObject(const LiveObject&) = delete;
    LiveObject& operator=(const LiveObject&) = delete;
};

}  // namespace wipewellmenu
