/*
 * Keeps the current user's URL cache: an index file of entries for pages, cookies and visits, plus
 * the content files that pages and cookies point to. Every change goes through modify(), which
 * loads the index, edits it in memory and replaces the file under an exclusive lock, while listing
 * takes the same lock shared. The commit functions write content first and then add the entry; the
 * deleting ones update the index first and remove files afterwards. CacheFind walks a copy of the
 * matching entries, so later index changes do not disturb a running search.
 */
#include "platform/url_cache.h"

#include <algorithm>
#include <cctype>
#include <functional>

#include "platform/atomic_file.h"
#include "platform/clock.h"
#include "platform/fs.h"
#include "platform/machine.h"
#include "platform/text.h"

namespace platform::inet {
namespace {

namespace mc = platform::machine;
namespace fs = platform::fs;

// The fixed part of the system's entry record.
constexpr std::size_t kEntryRecord = 80;

// The user's SID is part of the path, so each user has an index and a lock file apart from the
// others.
std::filesystem::path userFolder() {
    const mc::Machine& m = mc::current();
    return m.root() / "inet" / m.userSid();
}

std::uint32_t nowSeconds() {
    return static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::seconds>(
                                          clock::now().time_since_epoch())
                                          .count());
}

// Reads the index; a missing one is empty.
CacheStatus load(std::vector<CacheEntry>& entries) {
    std::string bytes;
    std::error_code error;
    if (!readFile(cacheIndexFile(), bytes, error)) {
        entries.clear();
        // Only a missing file counts as an empty cache. Any other read error is reported, which
        // makes modify() stop before it replaces an index it could not read.
        return error == std::errc::no_such_file_or_directory ? CacheStatus::Success
                                                             : CacheStatus::Damaged;
    }
    std::string why;
    return parseCacheIndex(bytes, entries, why) ? CacheStatus::Success : CacheStatus::Damaged;
}

// Runs `change` on the index under the exclusive lock and writes it back when it asks to.
CacheStatus modify(const std::function<CacheStatus(std::vector<CacheEntry>&)>& change) {
    std::error_code ec;
    std::filesystem::create_directories(userFolder(), ec);
    // Held until the function returns, so load, change and write form one step for others using
    // this lock. The lock has its own file because the index itself gets replaced.
    FileLock lock(userFolder() / "urlcache.lock", FileLock::Mode::Exclusive);
    std::vector<CacheEntry> entries;
    if (CacheStatus s = load(entries); s != CacheStatus::Success) {
        return s;
    }
    const CacheStatus s = change(entries);
    // A change that reports anything but Success skips the write, as when deleteCacheEntry() finds
    // no such URL.
    if (s != CacheStatus::Success) {
        return s;
    }
    // replaceFile() returns an error code, so a true value here means failure.
    return replaceFile(cacheIndexFile(), formatCacheIndex(entries)) ? CacheStatus::WriteFailed
                                                                    : CacheStatus::Success;
}

// Whether a path in the system's syntax lies inside a folder, both as written and on the
// host with links resolved.
bool inside(std::string_view path, std::string_view folder) {
    auto p = mc::parsePath(path);
    auto f = mc::parsePath(folder);
    // The path must have more parts than the folder, so the folder itself does not count as
    // inside.
    if (!p || !f || p->isDevice() || p->drive != f->drive || p->parts.size() <= f->parts.size()) {
        return false;
    }
    // Comparing whole parts instead of characters keeps a folder named "Cache2" from passing as
    // "Cache".
    for (std::size_t i = 0; i < f->parts.size(); ++i) {
        if (!platform::text::equalNoCase(p->parts[i], f->parts[i])) {
            return false;
        }
    }
    auto hostPath = mc::current().toHost(*p);
    auto hostFolder = mc::current().toHost(*f);
    if (!hostPath || !hostFolder) {
        return false;
    }
    std::error_code ec;
    // The parent is resolved, not the path itself, so a link as the last part is judged by where
    // it lies and not by its target. The weak form also accepts parts that do not exist yet.
    const auto realParent = std::filesystem::weakly_canonical(hostPath->parent_path(), ec);
    const auto realFolder = std::filesystem::weakly_canonical(*hostFolder, ec);
    auto [end, unused] = std::mismatch(realFolder.begin(), realFolder.end(), realParent.begin(),
                                       realParent.end());
    (void)unused;
    // Reaching the end of the folder means all its parts begin the parent's path: /a/b against
    // /a/b/c gets there, while against /a it stops at b.
    return end == realFolder.end();
}

bool inCacheFolders(std::string_view path) {
    const mc::Machine& m = mc::current();
    for (mc::KnownFolder folder : {mc::KnownFolder::InternetCache, mc::KnownFolder::Cookies,
                                   mc::KnownFolder::History}) {
        if (inside(path, m.knownFolder(folder))) {
            return true;
        }
    }
    return false;
}

// The name comes from the index text, so it is deleted only if it lies in one of the three cache
// folders. Entries of visits have no file and end here at once.
void deleteContent(const std::string& localFile) {
    if (localFile.empty() || !inCacheFolders(localFile)) {
        return;
    }
    auto host = mc::current().toHost(localFile);
    std::error_code ec;
    // is_symlink() looks at the link without following it, so a link whose target is gone is still
    // recognised and removed.
    if (host && std::filesystem::is_symlink(*host, ec)) {
        std::filesystem::remove(*host, ec);  // the link, never what it names
        return;
    }
    fs::deleteFile(localFile);
}

// A file name part of a URL as the cache names files: letters, digits, '-', '_' and '.'.
std::string cleanName(std::string_view text) {
    std::string out;
    for (char c : text) {
        if (std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == '.') {
            out += c;
        }
    }
    // Other characters are dropped, not replaced: "a b%20c" becomes "ab20c". The result can be
    // empty, for which commitPage() puts in a name of its own.
    return out.substr(0, 64);
}

std::string lowerUser() {
    return platform::text::toLower(mc::current().userName());
}

// Writes the content into the folder under base[n].ext with the first free n.
std::string writeContent(const std::string& folder, const std::string& base,
                         const std::string& ext, std::string_view content) {
    std::error_code ec;
    if (auto host = mc::current().toHost(folder)) {
        std::filesystem::create_directories(*host, ec);
    }
    // With "index[1].htm" already there, the second round tries "index[2].htm". An empty result
    // means that no path could be mapped or opened, and the callers then store an entry without a
    // local file.
    for (int n = 1;; ++n) {
        const std::string path = folder + "\\" + base + "[" + std::to_string(n) + "]" + ext;
        auto host = mc::current().toHost(path);
        if (!host) {
            return {};
        }
        if (std::filesystem::exists(*host, ec)) {
            continue;
        }
        fs::File file;
        // Create-new mode does not overwrite a file that another process made after the check
        // above; the open fails instead.
        if (file.open(path, {fs::access::kWrite, fs::share::kNone, fs::Disposition::CreateNew}) != fs::Error::None) {
            return {};
        }
        std::size_t done = 0;
        file.write(content.data(), content.size(), done);
        return path;
    }
}

}  // namespace

