// The forms in which the wizard pages show a current value beside its explanation, and the
// recommendation texts. Language texts are only ever concatenated or searched, never used as
// format strings.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "linktuner/tuner_app.h"

namespace linktuner {

// explanation + " " + "was set to" + " " + value [+ " " + unit] + "." when present, else
// explanation + " " + "isn't set.". An empty unit leaves the unit out.
std::string NumberForm(const CTunerApp& app, std::string_view explanation, bool present,
                       std::int64_t value, std::string_view unit);
// explanation + " " + "is currently enabled." (non-zero) or "is currently disabled." (zero)
// when present, else explanation + " " + "isn't set.".
std::string OnOffForm(const CTunerApp& app, std::string_view explanation, bool present,
                      std::int64_t value);
// explanation + " " + "was set to option" + " " + value + "." when present, else
// explanation + " " + "isn't set.".
std::string OptionForm(const CTunerApp& app, std::string_view explanation, bool present,
                       std::int64_t value);
// The text with every "%d" replaced by the decimal number.
std::string ReplaceNumber(std::string_view text, std::int64_t number);

}  // namespace linktuner
