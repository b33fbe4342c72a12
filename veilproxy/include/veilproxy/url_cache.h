// The browser's URL cache as the Trace and Wipe pages use it: an enumerator that grows its
// entry buffer to what the cache asks for, and the deletions by entry and in bulk.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/url_cache.h"

namespace veilproxy {

using UrlCacheEntry = platform::inet::CacheEntry;

// The kinds of an entry by its type bits.
enum class CacheKind { History = 0, Cookie = 1, File = 2 };
CacheKind KindOf(const UrlCacheEntry& entry);

class CUrlCacheEnumerator {
  public:
    static constexpr std::size_t kFirstBufferSize = 4096;

    // Starts a new enumeration for the pattern (empty: every entry; "cookie:", "visited:")
    // and returns its first entry; null at the end or on a failure.
    const UrlCacheEntry* FindFirst(std::string_view pattern = {});
    const UrlCacheEntry* FindFirstCookie() { return FindFirst("cookie:"); }
    const UrlCacheEntry* FindFirstVisited() { return FindFirst("visited:"); }
    // The next entry; null without an open enumeration, at the end or on a failure. The entry
    // returned stays valid until the next call.
    const UrlCacheEntry* FindNext();
    std::size_t BufferSize() const { return bufferSize_; }

  private:
    platform::inet::CacheFind find_;
    UrlCacheEntry entry_;
    std::size_t bufferSize_ = kFirstBufferSize;
};

bool DeleteUrlEntry(const UrlCacheEntry& entry);
void DeleteAllCookies();
// Every history entry, then the URL history store's clearing.
void DeleteAllHistory();
// Every entry that is neither a cookie nor a history entry; with a site, only those whose
// URL contains it (exact case).
void DeleteAllTemporaryFiles(std::string_view site = {});
void ClearUrlHistory();

}  // namespace veilproxy