std::filesystem::path cacheIndexFile() {
    return userFolder() / "urlcache.txt";
}

// An index that cannot be read or parsed gives an empty list, just like an empty cache, so callers
// who need to tell them apart must pass `status`.
std::vector<CacheEntry> cacheEntries(std::string_view pattern, CacheStatus* status) {
    std::vector<CacheEntry> entries;
    CacheStatus s;
    {
        // Even a reader creates the folder, since the lock file lives in it. The block ends the
        // lock before the filtering, which needs only the copy.
        std::error_code ec;
        std::filesystem::create_directories(userFolder(), ec);
        FileLock lock(userFolder() / "urlcache.lock", FileLock::Mode::Shared);
        s = load(entries);
    }
    if (status != nullptr) {
        *status = s;
    }
    // An empty pattern keeps everything; otherwise it is a prefix without regard to case, so
    // "cookie:" selects the entries made by commitCookie().
    std::erase_if(entries, [pattern](const CacheEntry& e) {
        return !pattern.empty() && !platform::text::startsWithNoCase(e.url, pattern);
    });
    return entries;
}

CacheStatus addCacheEntry(const CacheEntry& entry) {
    return modify([&entry](std::vector<CacheEntry>& entries) {
        // The URL is the key and is compared exactly, case included. A match is replaced as a
        // whole, so its old hits and file name are gone.
        auto it = std::find_if(entries.begin(), entries.end(),
                               [&entry](const CacheEntry& e) { return e.url == entry.url; });
        if (it != entries.end()) {
            *it = entry;
        } else {
            entries.push_back(entry);
        }
        return CacheStatus::Success;
    });
}

