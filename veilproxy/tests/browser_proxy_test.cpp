// Setting and resetting the browsers' proxy on the machine's Internet Settings, a Mozilla
// profile's prefs.js and Opera's opera6.ini.
#include "veilproxy/browser_proxy.h"

#include <gtest/gtest.h>

#include "platform/inet.h"

#include "platform/registry.h"
#include "platform/testing/browser_fixtures.h"
#include "platform/testing/immutable_file.h"
#include "platform/testing/temp_machine.h"

using namespace veilproxy;
namespace fx = platform::testing;
namespace reg = platform::registry;

TEST(BrowserProxy, InternetExplorerRecordsAreRewrittenInPlace) {
    fx::TempMachine machine;
    fx::writeInternetSettings(false, "old.example:3128");
    const auto lan = fx::connectionRecord(3, "lan.example:1");
    fx::writeConnectionRecord("DefaultConnectionSettings", lan);
    fx::writeConnectionRecord("SavedLegacySettings", lan);
    const auto dialUp = fx::connectionRecord(1, "proxy.isp:80");  // 12 characters
    fx::writeConnectionRecord("My ISP", dialUp);
    fx::writeConnectionRecord("Broken", {1, 2, 3});

    SetIEProxy("127.0.0.1", 8100);
    SetIEProxy("127.0.0.1", 8100);
    // Running browsers are told each time.
    EXPECT_EQ(platform::inet::recordedNotices().size(), 2u);
    reg::Key settings = reg::root(reg::Root::CurrentUser).open(fx::kInternetSettingsKey);
    EXPECT_EQ(settings.getDword("ProxyEnable"), 1u);
    EXPECT_EQ(settings.getString("ProxyServer"), "127.0.0.1:8100");
    reg::Key http = reg::root(reg::Root::LocalMachine)
                        .open("SOFTWARE\\Microsoft\\Internet Explorer\\AdvancedOptions\\HTTP\\PROXY");
    EXPECT_EQ(http.getDword("CheckedValue"), 1u);
    auto set = fx::readConnectionRecord("My ISP");
    ASSERT_EQ(set.size(), dialUp.size() + 2);
    EXPECT_EQ(set[8], 3);
    EXPECT_EQ(set[12], 14);
    EXPECT_EQ(std::string(set.begin() + 16, set.begin() + 30), "127.0.0.1:8100");
    EXPECT_TRUE(std::equal(set.begin() + 30, set.end(), dialUp.begin() + 28));
    EXPECT_EQ(fx::readConnectionRecord("DefaultConnectionSettings"), lan);
    EXPECT_EQ(fx::readConnectionRecord("SavedLegacySettings"), lan);
    EXPECT_EQ(fx::readConnectionRecord("Broken"), (std::vector<std::uint8_t>{1, 2, 3}));

    ResetIEProxy();
    EXPECT_EQ(platform::inet::recordedNotices().size(), 3u);
    EXPECT_EQ(settings.getDword("ProxyEnable"), 0u);
    EXPECT_EQ(settings.getString("ProxyServer"), "127.0.0.1:8100");
    auto reset = fx::readConnectionRecord("My ISP");
    ASSERT_EQ(reset.size(), set.size() - 14);
    EXPECT_EQ(reset[8], 1);
    EXPECT_EQ(reset[12], 0);
    EXPECT_TRUE(std::equal(reset.begin() + 16, reset.end(), dialUp.begin() + 28));
}

TEST(BrowserProxy, ConnectionRecordsThatCannotBeRewrittenAreLeftAlone) {
    const auto good = fx::connectionRecord(0, "");
    std::vector<std::uint8_t> overlong = good;
    overlong[12] = 200;
    std::vector<std::uint8_t> large = fx::connectionRecord(0, std::string(1000, 'x'));
    EXPECT_FALSE(RewriteConnectionRecord({1, 2, 3}, true, "a:1").has_value());
    EXPECT_FALSE(RewriteConnectionRecord(overlong, true, "a:1").has_value());
    EXPECT_TRUE(RewriteConnectionRecord(large, true, "a:1").has_value());
    EXPECT_FALSE(RewriteConnectionRecord(good, true, std::string(1100, 'y')).has_value());
}

