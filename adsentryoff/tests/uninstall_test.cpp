// adsentryoff.exe run as the uninstallation runs it: a real process on a machine laid down by
// the setup tool, where the blocker made its backups on its first start and then changed the
// zones, the browsers and the hosts file.
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <thread>

#include "platform/clock.h"

#include "adsentry/browser_ie.h"
#include "adsentry/browser_netscape.h"
#include "adsentry/browser_opera.h"
#include "adsentry/browser_prefs.h"
#include "adsentryoff/uninstall_app.h"
#include "installed.h"
#include "platform/clock.h"
#include "platform/fs.h"
#include "platform/inet_connections.h"
#include "platform/profile.h"
#include "platform/registry.h"
#include "platform/testing/browser_fixtures.h"
#include "platform/testing/console_program.h"

namespace adsentryoff {
namespace {

namespace fx = platform::testing;
namespace reg = platform::registry;
namespace inet = platform::inet;
namespace attributes = platform::machine::attributes;
using namespace std::chrono_literals;
using adsentry::testing::BlockerWindow;
using adsentry::testing::InstalledAdsentry;

const std::string kFolder = "C:\\Program Files\\Quorvane\\Popup Killer";
const std::string kProgram = kFolder + "\\adsentryoff.exe";
const std::string kHosts = "C:\\WINDOWS\\system32\\drivers\\etc\\hosts";
const std::string kMozilla = "C:\\Documents and Settings\\Tester\\Application Data\\Mozilla\\";
const std::string kPrefs = kMozilla + "Profiles\\default\\a1.slt\\prefs.js";
const std::string kZones = "Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings\\Zones\\";
const char* const kZoneSections[] = {"Local Intranet", "Trusted Sites", "Internet",
                                     "Restricted Sites"};
const char* const kZoneValues[] = {"1001", "1004", "1201", "1200", "1405"};

using Zones = std::map<std::string, std::uint32_t>;

Zones ReadZones() {
    Zones zones;
    for (int zone = 1; zone <= 4; ++zone) {
        reg::Key key = reg::root(reg::Root::CurrentUser).open(kZones + std::to_string(zone));
        for (const char* name : kZoneValues) {
            zones[std::to_string(zone) + "/" + name] = key.getDword(name, 0xDEAD);
        }
    }
    return zones;
}

// What the blocker's settings point at, as the configuration's users see it.
class BrowserApp : public adsentry::CProxyConfigApp {
  public:
    adsentry::BrowserProxyState state;
    adsentry::BrowserProxyState& ProxyState() override { return state; }
    std::string GetLangString(std::string_view, std::string_view text) const override {
        return std::string(text);
    }
    std::string ProxyErrorTitle() const override { return "test"; }
    int ShowMessage(const std::string& text, const std::string&, unsigned,
                    platform::ui::Window*) override {
        ADD_FAILURE() << text;
        return 1;
    }
};

class UninstallTest : public ::testing::Test {
  protected:
    // The machine before the blocker: its zones, the browsers with their own settings.
    void SetUp() override {
        for (int zone = 1; zone <= 4; ++zone) {
            reg::Key key = reg::root(reg::Root::CurrentUser).create(kZones + std::to_string(zone));
            for (std::uint32_t i = 0; i < 5; ++i) {
                key.setDword(kZoneValues[i], static_cast<std::uint32_t>(zone + i) % 4);
            }
        }
        reg::root(reg::Root::CurrentUser).create(kZones + "2").setDword("1200", 0x10000);
        fx::writeConnectionRecord("DefaultConnectionSettings", fx::connectionRecord(1, ""));
        fx::writeConnectionRecord("My ISP", fx::connectionRecord(1, "cache.isp:3128"));
        fx::installMozilla();
        fx::addMozillaProfile("default", "a1.slt", "user_pref(\"browser.startup.page\", 1);\r\n");
        opera6_ = fx::installOpera6("C:\\Program Files\\Opera", "[Proxy]\r\nUse HTTP=0\r\nHTTP Server\r\n");
        zonesBefore_ = ReadZones();
        hostsBefore_ = installed_.machine.readFile(kHosts);
        operaBefore_ = installed_.machine.readFile(opera6_);
    }

