// The one scan of a body's tags that tells whether a position lies inside a script.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "proxyengine/http_text.h"

namespace proxyengine {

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
    const std::vector<std::uint32_t>& Changes() const { return changes_; }

  private:
    std::size_t FindScriptEnd(std::string_view text, std::size_t start);
    // Counts the tag `tag` ending (or, closing a script, starting) at `offset`.
    void Count(std::string_view tag, std::size_t offset);

    // Open xmp, pre, code, textarea and script tags at the end of the scan so far.
    int counters_[5] = {};
    std::vector<std::uint32_t> changes_;
};

}  // namespace proxyengine