TEST(BrowserProxy, MozillaPrefsGetTheirLinesReplacedOrAppended) {
    fx::TempMachine machine;
    const std::string first = fx::addMozillaProfile(
        "default", "a1b2c3d4.slt",
        "// Mozilla User Preferences\n"
        "// user_pref(\"network.proxy.type\", 4);\n"
        "user_pref(\"browser.startup.homepage\", \"about:blank\");\n",
        "user_pref(\"network.proxy.type\", 0);\n");
    EXPECT_EQ(FindMozillaPrefs(), first);
    SetMozillaProxy("127.0.0.1", 8100);
    SetMozillaProxy("127.0.0.1", 8100);
    EXPECT_EQ(fx::readMachineFile(first),
              "// Mozilla User Preferences\r\n"
              "// user_pref(\"network.proxy.type\", 4);\r\n"
              "user_pref(\"browser.startup.homepage\", \"about:blank\");\r\n"
              "user_pref(\"network.proxy.type\", 1);\r\n"
              "user_pref(\"network.proxy.http\", \"127.0.0.1\");\r\n"
              "user_pref(\"network.proxy.http_port\", 8100);\r\n");
    ResetMozillaProxy();
    EXPECT_NE(fx::readMachineFile(first).find("user_pref(\"network.proxy.type\", 0);\r\n"
                                              "user_pref(\"network.proxy.http\", \"127.0.0.1\");"),
              std::string::npos);
}

TEST(BrowserProxy, OperaGetsItsProxySectionSet) {
    fx::TempMachine machine;
    const std::string ini = fx::addOperaProfile(
        "Opera7", "[User Prefs]\nUse HTTPS=1\n[Proxy]\n; comment\nHTTP Server=old:1\n"
                  "Use HTTPS=0\n[Other]\nUse HTTP=5\n");
    SetOperaProxy("127.0.0.1", 8100);
    EXPECT_EQ(fx::readMachineFile(ini),
              "[User Prefs]\r\nUse HTTPS=1\r\n[Proxy]\r\n; comment\r\n"
              "Enable HTTP 1.1 for proxy=1\r\nHTTP Server=127.0.0.1:8100\r\nUse HTTP=1\r\n"
              "[Other]\r\nUse HTTP=5\r\n");
    ResetOperaProxy();
    EXPECT_NE(fx::readMachineFile(ini).find("HTTP Server=127.0.0.1:8100\r\nUse HTTP=0\r\n"),
              std::string::npos);

    fx::TempMachine other;
    const std::string noSection = fx::addOperaProfile("Opera6", "[User Prefs]\nX=1\n");
    SetOperaProxy("127.0.0.1", 8100);
    EXPECT_EQ(fx::readMachineFile(noSection), "[User Prefs]\r\nX=1\r\n");
}

// Each browser's set and reset say whether its settings could be written: a browser that is
// not there is no failure, nor are the machine-wide values a limited user may not write; the
// user's own registry values or a browser file that cannot be replaced are.
TEST(BrowserProxy, EachSaysWhetherItsBrowserCouldBeChanged) {
    fx::TempMachine machine;
    EXPECT_TRUE(SetMozillaProxy("127.0.0.1", 8100));
    EXPECT_TRUE(ResetMozillaProxy());
    EXPECT_TRUE(SetOperaProxy("127.0.0.1", 8100));
    EXPECT_TRUE(ResetOperaProxy());

    fx::writeConnectionRecord("My ISP", fx::connectionRecord(1, ""));
    reg::current().setReadOnly(reg::Root::LocalMachine, true);
    EXPECT_TRUE(SetIEProxy("127.0.0.1", 8100));
    reg::current().setReadOnly(reg::Root::CurrentUser, true);
    EXPECT_FALSE(SetIEProxy("127.0.0.1", 8100));
    EXPECT_FALSE(ResetIEProxy());
    reg::current().setReadOnly(reg::Root::CurrentUser, false);
    reg::current().setReadOnly(reg::Root::LocalMachine, false);
    EXPECT_TRUE(ResetIEProxy());

    const std::string prefs = fx::addMozillaProfile("default", "a1.slt", "user_pref(\"x\", 1);\n");
    const std::string ini = fx::addOperaProfile("Opera7", "[Proxy]\nUse HTTP=0\n");
    fx::ImmutableFile lockedPrefs(machine.host(prefs));
    fx::ImmutableFile lockedIni(machine.host(ini));
    if (!lockedPrefs || !lockedIni) {
        GTEST_SKIP() << lockedPrefs.problem() << lockedIni.problem();
    }
    EXPECT_FALSE(SetMozillaProxy("127.0.0.1", 8100));
    EXPECT_FALSE(ResetMozillaProxy());
    EXPECT_FALSE(SetOperaProxy("127.0.0.1", 8100));
    EXPECT_FALSE(ResetOperaProxy());
}
