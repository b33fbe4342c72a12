// The body filter: tag scan, script test and page-script injection.
#include "proxyengine/body_filter.h"

#include <array>
#include <new>

#include "platform/text.h"
#include "proxyengine/engine.h"

namespace proxyengine {

namespace {

// Recorded tags; each is compared on its first four characters only.
constexpr std::array<std::string_view, 12> kTagTable = {"<scr",  "</scr",  "<xmp",  "</xmp",
                                                        "<met",  "</met",  "<pre",  "</pre",
                                                        "<code", "</code", "<text", "</text"};

bool startsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

bool inTagTable(std::string_view tag) {
    for (std::string_view entry : kTagTable) {
        if (tag.size() >= 4 && tag.substr(0, 4) == entry.substr(0, 4)) {
            return true;
        }
    }
    return false;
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

void TagScan::Scan(std::string_view lowered) {
    std::size_t position = 0;
    std::string tag;
    while (position < lowered.size() && lowered[position] != '\0') {
        if (lowered[position] != '<') {
            ++position;
            continue;
        }
        position = ReadTag(lowered, position, tag);
        if (position == 0) {
            break;
        }
        if (inTagTable(tag)) {
            tagTexts_.push_back(tag);
            tagOffsets_.push_back(position);
        }
        if (startsWith(tag, "<scr")) {
            position = FindScriptEnd(lowered, position);
        }
    }
}

std::size_t TagScan::FindScriptEnd(std::string_view text, std::size_t start) {
    std::size_t position = start;
    std::string tag;
    while (position + 1 < text.size()) {
        char c = text[position];
        if (c == '\0') {
            return position;
        }
        if (c != '<' || text[position + 1] != '/') {
            ++position;
            continue;
        }
        std::size_t next = ReadTag(text, position, tag);
        if (next == 0) {
            return position;
        }
        if (startsWith(tag, "</scr")) {
            tagTexts_.push_back(tag);
            tagOffsets_.push_back(position);
            return next;
        }
        position = next;
    }
    return std::min(position, text.size());
}

bool TagScan::IsInsideScript(std::size_t offset, ContentClass contentClass) const {
    if (contentClass & CONTENT_SCRIPT) {
        return true;
    }
    // xmp, pre, code, text, script
    static constexpr std::string_view kOpen[] = {"<xmp", "<pre", "<cod", "<tex", "<scr"};
    static constexpr std::string_view kClose[] = {"</xmp", "</pre", "</cod", "</tex", "</scr"};
    int counters[5] = {};
    for (std::size_t i = 0; i < tagTexts_.size() && i < tagOffsets_.size(); ++i) {
        if (tagOffsets_[i] > offset) {
            break;
        }
        const std::string& tag = tagTexts_[i];
        bool matched = false;
        for (int k = 0; k < 5 && !matched; ++k) {
            if (startsWith(tag, kOpen[k])) {
                ++counters[k];
                matched = true;
            }
        }
        for (int k = 0; k < 5 && !matched; ++k) {
            if (startsWith(tag, kClose[k])) {
                if (counters[k] > 0) {
                    --counters[k];
                }
                matched = true;
            }
        }
    }
    return counters[4] > 0 && counters[0] == 0 && counters[1] == 0 && counters[2] == 0 &&
           counters[3] == 0;
}

GuardResult InjectPopupGuard(std::string& body, std::string_view lowered,
                             ContentClass contentClass, const GuardOptions& options) {
    if (options.disabled || !options.enabled || !(contentClass & CONTENT_FILTERABLE) ||
        (contentClass & CONTENT_SCRIPT) || options.controlDown) {
        return GuardResult::Left;
    }
    if (lowered.find("<html>") == std::string_view::npos &&
        lowered.find("<body") == std::string_view::npos) {
        std::size_t script = lowered.find("<scr");
        if (script == std::string_view::npos || script == 0 || lowered[script - 1] == '\'' ||
            lowered[script - 1] == '"') {
            return GuardResult::Left;
        }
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

GuardResult FilterBody(ResponseView& response, const GuardOptions& options,
                       const AfterScan& afterScan) {
    std::string lowered;
    try {
        lowered = platform::text::toLower(response.body);
    } catch (const std::bad_alloc&) {
        return GuardResult::Left;
    }
    TagScan tags;
    tags.Scan(lowered);
    if (afterScan) {
        afterScan(tags, response.body);
    }
    GuardResult result = InjectPopupGuard(response.body, lowered, response.contentClass, options);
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
