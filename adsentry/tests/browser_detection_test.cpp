// The nine flags refreshed from their registry copy, the installed browsers and what their
// settings say now.
#include <gtest/gtest.h>

#include "adsentry/browser_detection.h"
#include "adsentry/browser_ie.h"
#include "platform/testing/browser_fixtures.h"
#include "proxy_app_fixture.h"

namespace adsentry::testing {
namespace {

namespace fx = platform::testing;
namespace reg = platform::registry;

using DetectionTest = ProxyConfigTest;

const std::string kSetPrefs = "user_pref(\"network.proxy.http\", \"QuorvaneRevarIzivar\");\n"
                              "user_pref(\"network.proxy.http_port\", 8100);\n"
                              "user_pref(\"network.proxy.type\", 1);\n";

TEST_F(DetectionTest, NothingConfiguredLeavesEveryFlagDown) {
    fx::writeInternetSettings(false, "");
    EXPECT_FALSE(LoadProxyState(app_));
    EXPECT_EQ(app_.state.AnyConfigured(), false);
    EXPECT_EQ(app_.state.MozillaPresent + app_.state.Opera6Present + app_.state.Opera7Present, 0);
    // Absent browsers get their registry flags written as 0.
    EXPECT_EQ(RegistryFlag(kNetscapeConfiguredValue), 0);
    EXPECT_EQ(RegistryFlag(kOpera6ConfiguredValue), 0);
    EXPECT_EQ(RegistryFlag(kLanConfiguredValue), -1);
}

TEST_F(DetectionTest, TheBrowsersSettingsOutweighTheRegistryCopy) {
    // The user pointed Internet Explorer elsewhere and removed Mozilla after configuring both.
    fx::writeInternetSettings(true, "cache:80");
    SetRegistryFlag(kLanConfiguredValue, 1);
    SetRegistryFlag(kDialUpConfiguredValue, 1);
    SetRegistryFlag(kNetscapeConfiguredValue, 1);
    EXPECT_TRUE(LoadProxyState(app_));
    EXPECT_EQ(app_.state.LanConfigured, 0);
    EXPECT_EQ(app_.state.DialUpConfigured, 0);
    EXPECT_EQ(RegistryFlag(kLanConfiguredValue), 1);
    EXPECT_EQ(app_.state.NetscapeConfigured, 1);
    EXPECT_EQ(RegistryFlag(kNetscapeConfiguredValue), 0);

    // An installed Mozilla's profiles decide, both ways.
    fx::installMozilla();
    fx::addMozillaProfile("default", "a1.slt", "", kSetPrefs);
    app_.state = {};
    SetRegistryFlag(kNetscapeConfiguredValue, 0);
    EXPECT_TRUE(LoadProxyState(app_));
    EXPECT_EQ(app_.state.MozillaPresent, 1);
    EXPECT_EQ(app_.state.NetscapeConfigured, 1);
}

TEST_F(DetectionTest, DialUpConnectionsChosenWithoutTheLanStayConfigured) {
    // Dial-up connections set alone leave Internet Settings' switch and server as they were.
    fx::writeInternetSettings(false, "");
    fx::writeConnectionRecord("My ISP", fx::connectionRecord(1, ""));
    CIEConnectionList list(app_);
    list.EnumDialUpConnections(ProxyListMode::Set);
    list.Connections()[0].checked = 1;
    ASSERT_TRUE(list.SetIEProxy(false, true));

    app_.state = {};
    EXPECT_TRUE(LoadProxyState(app_));
    EXPECT_EQ(app_.state.DialUpConfigured, 1);
    EXPECT_EQ(app_.state.LanConfigured, 0);
    EXPECT_EQ(app_.state.IEProxySet, 0);

    // Pointed elsewhere by the user, the connection no longer counts.
    fx::writeConnectionRecord("My ISP", fx::connectionRecord(3, "cache.isp:3128"));
    app_.state = {};
    EXPECT_FALSE(LoadProxyState(app_));
    EXPECT_EQ(app_.state.DialUpConfigured, 0);
    EXPECT_EQ(RegistryFlag(kDialUpConfiguredValue), 1);
}

TEST_F(DetectionTest, BrowsersArePresentOnlyWithTheirFiles) {
    reg::Key opera = reg::root(reg::Root::CurrentUser).create(kOperaKey);
    opera.setString("Last CommandLine", "C:\\Opera6\\Opera.exe");
    opera.setString("Last Directory2", "C:\\Opera7");
    opera.setString("Last CommandLine v2", "C:\\Opera7b\\Opera.exe");
    machine_.writeFile("C:\\Opera6\\Opera.exe", "MZ");
    machine_.writeFile("C:\\Opera7b\\Opera.exe", "MZ");
    reg::root(reg::Root::CurrentUser).create(kMozillaKey);

    // "Last Directory2" without Opera.exe: Opera 7 is absent, "Last CommandLine v2" unread.
    DetectBrowsers(app_.state);
    EXPECT_EQ(app_.state.Opera6Present, 1);
    EXPECT_EQ(app_.state.Opera7Present, 0);
    EXPECT_EQ(app_.state.MozillaPresent, 0);

    opera.deleteValue("Last Directory2");
    BrowserProxyState uninstall;
    DetectOpera(uninstall, false);
    EXPECT_EQ(uninstall.Opera7Present, 0);
    DetectOpera(app_.state);
    EXPECT_EQ(app_.state.Opera7Present, 1);
}

TEST_F(DetectionTest, TheUninstallHelperOnlyRaisesFlags) {
    fx::writeInternetSettings(true, "cache:80");
    fx::writeConnectionRecord("My ISP", fx::connectionRecord(3, kIEProxyServer));
    reg::root(reg::Root::CurrentUser).create(kProxySettingKey);
    app_.uninstall = true;
    LoadUninstallProxyState(app_);
    EXPECT_EQ(app_.state.IEProxySet, 1);
    EXPECT_EQ(RegistryFlag(kNetscapeConfiguredValue), -1);

    // With a flag up Internet Explorer is not examined.
    app_.state = {};
    SetRegistryFlag(kLanConfiguredValue, 1);
    LoadUninstallProxyState(app_);
    EXPECT_EQ(app_.state.LanConfigured, 1);
    EXPECT_EQ(app_.state.IEProxySet, 0);
}

}  // namespace
}  // namespace adsentry::testing