CacheStatus deleteCacheEntry(std::string_view url) {
    std::string localFile;
    CacheStatus s = modify([url, &localFile](std::vector<CacheEntry>& entries) {
        auto it = std::find_if(entries.begin(), entries.end(),
                               [url](const CacheEntry& e) { return e.url == url; });
        if (it == entries.end()) {
            return CacheStatus::NotFound;
        }
        // Copied out before erase() destroys the entry. The file is deleted only once the index is
        // written, so a failed write does not leave an entry whose file is gone.
        localFile = it->localFile;
        entries.erase(it);
        return CacheStatus::Success;
    });
    if (s == CacheStatus::Success) {
        deleteContent(localFile);
    }
    return s;
}

std::size_t clearHistory() {
    std::size_t removed = 0;
    modify([&removed](std::vector<CacheEntry>& entries) {
        removed = std::erase_if(entries, [](const CacheEntry& e) {
            // An entry with both flags counts as a cookie, as in kindOf(), and stays.
            return (e.type & cacheentry::kHistory) != 0 && (e.type & cacheentry::kCookie) == 0;
        });
        return CacheStatus::Success;
    });
    return removed;
}

// The cookie flag is tested first and wins over the history flag; an entry with neither is a plain
// file.
CacheKind kindOf(const CacheEntry& entry) {
    if ((entry.type & cacheentry::kCookie) != 0) {
        return CacheKind::Cookie;
    }
    return (entry.type & cacheentry::kHistory) != 0 ? CacheKind::History : CacheKind::File;
}

std::size_t deleteCacheEntries(const std::function<bool(const CacheEntry&)>& which,
                               CacheStatus* status) {
    std::vector<std::string> files;
    // `which` runs while the exclusive lock is held, and a call from it back into this cache would
    // ask for the same lock again.
    const CacheStatus s = modify([&which, &files](std::vector<CacheEntry>& entries) {
        std::erase_if(entries, [&which, &files](const CacheEntry& e) {
            if (!which(e)) {
                return false;
            }
            files.push_back(e.localFile);
            return true;
        });
        return CacheStatus::Success;
    });
    if (status != nullptr) {
        *status = s;
    }
    if (s != CacheStatus::Success) {
        return 0;
    }
    for (const std::string& file : files) {
        deleteContent(file);
    }
    // Counts removed entries, including those without a file or with one outside the cache
    // folders.
    return files.size();
}

