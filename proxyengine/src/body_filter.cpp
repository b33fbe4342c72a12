// The body filter: page-script injection and the filter bound to a connection.
#include "proxyengine/body_filter.h"

#include <new>

#include "platform/text.h"

namespace proxyengine {

namespace {

// Where the lower-case `needle`, which begins with a character other than a letter, first
// occurs in `text` ignoring case; npos when nowhere.
std::size_t FindNoCase(std::string_view text, std::string_view needle) {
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
bool TakesScript(std::string_view page, const Find& find) {
    if (find("<html>") != std::string_view::npos || find("<body") != std::string_view::npos) {
        return true;
    }
    std::size_t script = find("<scr");
    return script != std::string_view::npos && script != 0 && page[script - 1] != '\'' &&
           page[script - 1] != '"';
}

template <typename Find>
GuardResult InjectInto(std::string& body, ContentClass contentClass, const GuardOptions& options,
                       const Find& find) {
    if (options.disabled || !options.enabled || !(contentClass & CONTENT_FILTERABLE) ||
        (contentClass & CONTENT_SCRIPT) || options.controlDown) {
        return GuardResult::Left;
    }
    if (!TakesScript(body, find)) {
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
    return InjectInto(body, contentClass, options,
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
        result = InjectInto(response.body, response.contentClass, options,
                            [&body](std::string_view text) { return FindNoCase(body, text); });
    }
    if (result == GuardResult::Injected) {
        FixContentLength(response.headerLines, response.body.size());
    }
    return result;
}

BodyFilter::BodyFilter(bool traceMissingScript)
    : traceMissingScript_(traceMissingScript),
      options_(std::make_shared<const BodyFilterOptions>()),
      script_(std::make_shared<const std::string>()) {}

void BodyFilter::SetOptions(BodyFilterOptions options) {
    auto replacement = std::make_shared<const BodyFilterOptions>(std::move(options));
    std::lock_guard lock(mutex_);
    options_ = std::move(replacement);
}

void BodyFilter::SetPopupGuardScript(std::string script) {
    auto replacement = std::make_shared<const std::string>(std::move(script));
    std::lock_guard lock(mutex_);
    script_ = std::move(replacement);
}

void BodyFilter::FilterResponseBody(ProxyExchange& exchange, ResponseView& response,
                                    const PageFilter& page) const {
    GuardOptions guard;
    std::shared_ptr<const BodyFilterOptions> options;
    {
        std::lock_guard lock(mutex_);
        options = options_;
        guard.script = script_;
    }
    guard.disabled = exchange.Settings().Disabled == 1;
    guard.enabled = !guard.disabled && page.popupGuard.value_or(options->popupGuard);
    guard.sound = guard.enabled && options->sound;
    guard.controlDown = guard.enabled && options->isControlKeyDown && options->isControlKeyDown();
    if (FilterBody(response, guard, page.afterScan) == GuardResult::NoScript &&
        traceMissingScript_) {
        exchange.Trace(TraceLevel::TRACE_CONNECTION, "Pop-up javascript file not found.");
    }
}

}  // namespace proxyengine