    // The blocker's first start saves the hosts file and the zones; then the blocker adds its
    // alias line, changes the zones and the user points every browser at it.
    void BlockerRan() {
        ASSERT_EQ(platform::fs::copyFile(kHosts, kFolder + "\\mHosts", false),
                  platform::fs::Error::None);
        for (int zone = 1; zone <= 4; ++zone) {
            for (const char* name : kZoneValues) {
                const std::uint32_t value = zonesBefore_[std::to_string(zone) + "/" + name];
                ASSERT_TRUE(platform::profile::writeString(
                    kFolder + "\\acRs.ini", kZoneSections[zone - 1], name,
                    std::to_string(static_cast<std::int32_t>(value))));
            }
            reg::root(reg::Root::CurrentUser).create(kZones + std::to_string(zone)).setDword("1200", 3);
        }
        installed_.machine.writeFile(kHosts, hostsBefore_ + "127.0.0.1\tQuorvaneRevarIzivar\r\n");
        ASSERT_EQ(platform::fs::setAttributes(kHosts, attributes::kReadOnly | attributes::kHidden |
                                                          attributes::kSystem | attributes::kArchive),
                  platform::fs::Error::None);

        BrowserApp app;
        adsentry::CIEConnectionList connections(app);
        connections.EnumDialUpConnections(adsentry::ProxyListMode::Set);
        connections.Connections()[0].checked = 1;
        connections.SetIEProxy(true, true);
        adsentry::CNetscapeProfileList profiles(app);
        profiles.EnumProfiles(adsentry::ProxyListMode::Set);
        profiles.Profiles()[0].checked = 1;
        profiles.SetProfilesProxy(adsentry::kBrowserProxyHost, adsentry::kBrowserProxyPort);
        adsentry::COperaProxyConfig(app, 1, 0).SetOperaProxy(adsentry::kBrowserProxyHost,
                                                             adsentry::kBrowserProxyPort);
        ASSERT_TRUE(adsentry::CIEConnectionList(app).IsIEProxySet());
    }

    consoletest::Outcome RunUninstall() {
        return consoletest::runOnConsole(installed_.machine, kProgram, "", "");
    }

