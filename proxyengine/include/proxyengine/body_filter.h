// The standard body filter: one scan of the body's tags, then the page script prepended to
// HTML pages (with the sound element when the sound switch is on), and the Content-Length
// line corrected. The parts work on bytes; StandardFilterResponseBody binds them to a
// connection's hooks and page script.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "proxyengine/hooks.h"
#include "proxyengine/http_text.h"

namespace proxyengine {

// Inserted after the page's head tag when the sound switch is on.
inline constexpr std::string_view kSoundElement = "<BGSOUND ID='RQ_beep'>";

// The tag that begins with the "<" at `start`: the text through the next ">", lower-cased,
// goes to `tag`; returns the offset just after the ">", or 0 when there is none.
std::size_t ReadTag(std::string_view text, std::size_t start, std::string& tag);

// The tags of a body that tell whether a position lies inside a script: script, xmp, pre,
// code and textarea tags, each counting at the offset just after it (a closing script tag at
// the offset of its "<"). Everything between "<script" and the next "</script" is passed
// over. Only what the test needs is kept: the offsets at which its answer changes.
class TagScan {
  public:
    // Scans the lower-cased body (stopping at a NUL byte).
    void Scan(std::string_view lowered);
    // Whether `offset` lies inside a script: always in a script body (CONTENT_SCRIPT);
    // otherwise when more script tags than closing ones come at or before it, outside xmp,
    // pre, code and textarea.
    bool IsInsideScript(std::size_t offset, ContentClass contentClass) const;
    // The offsets at which the answer changes, from outside a script to inside and back.
    const std::vector<std::uint32_t>& changes() const { return changes_; }

  private:
    std::size_t FindScriptEnd(std::string_view text, std::size_t start);
    // Counts the tag `tag` ending (or, closing a script, starting) at `offset`.
    void Count(std::string_view tag, std::size_t offset);

    // Open xmp, pre, code, textarea and script tags at the end of the scan so far.
    int counters_[5] = {};
    std::vector<std::uint32_t> changes_;
};
// What decides whether a page gets the page script.
struct GuardOptions {
    bool disabled = false;
    // The popup-guard switch.
    bool enabled = false;
    // The sound switch.
    bool sound = false;
    bool controlDown = false;
    std::shared_ptr<const std::string> script;
};

enum class GuardResult { Injected, Left, NoScript };

// Prepends the page script to an HTML page (`lowered` is the body lower-cased) and, with the
// sound switch, inserts the sound element after its "<head>" or "<HEAD>". NoScript: the page
// would have got a script but there is none.
GuardResult InjectPopupGuard(std::string& body, std::string_view lowered,
                             ContentClass contentClass, const GuardOptions& options);

// A step between the tag scan and the injection (the anonymous surfer's referrer rename).
using AfterScan = std::function<void(const TagScan& tags, std::string& body)>;

// The filter on bytes: scan, `afterScan`, injection, Content-Length corrected. Without an
// `afterScan` nothing reads the tags, and the scan is left out.
GuardResult FilterBody(ResponseView& response, const GuardOptions& options,
                       const AfterScan& afterScan = {});

// The standard filter bound to FilterResponseBody: the options come from the exchange's
// settings, the hooks' switches and the engine's page script.
void StandardFilterResponseBody(ProxyExchange& exchange, ResponseView& response,
                                const AfterScan& afterScan = {});

}  // namespace proxyengine
