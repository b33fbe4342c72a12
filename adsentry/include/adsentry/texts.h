// Built-in English texts of the popup blocker, by language key. The shipped English language
// file carries the same texts ("#" for a line break).
#pragma once

#include <string_view>

#include "adsentry/product.h"

namespace adsentry {

// 6001: a required registry value is missing.
inline constexpr std::string_view kTextSettingsMissing =
    "Sorry, but some files have been corrupted, you have to re-install the program";
// 99990: message-box and main window title.
inline constexpr std::string_view kTextProductTitle = "Quorvane Popup Killer";

struct BuiltInText {
    std::string_view key;
    std::string_view text;
};

// Every built-in text with its key.
inline constexpr BuiltInText kBuiltInTexts[] = {
    {"6001", kTextSettingsMissing},
    {"9999", kInstanceNameDefault},
    {"99990", kTextProductTitle},
};

}  // namespace adsentry
