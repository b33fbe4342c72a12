// The ProxyEnable text of Browser.ini read into the bytes of the registry value.
#include <gtest/gtest.h>

#include "adsentrybho/adsentrybho.h"

namespace {

using namespace std::string_literals;

TEST(ProxyEnableText, HexadecimalNumbersWithOneSeparatorEach) {
    struct Case {
        const char* text;
        std::string bytes;
    };
    const Case cases[] = {
        {"01,00,00,00", "\x01\0\0\0"s},
        {"ff;7f 80", "\xff\x7f\x80"s},
        {"1", "\x01"s},
        {"", ""},
        {"0x1A,0X2b", "\x1a\x2b"s},
        {"123,", "\x23"s},             // the low byte; the separator ends the text
        {"1,,2", "\x01"s},             // an empty field stops the reading
        {"01,zz,02", "\x01"s},         // so does a field without a number
        {" 5, -1", "\x05\xff"s},       // blanks and a sign as the scanner reads them
        {"fffffffff,10", "\xff\x10"s},  // a number longer than 32 bits keeps its low byte
    };
    for (const Case& c : cases) {
        EXPECT_EQ(adsentrybho::ParseProxyEnableText(c.text), c.bytes) << c.text;
    }
}

}  // namespace