CacheEntry commitPage(std::string_view url, std::string_view content) {
    std::string_view path = url;
    if (std::size_t scheme = path.find("://"); scheme != std::string_view::npos) {
        path = path.substr(scheme + 3);
    }
    path = path.substr(0, path.find_first_of("?#"));
    std::string name = cleanName(path.substr(path.rfind('/') == std::string_view::npos
                                                 ? path.size()
                                                 : path.rfind('/') + 1));
    std::string ext = ".htm";
    // Splits at the last dot: "a.tar.gz" becomes "a.tar" and ".gz". A dot in first place is no
    // extension, so ".profile" stays whole and gets ".htm".
    if (std::size_t dot = name.rfind('.'); dot != std::string::npos && dot > 0) {
        ext = name.substr(dot);
        name.resize(dot);
    }
    if (name.empty()) {
        name = "index";
    }
    // The cache spreads its files over sub-folders with names of eight characters.
    static constexpr char kDigits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUV";
    std::size_t hash = std::hash<std::string_view>{}(url);
    std::string sub;
    // Each round uses the lowest five bits as an index from 0 to 31 and shifts them out; low bits
    // 01010 are 10 and give 'A'.
    for (int i = 0; i < 8; ++i, hash >>= 5) {
        sub += kDigits[hash & 31];
    }
    const std::string folder =
        mc::current().knownFolder(mc::KnownFolder::InternetCache) + "\\Content.IE5\\" + sub;
    CacheEntry entry;
    entry.url = std::string(url);
    entry.localFile = writeContent(folder, name, ext, content);
    entry.type = cacheentry::kNormal;
    entry.size = content.size();
    entry.lastAccess = nowSeconds();
    entry.hits = 1;
    addCacheEntry(entry);
    return entry;
}

CacheEntry commitCookie(std::string_view host, std::string_view path, std::string_view content) {
    const std::string user = lowerUser();
    std::string site(host);
    if (platform::text::startsWithNoCase(site, "www.")) {
        site = site.substr(4);
    }
    CacheEntry entry;
    entry.url = "Cookie:" + user + "@" + std::string(host) + std::string(path);
    entry.localFile = writeContent(mc::current().knownFolder(mc::KnownFolder::Cookies),
                                   user + "@" + cleanName(site), ".txt", content);
    entry.type = cacheentry::kNormal | cacheentry::kCookie;
    entry.size = content.size();
    entry.lastAccess = nowSeconds();
    entry.hits = 1;
    addCacheEntry(entry);
    return entry;
}

CacheEntry commitVisit(std::string_view url) {
    CacheEntry entry;
    // User and URL together form the key, so a repeated visit replaces the earlier entry and
    // renews its time.
    entry.url = "Visited: " + lowerUser() + "@" + std::string(url);
    entry.type = cacheentry::kNormal | cacheentry::kHistory;
    entry.lastAccess = nowSeconds();
    entry.hits = 1;
    addCacheEntry(entry);
    return entry;
}

// Each text counts one byte more for its terminator. A URL of 20 characters without a local file
// needs 80 + 21 + 1 = 102 bytes.
std::size_t CacheFind::recordSize(const CacheEntry& entry) {
    return kEntryRecord + entry.url.size() + 1 + entry.localFile.size() + 1;
}

CacheFind::Result CacheFind::first(std::string_view pattern, CacheEntry& entry,
                                   std::size_t& bufferSize) {
    close();
    CacheStatus status = CacheStatus::Success;
    entries_ = cacheEntries(pattern, &status);
    if (status != CacheStatus::Success) {
        entries_.clear();
        return Result::Failed;
    }
    open_ = true;
    // The search is open by now even if the buffer proves too small or nothing matches. After
    // InsufficientBuffer the caller goes on with next(), which offers the same entry.
    return handOut(entry, bufferSize);
}

CacheFind::Result CacheFind::next(CacheEntry& entry, std::size_t& bufferSize) {
    if (!open_) {
        return Result::Failed;
    }
    return handOut(entry, bufferSize);
}

void CacheFind::close() {
    entries_.clear();
    next_ = 0;
    open_ = false;
}

CacheFind::Result CacheFind::handOut(CacheEntry& entry, std::size_t& bufferSize) {
    if (next_ >= entries_.size()) {
        return Result::NoMoreItems;
    }
    const std::size_t needed = recordSize(entries_[next_]);
    if (needed > bufferSize) {
        // The position does not move here: a caller with 100 bytes for a record of 102 gets 102
        // back and receives this entry on the next call with enough room.
        bufferSize = needed;
        return Result::InsufficientBuffer;
    }
    entry = entries_[next_++];
    return Result::Found;
}

}  // namespace platform::inet
