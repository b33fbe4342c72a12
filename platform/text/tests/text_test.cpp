#include "platform/text.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "platform/text_escape.h"

namespace text = platform::text;

TEST(Text, ComparesAsciiLettersWithoutCaseAndNothingElse) {
    EXPECT_TRUE(text::equalNoCase("Program Files", "PROGRAM files"));
    EXPECT_FALSE(text::equalNoCase("abc", "abcd"));
    EXPECT_FALSE(text::equalNoCase("\xE4", "\xC4"));  // only ASCII letters fold
    EXPECT_TRUE(
        text::equalNoCase(std::u16string_view(u"Job.JOB"), std::u16string_view(u"job.job")));
    EXPECT_TRUE(text::startsWithNoCase("Cookie: a", "COOKIE:"));
    EXPECT_FALSE(text::startsWithNoCase("Cook", "cookie"));
    EXPECT_TRUE(text::endsWithNoCase("LANG.INI", ".ini"));
}

TEST(Text, SortsByUpperCaseAsTheSystemDoes) {
    // '_' lies between the upper- and lower-case letters: folding to upper puts it after them.
    EXPECT_TRUE(text::lessNoCase("abc", "ab_"));
    EXPECT_TRUE(text::lessNoCase("ab", "AB0"));
    EXPECT_EQ(text::compareNoCase("KEY", "key"), 0);
    EXPECT_GT(text::compareNoCase("b", "A"), 0);
    // Folded to lower case, as the C library folds, '_' comes before the letters.
    EXPECT_GT(text::compareNoCase("abc", "ab_", text::CaseFold::Lower), 0);
    EXPECT_EQ(text::compareNoCase("KEY", "key", text::CaseFold::Lower), 0);
    EXPECT_LT(text::compareNoCase("ab", "AB0", text::CaseFold::Lower), 0);
}

TEST(Text, TrimsTheChosenCharacters) {
    EXPECT_EQ(text::trim(" \t a b \t "), "a b");
    EXPECT_EQ(text::trim("\r\n a \n"), "\r\n a \n");
    EXPECT_EQ(text::trim("\r\n a \n", text::kWhitespace), "a");
    EXPECT_EQ(text::trim("   "), "");
    EXPECT_EQ(text::trim("\tx ", " "), "\tx");
}

TEST(Text, WritesTheShortDateAndTime) {
    EXPECT_EQ(text::shortDate(2024, 3, 7), "3/7/2024");
    EXPECT_EQ(text::timeOfDay(0, 5, 9), "12:05:09 AM");
    EXPECT_EQ(text::timeOfDay(12, 0, 0), "12:00:00 PM");
    EXPECT_EQ(text::timeOfDay(23, 59, 59), "11:59:59 PM");
}

TEST(TextEscape, KeepsATextOnOneLineAndReadsItBack) {
    using text::Escapes;
    struct Case {
        std::string_view text;
        Escapes which;
        std::string_view written;
    };
    const std::string_view binary("a\0\"\x7f\xe4", 5);
    for (const Case& c : {
             Case{"C:\\tab\there\r\n", Escapes::LineBreaks, "C:\\\\tab\\there\\r\\n"},
             // Quotes, zero bytes and bytes outside printable ASCII stay as they are on a line.
             Case{binary, Escapes::LineBreaks, binary},
             Case{binary, Escapes::Quoted, "a\\0\\\"\\x7f\\xe4"},
             Case{"\\x41 is not A", Escapes::Quoted, "\\\\x41 is not A"},
         }) {
        const std::string written = text::escaped(c.text, c.which);
        EXPECT_EQ(written, c.written);
        EXPECT_EQ(written.find_first_of("\r\n"), std::string::npos);
        EXPECT_EQ(text::unescaped(written), c.text) << c.written;
    }
}

TEST(TextEscape, ReadsOnlyTheSequencesItWrites) {
    struct Case {
        std::string_view rest;  // after the backslash
        char character;
        std::size_t length;
    };
    for (const Case& c : {Case{"n", '\n', 1}, Case{"xAbc", '\xab', 3}, Case{"x4", 0, 0},
                          Case{"x4g", 0, 0}, Case{"x-1", 0, 0}, Case{"q", 0, 0},
                          Case{"", 0, 0}}) {
        const text::Unescaped one = text::unescapeOne(c.rest);
        EXPECT_EQ(one.length, c.length) << c.rest;
        EXPECT_EQ(one.character, c.character) << c.rest;
    }
    // A backslash that starts no sequence, also at the end, stays.
    EXPECT_EQ(text::unescaped("a\\qb\\"), "a\\qb\\");
}
