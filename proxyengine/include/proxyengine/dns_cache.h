// The engine's cache of resolved host names: a fixed table of host-name/IPv4 slots with
// round-robin replacement, shared by all connections.
#pragma once

#include <array>
#include <cstdint>
#include <mutex>
#include <string>

#include "proxyengine/settings.h"

namespace proxyengine {

class DnsCache {
  public:
    static constexpr int kSlots = 101;
    // A slot's name field holds at most 255 characters; longer names are not cached.
    static constexpr std::size_t kNameField = 256;

    // The cached address of `name` (exact, case-sensitive match), 0 when none or while the
    // cache is off. Only the first DNSCacheSize slots are in use.
    std::uint32_t Lookup(const std::string& name, const ProxySettings& settings) const;
    // Stores a name and its address: the first free slot in use, else the slot at the
    // replacement index, which then moves on in turn.
    void Insert(const std::string& name, std::uint32_t address, const ProxySettings& settings);

    // Slots in use for a configured size: DNSCacheSize clamped to the table.
    static int SlotsInUse(const ProxySettings& settings);
    // The name in slot `index` (empty when free), for inspection.
    std::string SlotName(int index) const;

  private:
    struct Slot {
        std::string name;
        std::uint32_t address = 0;  // 0 marks a free slot
    };
    mutable std::mutex mutex_;
    std::array<Slot, kSlots> slots_;
    int replaceIndex_ = 0;
};

}  // namespace proxyengine
