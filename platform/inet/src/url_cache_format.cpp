// The text of the URL cache's index: a header line, then one entry a line.
#include <charconv>
#include <cstdio>
#include <limits>

#include "platform/url_cache.h"

namespace platform::inet {
namespace {

// The first line must match this exactly, so changing the text makes every index already written
// unreadable.
constexpr std::string_view kHeader = "QVURLCACHE 1";
// The longest URL the browser keeps, and the longest local file name.
constexpr std::size_t kMaxUrl = 8192;
constexpr std::size_t kMaxLocalFile = 260;

// Tabs and line ends separate fields and entries, so they must not appear raw inside a text, and
// '%' is escaped because it starts an escape. Bytes from 0x80 up pass unchanged.
bool needsEscape(unsigned char c) {
    return c < 0x20 || c == 0x7F || c == '%';
}

std::string escape(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    // The unsigned type keeps the shift below from giving a negative index for bytes above 0x7F. A
    // tab becomes "%09" and a percent sign "%25".
    for (unsigned char c : text) {
        if (needsEscape(c)) {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 0xF];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

// Takes lower case too, although escape() writes upper case only; -1 marks a character that is no
// digit.
int hexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    return -1;
}

bool unescape(std::string_view text, std::string& out) {
    out.clear();
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            // A raw control character is something escape() does not write, so the text is
            // refused.
            if (needsEscape(static_cast<unsigned char>(text[i]))) {
                return false;
            }
            out += text[i];
            continue;
        }
        // Two digits must follow the sign: "%4" at the end is refused, while "%41" fits exactly
        // and gives 4 << 4 | 1 = 0x41, the letter 'A'.
        if (i + 2 >= text.size()) {
            return false;
        }
        const int high = hexValue(text[i + 1]);
        const int low = hexValue(text[i + 2]);
        if (high < 0 || low < 0) {
            return false;
        }
        out += static_cast<char>(high << 4 | low);
        i += 2;
    }
    return true;
}

// The whole text must be a number: from_chars() accepts no leading space or plus sign, reports
// values too large for T, and the end check refuses trailing characters.
template <class T>
bool number(std::string_view text, T& value, int base = 10) {
    if (text.empty()) {
        return false;
    }
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    return error == std::errc() && end == text.data() + text.size();
}

std::vector<std::string_view> splitTabs(std::string_view line) {
    std::vector<std::string_view> fields;
    std::size_t start = 0;
    for (;;) {
        const std::size_t tab = line.find('\t', start);
        // Empty fields are kept, so "a", two tabs and "b" give three fields, and an empty line
        // gives one. Six fields therefore mean exactly five tabs.
        fields.push_back(line.substr(start, tab == std::string_view::npos ? tab : tab - start));
        if (tab == std::string_view::npos) {
            return fields;
        }
        start = tab + 1;
    }
}

// One entry line: type (hex), size, last access, hits, URL, local file.
bool parseEntry(std::string_view line, CacheEntry& entry, std::string& why) {
    const std::vector<std::string_view> f = splitTabs(line);
    if (f.size() != 6) {
        why = "an entry has six fields separated by tabs";
        return false;
    }
    // The length is checked apart because number() alone would also take a shorter text such as
    // "20".
    if (f[0].size() != 8 || !number(f[0], entry.type, 16)) {
        why = "the type is not eight hexadecimal digits";
        return false;
    }
    if (!number(f[1], entry.size) || !number(f[2], entry.lastAccess) || !number(f[3], entry.hits)) {
        why = "size, time and hits are decimal numbers in range";
        return false;
    }
    // An escaped byte takes three characters, so a URL within the limit is at most three times as
    // long in the file. The raw length is tested first to avoid decoding oversized text, the
    // decoded length afterwards.
    if (f[4].empty() || f[4].size() > kMaxUrl * 3 || !unescape(f[4], entry.url) ||
        entry.url.empty() || entry.url.size() > kMaxUrl) {
        why = "the URL is missing, too long or wrongly escaped";
        return false;
    }
    // Unlike the URL, this field may be empty, as it is for visits.
    if (f[5].size() > kMaxLocalFile * 3 || !unescape(f[5], entry.localFile) ||
        entry.localFile.size() > kMaxLocalFile) {
        why = "the local file name is too long or wrongly escaped";
        return false;
    }
    return true;
}

}  // namespace

std::string formatCacheIndex(const std::vector<CacheEntry>& entries) {
    std::string text(kHeader);
    text += '\n';
    // Room for eight digits and the terminator.
    char type[9];
    for (const CacheEntry& e : entries) {
        std::snprintf(type, sizeof type, "%08X", e.type);
        text += type;
        text += '\t' + std::to_string(e.size) + '\t' + std::to_string(e.lastAccess) + '\t' +
                std::to_string(e.hits) + '\t' + escape(e.url) + '\t' + escape(e.localFile) + '\n';
    }
    return text;
}

// Collects into a list of its own and hands it over at the very end, so on failure `entries` keeps
// what it held and `error` names the line.
bool parseCacheIndex(std::string_view text, std::vector<CacheEntry>& entries, std::string& error) {
    std::vector<CacheEntry> parsed;
    std::size_t start = 0;
    int lineNumber = 0;
    bool header = false;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        // formatCacheIndex() ends every line, the last included, so a missing line end shows that
        // the text was cut short.
        if (end == std::string_view::npos) {
            error = "line " + std::to_string(lineNumber + 1) + ": the last line has no line end";
            return false;
        }
        std::string_view line = text.substr(start, end - start);
        start = end + 1;
        ++lineNumber;
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        if (!header) {
            if (line != kHeader) {
                error = "line 1: not a URL cache index";
                return false;
            }
            header = true;
            continue;
        }
        // Blank lines and '#' lines are allowed after the header, but they are not stored and
        // vanish when the index is next written.
        if (line.empty() || line.front() == '#') {
            continue;
        }
        CacheEntry entry;
        std::string why;
        if (!parseEntry(line, entry, why)) {
            error = "line " + std::to_string(lineNumber) + ": " + why;
            return false;
        }
        parsed.push_back(std::move(entry));
    }
    // Reached only for an empty text: an index file that exists but holds nothing is an error,
    // while a missing one counts as empty.
    if (!header) {
        error = "line 1: not a URL cache index";
        return false;
    }
    entries = std::move(parsed);
    return true;
}

}  // namespace platform::inet
