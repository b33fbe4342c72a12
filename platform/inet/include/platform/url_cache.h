// The URL cache of the machine's browser, per user: history entries, cookies and temporary
// Internet files, each an entry named by its source URL with the flags of its kind and,
// for cookies and cached files, the local file that holds its content.
//
// The cache's index is a text file of ours under the machine root (format and place:
// platform/inet/README.md); the content files lie where the desktop system keeps them, in
// the user's Temporary Internet Files, Cookies and History folders. Several processes share
// the index: every change takes a file lock and replaces the index whole.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::inet {

// The kind bits of an entry, numbered as the system numbers them. An entry with neither
// the cookie nor the history bit is a temporary Internet file.
namespace cacheentry {
inline constexpr std::uint32_t kNormal = 0x00000001;
inline constexpr std::uint32_t kSticky = 0x00000004;
inline constexpr std::uint32_t kCookie = 0x00100000;
inline constexpr std::uint32_t kHistory = 0x00200000;
}  // namespace cacheentry

struct CacheEntry {
    // "http://host/path" for a file, "Cookie:user@host/path" for a cookie,
    // "Visited: user@http://host/path" for a history entry.
    std::string url;
    // The content file in the system's syntax; empty for history entries.
    std::string localFile;
    std::uint32_t type = cacheentry::kNormal;
    std::uint64_t size = 0;
    // Seconds since 1970.
    std::uint32_t lastAccess = 0;
    std::uint32_t hits = 0;

    bool operator==(const CacheEntry&) const = default;
};

// The index file's text, and back. Parsing refuses (false, with the line and the reason in
// `error`) a text that is not a whole index; `entries` is then left as it was.
std::string formatCacheIndex(const std::vector<CacheEntry>& entries);
bool parseCacheIndex(std::string_view text, std::vector<CacheEntry>& entries, std::string& error);

// The index file of the machine's user.
std::filesystem::path cacheIndexFile();

enum class CacheStatus { Success, NotFound, Damaged, WriteFailed };

// The entries whose URL begins with `pattern` (without case; every entry for an empty
// pattern), in the index's order. A missing index is an empty cache; a damaged one gives
// nothing and `status` Damaged.
std::vector<CacheEntry> cacheEntries(std::string_view pattern = {},
                                     CacheStatus* status = nullptr);

// Adds an entry, or replaces the entry of the same URL.
CacheStatus addCacheEntry(const CacheEntry& entry);

// Deletes the entry of exactly that URL and its content file. A content file is only
// deleted when it lies in one of the user's cache folders (Temporary Internet Files,
// Cookies, History); a link there is deleted as a link.
CacheStatus deleteCacheEntry(std::string_view url);

// The URL history store's clearing: every history entry goes. Returns how many.
std::size_t clearHistory();

// The three kinds of entries a user can clear: a cookie has the cookie bit, a history entry
// the history bit alone, and any other entry is a temporary Internet file.
enum class CacheKind { History, Cookie, File };
CacheKind kindOf(const CacheEntry& entry);

// Deletes, in one change of the index, every entry `which` chooses, and their content files
// as deleteCacheEntry does. Returns how many entries went (0 when the index could not be
// read or written; `status` tells which).
std::size_t deleteCacheEntries(const std::function<bool(const CacheEntry&)>& which,
                               CacheStatus* status = nullptr);

// What a browser does as it loads a page, gets a cookie or records a visit: the content
// goes into a file of the user's cache folder and the entry into the index. They return
// the entry as stored.
CacheEntry commitPage(std::string_view url, std::string_view content);
CacheEntry commitCookie(std::string_view host, std::string_view path, std::string_view content);
CacheEntry commitVisit(std::string_view url);

// Find-first/next over a snapshot of the entries matching a pattern, handing each entry out
// through a buffer of a given size as the system does: an entry that does not fit is not
// handed out, and the size it needs is reported instead.
class CacheFind {
  public:
    enum class Result { Found, InsufficientBuffer, NoMoreItems, Failed };

    // The bytes an entry takes in the system's buffer: its fixed record, then the URL and
    // the local file, each with a terminating zero.
    static std::size_t recordSize(const CacheEntry& entry);

    // Takes the snapshot and hands out its first entry. `bufferSize` is the caller's buffer;
    // on InsufficientBuffer it becomes the size needed and the entry stays next.
    Result first(std::string_view pattern, CacheEntry& entry, std::size_t& bufferSize);
    Result next(CacheEntry& entry, std::size_t& bufferSize);
    void close();
    bool isOpen() const { return open_; }

  private:
    Result handOut(CacheEntry& entry, std::size_t& bufferSize);
    std::vector<CacheEntry> entries_;
    std::size_t next_ = 0;
    bool open_ = false;
};

}  // namespace platform::inet
