// The body filter: tag scan, script test and page-script injection.
#include "proxyengine/body_filter.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <new>

#include "platform/text.h"
#include "proxyengine/engine.h"

namespace proxyengine {

namespace {

// The tags that count, opening and closing: xmp, pre, code, textarea, script.
constexpr std::string_view kOpen[] = {"<xmp", "<pre", "<cod", "<tex", "<scr"};
constexpr std::string_view kClose[] = {"</xmp", "</pre", "</cod", "</tex", "</scr"};
constexpr int kScript = 4;

bool startsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

// The tag from the "<" at `start` through the next ">" of the (lower-cased) text, empty when
// there is no ">".
std::string_view tagAt(std::string_view text, std::size_t start) {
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
        if (startsWith(tag, kOpen[k])) {
            ++counters_[k];
            matched = true;
        }
    }
    for (int k = 0; k < 5 && !matched; ++k) {
        if (startsWith(tag, kClose[k])) {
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
        const std::string_view tag = tagAt(lowered, position);
        if (tag.empty()) {
            break;
        }
        position += tag.size();
        Count(tag, position);
        if (startsWith(tag, "<scr")) {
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
        const std::string_view tag = tagAt(text, position);
        if (tag.empty()) {
            return position;
        }
        if (startsWith(tag, "</scr")) {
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
    auto after = std::upper_bound(changes_.begin(), changes_.end(),
                                  static_cast<std::uint32_t>(offset));
    return (after - changes_.begin()) % 2 == 1;
}

namespace {

// Where the lower-case `needle`, which begins with a character other than a letter, first
// occurs in `text` ignoring case; npos when nowhere.
std::size_t findNoCase(std::string_view text, std::string_view needle) {
    for (std::size_t at = text.find(needle.front()); at != std::string_view::npos;
         at = text.find(needle.front(), at + 1)) {
        if (at + needle.size() > text.size()) {
            break;
        }
        if (platform::text::equalNoCase(text.substr(at, needle.size()), needle)) {
            return at;
        }
    }
    return std::string_view::npos;
}

// Whether a page gets the page script: it holds "<html>" or "<body", or else "<scr" past its
// first byte and not right after a quote. `find` looks for a lower-case text in the page.
template <typename Find>
bool takesScript(std::string_view page, const Find& find) {
    if (find("<html>") != std::string_view::npos || find("<body") != std::string_view::npos) {
        return true;
    }
    std::size_t script = find("<scr");
    return script != std::string_view::npos && script != 0 && page[script - 1] != '\'' &&
           page[script - 1] != '"';
}

template <typename Find>
GuardResult injectInto(std::string& body, ContentClass contentClass, const GuardOptions& options,
                       const Find& find) {
    if (options.disabled || !options.enabled || !(contentClass & CONTENT_FILTERABLE) ||
        (contentClass & CONTENT_SCRIPT) || options.controlDown) {
        return GuardResult::Left;
    }
    if (!takesScript(body, find)) {
        return GuardResult::Left;
    }
    if (!options.script || options.script->empty()) {
        return GuardResult::NoScript;
    }
    body.insert(0, *options.script);
    if (options.sound) {
        std::size_t head = body.find("<head>");
        if (head == std::string::npos) {
            head = body.find("<HEAD>");
        }
        // The place after the tag must lie inside the body: a head tag that ends the data
        // gets no sound element.
        if (head != std::string::npos && head + 6 < body.size()) {
            body.insert(head + 6, kSoundElement);
        }
    }
    return GuardResult::Injected;
}

}  // namespace

GuardResult InjectPopupGuard(std::string& body, std::string_view lowered,
                             ContentClass contentClass, const GuardOptions& options) {
    return injectInto(body, contentClass, options,
                      [lowered](std::string_view text) { return lowered.find(text); });
}

GuardResult FilterBody(ResponseView& response, const GuardOptions& options,
                       const AfterScan& afterScan) {
    GuardResult result = GuardResult::Left;
    if (afterScan) {
        // The scan and the step after it read a lower-cased copy.
        std::string lowered;
        try {
            lowered = platform::text::toLower(response.body);
        } catch (const std::bad_alloc&) {
            return GuardResult::Left;
        }
        TagScan tags;
        tags.Scan(lowered);
        afterScan(tags, response.body);
        result = InjectPopupGuard(response.body, lowered, response.contentClass, options);
    } else {
        // Nothing else reads a lower-cased copy: the page is searched ignoring case instead.
        const std::string& body = response.body;
        result = injectInto(response.body, response.contentClass, options,
                            [&body](std::string_view text) { return findNoCase(body, text); });
    }
    if (result == GuardResult::Injected) {
        FixContentLength(response.headerLines, response.body.size());
    }
    return result;
}

void StandardFilterResponseBody(ProxyExchange& exchange, ResponseView& response,
                                const AfterScan& afterScan) {
    ProxyEngine& engine = exchange.engine();
    ProxyHooks& hooks = engine.hooks();
    GuardOptions options;
    options.disabled = exchange.settings().Disabled == 1;
    options.enabled = !options.disabled && hooks.PopupGuardEnabled(exchange);
    options.sound = options.enabled && hooks.SoundEnabled(exchange);
    options.controlDown = options.enabled && hooks.IsControlKeyDown();
    options.script = engine.popupGuardScript();
    if (FilterBody(response, options, afterScan) == GuardResult::NoScript &&
        engine.behaviour().traceMissingScript) {
        exchange.Trace(TRACE_CONNECTION, "Pop-up javascript file not found.");
    }
}

}  // namespace proxyengine
