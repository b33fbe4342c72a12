// The events of the anonymous surfer's proxy, oldest first, shown by the Events page.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>

#include "proxyengine/hooks.h"

namespace veilproxy {

struct EventRecord {
    proxyengine::ProxyEventType type = proxyengine::ProxyEventType::EVENT_CONNECTED;
    // The host.
    std::string site;
    // The request line, every CR and LF removed.
    std::string requestLine;
    // Seconds since 1970.
    std::uint32_t time = 0;
    // The whole request header before and after lines were removed.
    std::string before;
    std::string after;
};

// The event list is bounded so that a long run cannot exhaust memory: past kMaxEvents
// events, or kMaxTextBytes of their texts, the oldest events are dropped first.
class CEventList {
  public:
    static constexpr std::size_t kMaxEvents = 5000;
    static constexpr std::size_t kMaxTextBytes = 16 * 1024 * 1024;

    void Append(EventRecord record);
    void Clear();
    // Removes and destroys the event at `index` (nothing outside the list).
    void RemoveAt(std::size_t index);
    std::size_t Size() const { return records_.size(); }
    // How many of the oldest events the bound has dropped so far: a reader that keeps
    // indices knows from a change that they have moved.
    std::uint64_t Dropped() const { return dropped_; }
    const std::deque<std::unique_ptr<EventRecord>>& Records() const { return records_; }

  private:
    static std::size_t TextBytes(const EventRecord& record);

    std::deque<std::unique_ptr<EventRecord>> records_;
    std::size_t textBytes_ = 0;
    std::uint64_t dropped_ = 0;
};

}  // namespace veilproxy
