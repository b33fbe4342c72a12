// The standard body filter: one scan of the body's tags, then the page script prepended to
// HTML pages (with the sound element when the sound switch is on), and the Content-Length
// line corrected.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace proxyengine {

class ProxyConnection;

// Inserted after the page's head tag when the sound switch is on.
inline constexpr std::string_view kSoundElement = "<BGSOUND ID='RQ_beep'>";

// The filter both programs bind to FilterResponseBody. `afterScan` runs between the tag scan
// and the injection (the anonymous surfer's referrer rename).
void StandardFilterResponseBody(ProxyConnection& connection,
                                const std::function<void(ProxyConnection&)>& afterScan = {});

// The tag that begins with the "<" at `start`: the text through the next ">", lower-cased,
// goes to `tag`; returns the offset just after the ">", or 0 when there is none.
std::size_t ReadTag(std::string_view text, std::size_t start, std::string& tag);

}  // namespace proxyengine