    // The programs are waited for in real time (the proxy engine's test support scales the
    // test process's clock).
    platform::clock::ScopedSource realTime_{platform::clock::makeSystemSource(1.0)};
    InstalledAdsentry installed_;
    Zones zonesBefore_;
    std::string hostsBefore_;
    std::string opera6_;
    std::string operaBefore_;
};

TEST_F(UninstallTest, TheMachineIsAsItWasBeforeTheBlocker) {
    BlockerRan();
    BlockerWindow blocker;
    const consoletest::Outcome run = RunUninstall();
    EXPECT_EQ(run.exitCode, 0) << run.output;

    EXPECT_EQ(ReadZones(), zonesBefore_);
    EXPECT_EQ(installed_.machine.readFile(kHosts), hostsBefore_);
    std::uint32_t bits = 0;
    ASSERT_EQ(platform::fs::attributes(kHosts, bits), platform::fs::Error::None);
    EXPECT_EQ(bits, attributes::kReadOnly | attributes::kHidden | attributes::kSystem |
                        attributes::kArchive);
    EXPECT_FALSE(std::filesystem::exists(installed_.machine.host(kFolder + "\\mHosts")));
    EXPECT_TRUE(std::filesystem::exists(installed_.machine.host(kFolder + "\\acRs.ini")));

    // The browsers go direct again, as they did before.
    reg::Key settings = reg::root(reg::Root::CurrentUser).open(inet::kInternetSettingsKey);
    EXPECT_EQ(settings.getDword("ProxyEnable"), 0u);
    EXPECT_EQ(inet::connectionOptions("")->flags, 1u);
    EXPECT_EQ(inet::connectionOptions("My ISP")->flags, 1u);
    BrowserApp app;
    EXPECT_FALSE(adsentry::CIEConnectionList(app).IsIEProxySet());
    const std::string userJs = installed_.machine.readFile(kMozilla + "Profiles\\default\\a1.slt\\user.js");
    EXPECT_FALSE(adsentry::ProfilePointsAtBlocker(installed_.machine.readFile(kPrefs), userJs));
    EXPECT_NE(userJs.find("user_pref(\"network.proxy.type\", 0);"), std::string::npos);
    EXPECT_EQ(installed_.machine.readFile(opera6_), operaBefore_);

    // Told the blocker it runs, and the user that Netscape follows at its next start.
    blocker.RunUntil(WM_UNINSTALL_NOTIFY, 10s);
    EXPECT_EQ(blocker.Received(WM_UNINSTALL_NOTIFY), 1);
    EXPECT_NE(run.output.find("[Reset Netscape Proxy Settings]\nNetscape settings will take "
                              "effect from the second launch"),
              std::string::npos)
        << run.output;
}

TEST_F(UninstallTest, WithoutTheBlockersKeyNothingIsTouched) {
    BlockerRan();
    reg::root(reg::Root::CurrentUser).deleteTree("Software\\Quorvane Popup Killer");
    const consoletest::Outcome run = RunUninstall();
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.output, "");
    EXPECT_NE(ReadZones(), zonesBefore_);
    EXPECT_NE(installed_.machine.readFile(kHosts), hostsBefore_);
    BrowserApp app;
    EXPECT_TRUE(adsentry::CIEConnectionList(app).IsIEProxySet());
}

TEST_F(UninstallTest, MissingBackupsAreToldAndTheBrowsersNeedTheBlockersRecord) {
    BlockerRan();
    std::filesystem::remove(installed_.machine.host(kFolder + "\\acRs.ini"));
    reg::root(reg::Root::CurrentUser).deleteTree("Software\\Quorvane Popup Killer\\Proxy Setting");
    std::filesystem::remove(installed_.machine.host(kHosts));
    const consoletest::Outcome run = RunUninstall();
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_NE(run.output.find("[Pelko Popup Killer & Ads Filter & Ads Filter]\nActiveX restore "
                              "settings file can't be found\r\nActiveX Settings will not be "
                              "restored"),
              std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find("[Quorvane Popup Killer]\nHOSTS file not found in your operating "
                              "system"),
              std::string::npos)
        << run.output;
    // Without the blocker's record the browsers keep what they have.
    BrowserApp app;
    EXPECT_TRUE(adsentry::CIEConnectionList(app).IsIEProxySet());
    EXPECT_TRUE(std::filesystem::exists(installed_.machine.host(kFolder + "\\mHosts")));
}

// A machine as the setup tool lays it down holds the zones at their default levels (Local
// intranet Medium-low, Trusted sites Low, Internet Medium, Restricted sites High). The
// blocker's first run backs them up, its ActiveX page changes one, and the uninstall helper
// puts it back without a word.
TEST(UninstallOnALaidDownMachine, AZoneValueTheActiveXPageChangedComesBackWithoutABox) {
    platform::clock::ScopedSource realTime{platform::clock::makeSystemSource(1.0)};
    InstalledAdsentry adsentry;
    const Zones laidDown = ReadZones();
    const Zones defaults = {
        {"1/1001", 1}, {"1/1004", 3}, {"1/1201", 3}, {"1/1200", 0}, {"1/1405", 0},
        {"2/1001", 0}, {"2/1004", 1}, {"2/1201", 1}, {"2/1200", 0}, {"2/1405", 0},
        {"3/1001", 1}, {"3/1004", 3}, {"3/1201", 3}, {"3/1200", 0}, {"3/1405", 0},
        {"4/1001", 3}, {"4/1004", 3}, {"4/1201", 3}, {"4/1200", 3}, {"4/1405", 3},
    };
    ASSERT_EQ(laidDown, defaults);

    // Local intranet, the zone the page shows first: Signed ActiveX set to Disable.
    adsentry.Start("tab ActiveX\n1025\nApply\n");
    const reg::Key intranet = reg::root(reg::Root::CurrentUser).open(kZones + "1");
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (intranet.getDword("1001", 0xDEAD) != 3 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(20ms);
    }
    EXPECT_EQ(intranet.getDword("1001", 0xDEAD), 3u) << adsentry.Output();
    EXPECT_EQ(adsentry.Interrupt(), 0);
    for (int zone = 1; zone <= 4; ++zone) {
        for (const char* name : kZoneValues) {
            EXPECT_EQ(platform::profile::readInt(kFolder + "\\acRs.ini", kZoneSections[zone - 1],
                                                 name, -1),
                      static_cast<int>(defaults.at(std::to_string(zone) + "/" + name)))
                << zone << "/" << name;
        }
    }

    const consoletest::Outcome run = consoletest::runOnConsole(adsentry.machine, kProgram, "", "");
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(run.output.find("ActiveX"), std::string::npos) << run.output;
    EXPECT_EQ(ReadZones(), defaults);
}

}  // namespace
}  // namespace adsentryoff

namespace adsentryoff {
namespace {

TEST(UninstallApp, AConnectionFoundPointingAtTheBlockerIsResetWithTheLan) {
    fx::TempMachine machine;
    fx::writeInternetSettings(true, "cache:80");
    fx::writeConnectionRecord("DefaultConnectionSettings", fx::connectionRecord(1, ""));
    fx::writeConnectionRecord("My ISP", fx::connectionRecord(3, adsentry::kIEProxyServer));
    fx::writeConnectionRecord("Other", fx::connectionRecord(3, "cache:80"));
    reg::root(reg::Root::CurrentUser).create(adsentry::kProxySettingKey);
    CUninstallApp app;
    app.ResetBrowserProxies();
    EXPECT_EQ(app.m_proxyState.IEProxySet, 1);
    EXPECT_EQ(inet::connectionOptions("My ISP")->flags, 1u);
    EXPECT_EQ(inet::connectionOptions("Other")->flags, 3u);
    EXPECT_EQ(reg::root(reg::Root::CurrentUser).open(inet::kInternetSettingsKey)
                  .getDword("ProxyEnable"),
              0u);
    EXPECT_EQ(reg::root(reg::Root::CurrentUser).open(adsentry::kProxySettingKey)
                  .getDword("DialUp Is Configured", 7),
              0u);
}

}  // namespace
}  // namespace adsentryoff
