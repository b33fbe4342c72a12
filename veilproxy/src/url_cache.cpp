#include "veilproxy/url_cache.h"

#include <vector>

namespace veilproxy {

namespace inet = platform::inet;

CacheKind KindOf(const UrlCacheEntry& entry) {
    if (entry.type & inet::cacheentry::kCookie) {
        return CacheKind::Cookie;
    }
    if (entry.type & inet::cacheentry::kHistory) {
        return CacheKind::History;
    }
    return CacheKind::File;
}

const UrlCacheEntry* CUrlCacheEnumerator::FindFirst(std::string_view pattern) {
    for (;;) {
        switch (find_.first(pattern, entry_, bufferSize_)) {
            case inet::CacheFind::Result::Found:
                return &entry_;
            case inet::CacheFind::Result::InsufficientBuffer:
                continue;  // the buffer has the size the entry needs now
            default:
                return nullptr;
        }
    }
}

const UrlCacheEntry* CUrlCacheEnumerator::FindNext() {
    for (;;) {
        switch (find_.next(entry_, bufferSize_)) {
            case inet::CacheFind::Result::Found:
                return &entry_;
            case inet::CacheFind::Result::InsufficientBuffer:
                continue;
            default:
                return nullptr;
        }
    }
}

bool DeleteUrlEntry(const UrlCacheEntry& entry) {
    return inet::deleteCacheEntry(entry.url) == inet::CacheStatus::Success;
}

namespace {

// Collects first, then deletes, so the deletions never disturb the enumeration.
template <class Keep>
void DeleteEntries(std::string_view pattern, Keep wanted) {
    std::vector<UrlCacheEntry> found;
    CUrlCacheEnumerator e;
    for (const UrlCacheEntry* entry = e.FindFirst(pattern); entry != nullptr;
         entry = e.FindNext()) {
        if (wanted(*entry)) {
            found.push_back(*entry);
        }
    }
    for (const UrlCacheEntry& entry : found) {
        DeleteUrlEntry(entry);
    }
}

}  // namespace

void DeleteAllCookies() {
    DeleteEntries("cookie:", [](const UrlCacheEntry&) { return true; });
}

void DeleteAllHistory() {
    DeleteEntries("visited:", [](const UrlCacheEntry&) { return true; });
    ClearUrlHistory();
}

void DeleteAllTemporaryFiles(std::string_view site) {
    DeleteEntries({}, [site](const UrlCacheEntry& entry) {
        return KindOf(entry) == CacheKind::File &&
               (site.empty() || entry.url.find(site) != std::string::npos);
    });
}

void ClearUrlHistory() {
    inet::clearHistory();
}

}  // namespace veilproxy
