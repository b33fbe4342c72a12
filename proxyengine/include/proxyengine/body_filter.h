// The standard body filter: one scan of the body's tags, then the page script prepended to
// HTML pages (with the sound element when the sound switch is on), and the Content-Length
// line corrected. The parts on bytes take their switches as GuardOptions; BodyFilter holds the
// switches a program keeps in its settings and the page script, replaced as a whole whenever
// the program's settings change, and filters a connection's response with them.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "proxyengine/exchange.h"
#include "proxyengine/response_view.h"
#include "proxyengine/tag_scan.h"

namespace proxyengine {

// Inserted after the page's head tag when the sound switch is on.
inline constexpr std::string_view kSoundElement = "<BGSOUND ID='RQ_beep'>";

// What decides whether one page gets the page script.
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

// The switches of the standard filter that a program keeps in its settings.
struct BodyFilterOptions {
    // The popup-guard switch: pages get the page script.
    bool popupGuard = false;
    // The sound switch: the sound element goes in with the page script.
    bool sound = false;
    // Whether the user holds down Ctrl at this moment (no page script for the page that
    // completes then); asked for each page that would get the script. None: never.
    std::function<bool()> isControlKeyDown;
};

// What one response adds to the options, for a program that decides per request.
struct PageFilter {
    // This page's popup-guard switch in place of the options' one (the anonymous surfer's
    // per-site choice).
    std::optional<bool> popupGuard;
    AfterScan afterScan;
};

class BodyFilter {
  public:
    // `traceMissingScript`: a page that would get the page script while there is none is
    // traced "Pop-up javascript file not found.".
    explicit BodyFilter(bool traceMissingScript = false);

    // Replaces the options as a whole: each response is filtered with either the old or the
    // new ones. Until the first call the popup guard is off.
    void SetOptions(BodyFilterOptions options);
    // The page script prepended to HTML pages; replaced as a whole, so a reader sees either
    // the old or the new script. Empty: no script.
    void SetPopupGuardScript(std::string script);

    // The standard form of FilterResponseBody: the exchange's settings, the options (with
    // `page`'s part), the page script.
    void FilterResponseBody(ProxyExchange& exchange, ResponseView& response,
                            const PageFilter& page = {}) const;

  private:
    const bool traceMissingScript_;
    mutable std::mutex mutex_;
    std::shared_ptr<const BodyFilterOptions> options_;
    std::shared_ptr<const std::string> script_;
};

}  // namespace proxyengine
