#include "proxyengine/dns_cache.h"

#include <algorithm>

namespace proxyengine {

int DnsCache::SlotsInUse(const ProxySettings& settings) {
    if (settings.DNSCacheDisable != 0) {
        return 0;
    }
    return std::clamp(settings.DNSCacheSize, 0, kSlots);
}

std::uint32_t DnsCache::Lookup(const std::string& name, const ProxySettings& settings) const {
    int size = SlotsInUse(settings);
    std::lock_guard lock(mutex_);
    for (int i = 0; i < size && slots_[i].address != 0; ++i) {
        if (slots_[i].name == name) {
            return slots_[i].address;
        }
    }
    return 0;
}

void DnsCache::Insert(const std::string& name, std::uint32_t address,
                      const ProxySettings& settings) {
    int size = SlotsInUse(settings);
    if (size == 0 || address == 0 || name.size() >= kNameField) {
        return;
    }
    std::lock_guard lock(mutex_);
    for (int i = 0; i < size; ++i) {
        if (slots_[i].address == 0) {
            slots_[i] = {name, address};
            return;
        }
    }
    if (replaceIndex_ >= size) {
        replaceIndex_ = 0;
    }
    slots_[replaceIndex_] = {name, address};
    if (++replaceIndex_ >= size) {
        replaceIndex_ = 0;
    }
}

std::string DnsCache::SlotName(int index) const {
    std::lock_guard lock(mutex_);
    if (index < 0 || index >= kSlots || slots_[index].address == 0) {
        return {};
    }
    return slots_[index].name;
}

}  // namespace proxyengine
