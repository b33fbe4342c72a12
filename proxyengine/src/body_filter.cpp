// The body filter: tag scan, script test and page-script injection.
#include "proxyengine/body_filter.h"

#include <array>
#include <new>

#include "platform/text.h"
#include "proxyengine/connection.h"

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

void ProxyConnection::ScanTags(std::string_view lowered) {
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
            tagTexts.push_back(tag);
            tagOffsets.push_back(position);
        }
        if (startsWith(tag, "<scr")) {
            position = FindScriptEnd(lowered, position);
        }
    }
}

std::size_t ProxyConnection::FindScriptEnd(std::string_view text, std::size_t start) {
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
            tagTexts.push_back(tag);
            tagOffsets.push_back(position);
            return next;
        }
        position = next;
    }
    return std::min(position, text.size());
}

bool ProxyConnection::IsInsideScript(std::size_t offset) const {
    if (contentClass & CONTENT_SCRIPT) {
        return true;
    }
    // xmp, pre, code, text, script
    static constexpr std::string_view kOpen[] = {"<xmp", "<pre", "<cod", "<tex", "<scr"};
    static constexpr std::string_view kClose[] = {"</xmp", "</pre", "</cod", "</tex", "</scr"};
    int counters[5] = {};
    for (std::size_t i = 0; i < tagTexts.size() && i < tagOffsets.size(); ++i) {
        if (tagOffsets[i] > offset) {
            break;
        }
        const std::string& tag = tagTexts[i];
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

bool ProxyConnection::InjectPopupGuard(std::string& body, std::string_view lowered) {
    auto& hooks = engine_->hooks();
    if (settings_.Disabled == 1 || !hooks.PopupGuardEnabled(*this) ||
        !(contentClass & CONTENT_FILTERABLE) || (contentClass & CONTENT_SCRIPT) ||
        hooks.IsControlKeyDown()) {
        return false;
    }
    if (lowered.find("<html>") == std::string_view::npos &&
        lowered.find("<body") == std::string_view::npos) {
        std::size_t script = lowered.find("<scr");
        if (script == std::string_view::npos || script == 0 || lowered[script - 1] == '\'' ||
            lowered[script - 1] == '"') {
            return false;
        }
    }
    auto guard = engine_->popupGuardScript();
    if (!guard || guard->empty()) {
        if (engine_->variant() == ProxyVariant::VeilProxy) {
            Trace(TRACE_CONNECTION, "Pop-up javascript file not found.");
        }
        return false;
    }
    body.insert(0, *guard);
    if (hooks.SoundEnabled(*this)) {
        std::size_t head = body.find("<head>");
        if (head == std::string::npos) {
            head = body.find("<HEAD>");
        }
        if (head != std::string::npos && head + 6 <= body.size()) {
            body.insert(head + 6, kSoundElement);
        }
    }
    return true;
}

void StandardFilterResponseBody(ProxyConnection& connection,
                                const std::function<void(ProxyConnection&)>& afterScan) {
    std::string lowered;
    try {
        lowered = platform::text::toLower(connection.responseBuffer);
    } catch (const std::bad_alloc&) {
        return;
    }
    connection.ScanTags(lowered);
    if (afterScan) {
        afterScan(connection);
    }
    if (connection.InjectPopupGuard(connection.responseBuffer, lowered)) {
        FixContentLength(connection.responseHeaderLines, connection.responseBuffer.size());
    }
}

}  // namespace proxyengine
