// The tag scan and the script test.
#include "proxyengine/tag_scan.h"

#include <algorithm>
#include <climits>
#include <cstdint>

#include "platform/text.h"

namespace proxyengine {

namespace {

// The tags that count, opening and closing: xmp, pre, code, textarea, script.
constexpr std::string_view kOpen[] = {"<xmp", "<pre", "<cod", "<tex", "<scr"};
constexpr std::string_view kClose[] = {"</xmp", "</pre", "</cod", "</tex", "</scr"};
constexpr int kScript = 4;

bool StartsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

// The tag from the "<" at `start` through the next ">" of the (lower-cased) text, empty when
// there is no ">".
std::string_view TagAt(std::string_view text, std::size_t start) {
    const std::size_t close = text.find('>', start);
    return close == std::string_view::npos ? std::string_view()
                                           : text.substr(start, close + 1 - start);
}

}  // namespace

std::size_t ReadTag(std::string_view text, std::size_t start, std::string& tag) {
    std::size_t close = text.find('>', start);
    if (close == std::string_view::npos) {
        return 0;
    }
    tag = platform::text::toLower(text.substr(start, close + 1 - start));
    return close + 1;
}

void TagScan::Count(std::string_view tag, std::size_t offset) {
    bool matched = false;
    for (int k = 0; k < 5 && !matched; ++k) {
        if (StartsWith(tag, kOpen[k])) {
            ++counters_[k];
            matched = true;
        }
    }
    for (int k = 0; k < 5 && !matched; ++k) {
        if (StartsWith(tag, kClose[k])) {
            if (counters_[k] > 0) {
                --counters_[k];
            }
            matched = true;
        }
    }
    if (!matched) {
        return;
    }
    const bool inside = counters_[kScript] > 0 && counters_[0] == 0 && counters_[1] == 0 &&
                        counters_[2] == 0 && counters_[3] == 0;
    const bool before = changes_.size() % 2 == 1;
    if (inside == before) {
        return;
    }
    // Tags at one offset count together: a change back at the offset of the last change
    // undoes it.
    if (!changes_.empty() && changes_.back() == static_cast<std::uint32_t>(offset)) {
        changes_.pop_back();
    } else {
        changes_.push_back(static_cast<std::uint32_t>(offset));
    }
}

void TagScan::Scan(std::string_view lowered) {
    // Offsets are kept in 32 bits; a held body is far smaller.
    lowered = lowered.substr(0, std::min<std::size_t>(lowered.size(), UINT32_MAX));
    std::size_t position = 0;
    while (position < lowered.size() && lowered[position] != '\0') {
        if (lowered[position] != '<') {
            ++position;
            continue;
        }
        const std::string_view tag = TagAt(lowered, position);
        if (tag.empty()) {
            break;
        }
        position += tag.size();
        Count(tag, position);
        if (StartsWith(tag, "<scr")) {
            position = FindScriptEnd(lowered, position);
        }
    }
}

std::size_t TagScan::FindScriptEnd(std::string_view text, std::size_t start) {
    std::size_t position = start;
    while (position + 1 < text.size()) {
        char c = text[position];
        if (c == '\0') {
            return position;
        }
        if (c != '<' || text[position + 1] != '/') {
            ++position;
            continue;
        }
        const std::string_view tag = TagAt(text, position);
        if (tag.empty()) {
            return position;
        }
        if (StartsWith(tag, "</scr")) {
            Count(tag, position);
            return position + tag.size();
        }
        position += tag.size();
    }
    return std::min(position, text.size());
}

bool TagScan::IsInsideScript(std::size_t offset, ContentClass contentClass) const {
    if (contentClass & CONTENT_SCRIPT) {
        return true;
    }
    if (offset > UINT32_MAX) {
        offset = UINT32_MAX;
    }
    // The answer changes at each recorded offset, starting outside a script.
    auto after =
        std::upper_bound(changes_.begin(), changes_.end(), static_cast<std::uint32_t>(offset));
    return (after - changes_.begin()) % 2 == 1;
}

}  // namespace proxyengine
