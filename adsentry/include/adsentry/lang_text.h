// A text of the popup blocker's language files: its key and the built-in English text used
// when the language file has none.
#pragma once

#include <string_view>

namespace adsentry {

struct LangText {
    std::string_view key;
    std::string_view text;
};

}  // namespace adsentry
