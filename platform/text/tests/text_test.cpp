#include "platform/text.h"

#include <gtest/gtest.h>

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
