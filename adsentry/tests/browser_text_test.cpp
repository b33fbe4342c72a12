// The browsers' settings as text: Mozilla preferences, Opera's opera6.ini, Internet Explorer's
// connection values, Mozilla's registry of profiles, and message texts.
#include <gtest/gtest.h>

#include "adsentry/browser_config_app.h"
#include "adsentry/browser_ie.h"
#include "adsentry/browser_opera_ini.h"
#include "adsentry/browser_prefs.h"
#include "platform/testing/browser_fixtures.h"

namespace adsentry {
namespace {

const std::string kHttp = "user_pref(\"network.proxy.http\", \"QuorvaneRevarIzivar\");";
const std::string kPort = "user_pref(\"network.proxy.http_port\", 8100);";
const std::string kType = "user_pref(\"network.proxy.type\", 1);";

TEST(MozillaPrefs, TheBrowserUsesTheLastLineOfEachPreference) {
    struct Case {
        const char* name;
        std::string prefs;
        std::string user;
        bool set;
    };
    const Case cases[] = {
        {"three lines in any order", kType + "\n" + kHttp + "\r\n" + kPort + "\n", "", true},
        {"another port", kHttp + "\n" + "user_pref(\"network.proxy.http_port\", 8101);\n" + kType,
         "", false},
        {"the alias in other capitals",
         "user_pref(\"network.proxy.http\", \"quorvanerevarizivar\");\n" + kPort + "\n" + kType, "",
         false},
        {"set in user.js, another proxy in prefs.js",
         "user_pref(\"network.proxy.http\", \"other\");\nuser_pref(\"network.proxy.type\", 0);\n",
         kHttp + "\r\n" + kPort + "\r\n" + kType, true},
        {"set in prefs.js, reset by user.js", kHttp + "\n" + kPort + "\n" + kType + "\n",
         "user_pref(\"network.proxy.type\", 0);", false},
        {"a later line of prefs.js wins", kHttp + "\n" + kPort + "\n" + kType + "\n" +
                                              "user_pref(\"network.proxy.type\", 2);\n",
         "", false},
        {"commented lines set nothing", "// " + kHttp + "\n" + kPort + "\n" + kType, "", false},
        {"all three on one line", kHttp + " " + kPort + kType + "\n", "", true},
        {"a later preference on the same line wins",
         kHttp + kPort + kType + " user_pref(\"network.proxy.type\", 0);\n", "", false},
        {"a comment ends the line", kHttp + kPort + " // " + kType + "\n", "", false},
        {"a semicolon inside a text",
         "user_pref(\"a\", \"x;user_pref(\\\"network.proxy.type\\\", 0);\");" + kHttp + kPort +
             kType,
         "", true},
        {"empty", "", "", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ProfilePointsAtBlocker(c.prefs, c.user), c.set) << c.name;
    }
}

TEST(MozillaPrefs, OneProxyLineLeavesPrefsJs) {
    const std::string prefs = "# Mozilla User Preferences\r\n\r\n"
                              "user_pref(\"browser.startup.page\", 1);\r\n"
                              "user_pref(\"network.proxy.http_port\", 3128);\r\n"
                              "user_pref(\"network.proxy.http\", \"cache.isp\");\r\n";
    const auto once = WithoutFirstProxyLine(prefs);
    ASSERT_TRUE(once);
    EXPECT_EQ(*once, "# Mozilla User Preferences\r\n\r\n"
                     "user_pref(\"browser.startup.page\", 1);\r\n"
                     "user_pref(\"network.proxy.http\", \"cache.isp\");\r\n");
    EXPECT_EQ(*WithoutFirstProxyLine(*once),
              "# Mozilla User Preferences\r\n\r\nuser_pref(\"browser.startup.page\", 1);\r\n");
    EXPECT_FALSE(WithoutFirstProxyLine("user_pref(\"network.proxy.type\", 1);\n"));
}

TEST(MozillaPrefs, UserJsKeepsTheOtherPreferences) {
    const PrefLines set = NetscapeSetLines("QuorvaneRevarIzivar", "8100");
    EXPECT_EQ(WithProxyLines("", set), kHttp + "\r\n" + kPort + "\r\n" + kType);
    // A file of its own, with LF line ends and a last line without one.
    EXPECT_EQ(WithProxyLines("user_pref(\"network.proxy.type\", 4);\n"
                             "user_pref(\"browser.cache.disk.capacity\", 1000);\n"
                             "  user_pref( \"network.proxy.http\" , \"x\");\n"
                             "// user_pref(\"network.proxy.http_port\", 1);",
                             set),
              "user_pref(\"browser.cache.disk.capacity\", 1000);\n"
              "// user_pref(\"network.proxy.http_port\", 1);\n" +
                  kHttp + "\n" + kPort + "\n" + kType);
    // Set, then reset: the proxy lines are replaced, not added to.
    EXPECT_EQ(WithProxyLines(WithProxyLines("user_pref(\"a\", 1);\r\n", set), NetscapeResetLines()),
              "user_pref(\"a\", 1);\r\n"
              "user_pref(\"network.proxy.http\", \"\");\r\n"
              "user_pref(\"network.proxy.http_port\", 0);\r\n"
              "user_pref(\"network.proxy.type\", 0);");
}

TEST(MozillaRegistry, DirectoryEntriesAreReadWithinTheFile) {
    using namespace std::string_literals;
    EXPECT_EQ(RegistryDatDirectories("x\0directory\0D:\\a\\b.slt\0y\0directory\0E:\\c\0"s),
              (std::vector<std::string>{"D:\\a\\b.slt", "E:\\c"}));
    // A path longer than 259 characters, a text running to the end of the file, and a tag
    // cut short are no entries.
    EXPECT_TRUE(RegistryDatDirectories("directory\0"s + std::string(260, 'p') + "\0"s).empty());
    EXPECT_TRUE(RegistryDatDirectories("directory\0D:\\open"s).empty());
    EXPECT_TRUE(RegistryDatDirectories("director"s).empty());
}

TEST(OperaIni, SetKeepsOneProxySection) {
    struct Case {
        const char* name;
        std::string before;
        std::string after;
    };
    const Case cases[] = {
        {"another proxy, CR LF",
         "[User Prefs]\r\nLanguage=en\r\n[Proxy]\r\nUse HTTP=1\r\nHTTP Server=cache:3128\r\n",
         "[User Prefs]\r\nLanguage=en\r\n[Proxy]\r\nUse HTTP=1\r\n"
         "HTTP Server=QuorvaneRevarIzivar:8100\r\n"},
        {"switched off, LF", "[Proxy]\nUse HTTP=0\nHTTP Server\n",
         "[Proxy]\nUse HTTP=1\nHTTP Server=QuorvaneRevarIzivar:8100\n"},
        {"no section", "[User Prefs]\r\nLanguage=en\r\n",
         "[User Prefs]\r\nLanguage=en\r\n\r\n[Proxy]\r\nUse HTTP=1\r\n"
         "HTTP Server=QuorvaneRevarIzivar:8100\r\n"},
        {"no section, last line open", "[User Prefs]\nLanguage=en",
         "[User Prefs]\nLanguage=en\n[Proxy]\nUse HTTP=1\nHTTP Server=QuorvaneRevarIzivar:8100\n"},
        {"empty file", "",
         "\r\n[Proxy]\r\nUse HTTP=1\r\nHTTP Server=QuorvaneRevarIzivar:8100\r\n"},
        {"section without a server line", "[Proxy]\r\nUse HTTP=0\r\n",
         "[Proxy]\r\nUse HTTP=1\r\n"},
        {"last line replaced gets a line end", "[Proxy]\r\nUse HTTP=1\r\nHTTP Server=a:1",
         "[Proxy]\r\nUse HTTP=1\r\nHTTP Server=QuorvaneRevarIzivar:8100\r\n"},
        {"the section below the lines it takes", "Use HTTP=0\nHTTP Server=a:1\n[Proxy]\n",
         "Use HTTP=1\nHTTP Server=QuorvaneRevarIzivar:8100\n[Proxy]\n"},
    };
    for (const Case& c : cases) {
        const std::string once = OperaIniWithProxy(c.before, "QuorvaneRevarIzivar", "8100");
        EXPECT_EQ(once, c.after) << c.name;
        EXPECT_EQ(OperaIniWithProxy(once, "QuorvaneRevarIzivar", "8100"), once) << c.name;
    }
    EXPECT_TRUE(OperaIniPointsAtBlocker(cases[0].after));
    EXPECT_FALSE(OperaIniPointsAtBlocker(cases[5].after));
}

TEST(OperaIni, ResetSwitchesTheProxyOff) {
    const std::string set =
        "[Proxy]\r\nHTTPS Server=secure:443\r\nUse HTTPS=1\r\nUse HTTP=1\r\n"
        "HTTP Server=QuorvaneRevarIzivar:8100\r\n";
    const std::string reset = OperaIniWithoutProxy(set);
    EXPECT_EQ(reset,
              "[Proxy]\r\nHTTPS Server=secure:443\r\nUse HTTPS=1\r\nUse HTTP=0\r\nHTTP Server\r\n");
    EXPECT_FALSE(OperaIniPointsAtBlocker(reset));
    EXPECT_EQ(OperaIniWithoutProxy("[Proxy]\nLanguage=en"), "[Proxy]\nLanguage=en");
}

TEST(ConnectionValues, OnlyTheBlockersExactTextWithDirectAndProxyCounts) {
    namespace fx = platform::testing;
    auto text = [](const std::vector<std::uint8_t>& v) { return std::string(v.begin(), v.end()); };
    EXPECT_TRUE(ConnectionValuePointsAtBlocker(text(fx::connectionRecord(3, kIEProxyServer))));
    EXPECT_FALSE(ConnectionValuePointsAtBlocker(
        text(fx::connectionRecord(3, "http=quorvanerevarizivar:8100"))));
    EXPECT_FALSE(ConnectionValuePointsAtBlocker(text(fx::connectionRecord(11, kIEProxyServer))));
    EXPECT_FALSE(ConnectionValuePointsAtBlocker(text(fx::connectionRecord(1, kIEProxyServer))));
    // A length byte that points past the value, and a value cut short.
    std::string overlong = text(fx::connectionRecord(3, kIEProxyServer));
    overlong[12] = static_cast<char>(250);
    EXPECT_FALSE(ConnectionValuePointsAtBlocker(overlong));
    EXPECT_FALSE(ConnectionValuePointsAtBlocker(text(fx::connectionRecord(3, kIEProxyServer))
                                                    .substr(0, 20)));
}

TEST(Messages, PlaceholdersAreFilledOnceAndNotSearchedAgain) {
    EXPECT_EQ(FillMessage("profile %s1 because %s2 doesn't exist.",
                          {{"%s1", "a %s2 b"}, {"%s2", "C:\\x\\prefs.js"}}),
              "profile a %s2 b because C:\\x\\prefs.js doesn't exist.");
    EXPECT_EQ(FillMessage("%s2 and %s1", {{"%s1", "one"}, {"%s2", "two"}}), "two and one");
    EXPECT_EQ(FillMessage("because %s doesn't exist, 100%", {{"%s1", "x"}, {"%s", "C:\\o.ini"}}),
              "because C:\\o.ini doesn't exist, 100%");
}

}  // namespace
}  // namespace adsentry
