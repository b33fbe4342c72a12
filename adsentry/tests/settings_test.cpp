// Settings of the popup blocker: registry key, QVINI.ini, Apply, Reload and start-up.
#include "adsentry/texts.h"
#include "app_fixture.h"
#include "platform/atomic_file.h"
#include "platform/clock.h"
#include "platform/fs.h"
#include "platform/machine.h"
#include "platform/profile.h"

namespace adsentry::testing {
namespace {

namespace reg = platform::registry;

constexpr const char* kEveryKey =
    "[QuorvaneRevarIzivar]\r\n"
    "PopupIP=OtherAlias\r\n"
    "PopupPort=8123\r\n"
    "GatewayIP=10.0.0.1\r\n"
    "GatewayPort=3128\r\n"
    "GatewayEnable=1\r\n"
    "BannerBlock=1\r\n"
    "Startup=1\r\n"
    "EventMask=7\r\n"
    "DisplayOnTop=0\r\n"
    "ResetStats=5\r\n"
    "UseDefaultBufferSizes=0\r\n"
    "Disabled=1\r\n"
    "DisableProxy=1\r\n"
    "BufferSize=4096\r\n"
    "DNSCacheSize=20\r\n"
    "DNSCacheDisable=0\r\n"
    "PopupCheckDisabled=1\r\n"
    "PlayWave=0\r\n"
    "ConnectionTimeOut=30\r\n"
    "UseDefaultTimeOut=0\r\n";

std::string runValue() {
    return reg::root(reg::Root::CurrentUser)
        .open("Software\\Microsoft\\Windows\\CurrentVersion\\Run")
        .getString("Quorvane Popup Killer", "(missing)");
}

TEST_F(AppTest, LoadsTheRegistryValuesEachWithItsOwnBuffer) {
    reg::Key key = productKey();
    key.setString("Path", "C:\\P");
    key.setString("Blocked Popups", "123456789012345");  // longer than Path
    key.setDword("Close To Tray", 1);
    ASSERT_EQ(app->LoadRegistrySettings(), 0);
    EXPECT_EQ(app->m_path, "C:\\P");
    EXPECT_EQ(app->m_blockedPopups, "123456789012345");
    EXPECT_EQ(app->m_language, "English");
    EXPECT_EQ(app->m_userWavPath, file("PopUp.wav"));
    EXPECT_EQ(app->m_wizardMessage, "A");  // missing
    EXPECT_EQ(app->m_closeToTray, 1u);
    EXPECT_TRUE(messages().empty());

    key.setString("Wizard Message", "N");
    ASSERT_EQ(app->LoadRegistrySettings(), 0);
    EXPECT_EQ(app->m_wizardMessage, "N");
}

TEST_F(AppTest, AMissingRequiredValueShowsMessage6001) {
    host.alwaysAnswer(platform::ui::HostCall::Kind::MessageBox,
                      static_cast<int>(platform::ui::id::Ok));
    // The chosen language would say it otherwise; the path to it is not formed on failure.
    writeLanguage("6001=Anders\r\n");
    const char* required[] = {"Language", "Path", "Blocked Popups", "User Wav Path"};
    for (const char* name : required) {
        SetUp();
        const std::size_t before = messages().size();
        productKey().deleteValue(name);
        EXPECT_EQ(app->LoadRegistrySettings(), -1) << name;
        ASSERT_EQ(messages().size(), before + 1) << name;
        EXPECT_EQ(messages().back().text, texts::kSettingsMissing.text);
        EXPECT_EQ(messages().back().caption, "adsentry.exe");
        EXPECT_EQ(messages().back().style, platform::ui::mb::Ok);
        EXPECT_EQ(app->m_path, "") << name;
    }

    // A value of the wrong type, a value too long for its buffer, and no key at all.
    SetUp();
    productKey().setDword("Path", 1);
    const std::size_t before = messages().size();
    EXPECT_EQ(app->LoadRegistrySettings(), -1);
    productKey().setString("Path", std::string(300, 'x'));
    EXPECT_EQ(app->LoadRegistrySettings(), -1);
    reg::root(reg::Root::CurrentUser).deleteTree(kProductKey);
    EXPECT_EQ(app->LoadRegistrySettings(), -1);
    EXPECT_EQ(messages().size(), before + 3);
}

TEST_F(AppTest, EveryIniKeyRoundTripsInTheWrittenOrder) {
    machine.writeFile(file("QVINI.ini"), kEveryKey);
    app->LoadIniSettings();
    const IniSettings& s = app->m_settings;
    EXPECT_EQ(s.PopupIP, "OtherAlias");
    EXPECT_EQ(s.proxy.PopupPort, 8123);
    EXPECT_EQ(s.proxy.GatewayIP, "10.0.0.1");
    EXPECT_EQ(s.proxy.GatewayPort, 3128);
    EXPECT_EQ(s.proxy.GatewayEnable, 1);
    EXPECT_EQ(s.BannerBlock, 1);
    EXPECT_EQ(s.Startup, 1);
    EXPECT_EQ(s.EventMask, 7);
    EXPECT_EQ(s.DisplayOnTop, 0);
    EXPECT_EQ(s.ResetStats, 0);  // never read
    EXPECT_EQ(s.proxy.UseDefaultBufferSizes, 0);
    EXPECT_EQ(s.proxy.Disabled, 1);
    EXPECT_EQ(s.DisableProxy, 1);
    EXPECT_EQ(s.proxy.BufferSize, 4096);
    EXPECT_EQ(s.proxy.DNSCacheSize, 20);
    EXPECT_EQ(s.proxy.DNSCacheDisable, 0);
    EXPECT_EQ(s.proxy.CatchingEnabled, 0);
    EXPECT_EQ(s.proxy.PlayWave, 0);
    EXPECT_EQ(s.proxy.ConnectionTimeOut, 30);
    EXPECT_EQ(s.proxy.UseDefaultTimeOut, 0);

    // Written anew: every key but EventMask, in the program's order, numbers unsigned.
    std::filesystem::remove(machine.host(file("QVINI.ini")));
    app->m_settings.proxy.GatewayPort = -1;
    ASSERT_TRUE(app->SaveIniSettings());
    EXPECT_EQ(machine.readFile(file("QVINI.ini")),
              "[QuorvaneRevarIzivar]\r\n"
              "PopupIP=OtherAlias\r\n"
              "PopupPort=8123\r\n"
              "GatewayIP=10.0.0.1\r\n"
              "GatewayPort=4294967295\r\n"
              "GatewayEnable=1\r\n"
              "BannerBlock=1\r\n"
              "Startup=1\r\n"
              "DisplayOnTop=0\r\n"
              "ResetStats=0\r\n"
              "UseDefaultBufferSizes=0\r\n"
              "Disabled=1\r\n"
              "DisableProxy=1\r\n"
              "BufferSize=4096\r\n"
              "DNSCacheSize=20\r\n"
              "DNSCacheDisable=0\r\n"
              "PopupCheckDisabled=1\r\n"
              "PlayWave=0\r\n"
              "ConnectionTimeOut=30\r\n"
              "UseDefaultTimeOut=0\r\n");
    EXPECT_TRUE(traces.empty());
}

TEST_F(AppTest, MissingKeysTakeTheirDefaultsAndThePortIs8100) {
    for (const char* text : {"", "[QuorvaneRevarIzivar]\r\nPopupPort=0\r\n"}) {
        traces.clear();
        if (*text != '\0') {
            machine.writeFile(file("QVINI.ini"), text);
        }
        app->LoadIniSettings();
        const IniSettings& s = app->m_settings;
        const IniSettings defaults;
        EXPECT_EQ(s.proxy.PopupPort, 8100) << text;
        EXPECT_EQ(s.PopupIP, "QuorvaneRevarIzivar");
        EXPECT_EQ(s.proxy.GatewayIP, "");
        EXPECT_EQ(s.proxy.GatewayPort, 80);
        EXPECT_EQ(s.proxy.GatewayEnable, 0);
        EXPECT_EQ(s.Startup, 2);
        EXPECT_EQ(s.EventMask, -1);
        EXPECT_EQ(s.DisplayOnTop, 1);
        EXPECT_EQ(s.proxy.UseDefaultBufferSizes, 1);
        EXPECT_EQ(s.proxy.BufferSize, 8192);
        EXPECT_EQ(s.proxy.DNSCacheSize, 10);
        EXPECT_EQ(s.proxy.DNSCacheDisable, 1);
        EXPECT_EQ(s.proxy.CatchingEnabled, 1);
        EXPECT_EQ(s.proxy.PlayWave, 1);
        EXPECT_EQ(s.proxy.ConnectionTimeOut, 60);
        EXPECT_EQ(s.proxy.UseDefaultTimeOut, 1);
        ASSERT_EQ(traces.size(), 1u);
        EXPECT_NE(traces[0].find("PopupPort"), std::string::npos);
        EXPECT_NE(traces[0].find("8100"), std::string::npos);
    }
}

TEST_F(AppTest, SavesTheRegistryValuesAndTheAutostartValue) {
    ASSERT_EQ(app->LoadRegistrySettings(), 0);
    app->m_blockedPopups = "42";
    app->m_language = "Deutsch";
    app->m_installationDate = "17.12.2026";
    app->m_closeToTray = 1;
    struct Case {
        int startup;
        const char* run;
    };
    const Case cases[] = {
        {2, "\"C:\\Program Files\\Quorvane\\Popup Killer\\adsentry.exe\""}, {1, ""}, {0, ""}};
    for (const Case& c : cases) {
        app->m_settings.Startup = c.startup;
        ASSERT_TRUE(app->SaveRegistrySettings());
        EXPECT_EQ(runValue(), c.run) << c.startup;
    }
    reg::Key key = productKey();
    EXPECT_EQ(key.getString("Blocked Popups"), "42");
    EXPECT_EQ(key.getString("Wizard Message"), "A");
    EXPECT_EQ(key.getDword("Close To Tray"), 1u);
    // Language and the date only once they were changed during this run.
    EXPECT_EQ(key.getString("Language"), "English");
    EXPECT_FALSE(key.readString("Installation Date"));
    app->m_languageChanged = true;
    app->m_counterCleared = true;
    ASSERT_TRUE(app->SaveRegistrySettings());
    EXPECT_EQ(key.getString("Language"), "Deutsch");
    EXPECT_EQ(key.getString("Installation Date"), "17.12.2026");

    // A registry the user may not change: reported as a failure.
    reg::current().setReadOnly(reg::Root::CurrentUser, true);
    EXPECT_FALSE(app->SaveRegistrySettings());
    reg::current().setReadOnly(reg::Root::CurrentUser, false);
    EXPECT_FALSE(traces.empty());
}

TEST_F(AppTest, CatchingOffIsKeptThroughLoadAndSave) {
    machine.writeFile(file("QVINI.ini"), "[QuorvaneRevarIzivar]\r\nPopupCheckDisabled=1\r\n");
    app->LoadIniSettings();
    EXPECT_EQ(app->m_settings.proxy.CatchingEnabled, 0);
    ASSERT_TRUE(app->SaveIniSettings());
    EXPECT_EQ(
        platform::profile::readInt(file("QVINI.ini"), kSettingsSection, "PopupCheckDisabled", -5),
        1);
}

TEST_F(AppTest, ApplyWritesTheRegistryThenQvIniThenRebuildsTheScript) {
    machine.writeFile(file("QVBlk.js"), "<script>%s</script>");
    ASSERT_EQ(app->LoadRegistrySettings(), 0);
    app->ReloadIniSettings();

    std::vector<std::string> order;
    auto note = [&order](const char* what) {
        if (order.empty() || order.back() != what) {
            order.push_back(what);
        }
    };
    reg::current().setFault([&](const reg::FaultQuery& q) {
        if (q.operation == reg::Operation::SetValue) {
            note("registry");
        }
        return reg::Status::Success;
    });
    platform::setReplaceFault([&](const std::filesystem::path& target) {
        if (target.filename() == "QVINI.ini") {
            note("QVINI.ini");
        }
        return std::error_code();
    });
    {
        platform::fs::ScopedFault reads([&](platform::fs::Operation op, std::string_view path) {
            if (op == platform::fs::Operation::Open && path.ends_with("QVBlk.js")) {
                note("QVBlk.js");
            }
            return platform::fs::Error::None;
        });
        EXPECT_TRUE(app->ApplySettings());
    }
    platform::setReplaceFault(nullptr);
    reg::current().setFault(nullptr);
    EXPECT_EQ(order, (std::vector<std::string>{"registry", "QVINI.ini", "QVBlk.js"}));
}

TEST_F(AppTest, AFailedSettingsWriteIsReportedAndTheOtherWritesStillHappen) {
    machine.writeFile(file("QVINI.ini"), kEveryKey);
    machine.writeFile(file("QVBlk.js"), "<script>%s</script>");
    ASSERT_EQ(app->LoadRegistrySettings(), 0);
    app->ReloadIniSettings();
    ASSERT_EQ(
        platform::fs::setAttributes(file("QVINI.ini"), platform::machine::attributes::readOnly),
        platform::fs::Error::None);
    app->m_blockedPopups = "7";
    app->m_settings.proxy.PlayWave = 1;
    EXPECT_FALSE(app->ApplySettings());
    ASSERT_GE(traces.size(), 1u);
    EXPECT_EQ(traces[0], "Error writing to file:\n" + file("QVINI.ini"));
    EXPECT_EQ(machine.readFile(file("QVINI.ini")), kEveryKey);  // nothing lost
    EXPECT_EQ(productKey().getString("Blocked Popups"), "7");
    EXPECT_NE(app->PopupGuardScript().find("RQ_beep"), std::string::npos);
}

TEST_F(AppTest, ReloadReadsTheFileAgainAndRebuildsTheScript) {
    machine.writeFile(file("QVINI.ini"), "[QuorvaneRevarIzivar]\r\nPlayWave=1\r\n");
    machine.writeFile(file("QVBlk.js"), "A%sB");
    app->ReloadIniSettings();
    EXPECT_NE(app->PopupGuardScript().find("RQ_beep"), std::string::npos);
    app->m_settings.Startup = 0;  // changed in memory, not applied
    machine.writeFile(file("QVINI.ini"),
                      "[QuorvaneRevarIzivar]\r\nPlayWave=0\r\nGatewayEnable=1\r\n");
    app->ReloadIniSettings();
    EXPECT_EQ(app->m_settings.Startup, 2);
    EXPECT_EQ(app->m_settings.proxy.GatewayEnable, 1);
    EXPECT_EQ(app->PopupGuardScript(), "A  B");
}

}  // namespace
}  // namespace adsentry::testing
