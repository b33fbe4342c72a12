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

std::string RunValue() {
    return reg::root(reg::Root::CurrentUser)
        .open("Software\\Microsoft\\Windows\\CurrentVersion\\Run")
        .getString("Quorvane Popup Killer", "(missing)");
}

TEST_F(AppTest, LoadsTheRegistryValuesEachWithItsOwnBuffer) {
    reg::Key key = ProductKey();
    key.setString("Path", "C:\\P");
    key.setString("Blocked Popups", "123456789012345");  // longer than Path
    key.setDword("Close To Tray", 1);
    ASSERT_EQ(app_->LoadRegistrySettings(), 0);
    EXPECT_EQ(app_->m_path, "C:\\P");
    EXPECT_EQ(app_->m_blockedPopups, "123456789012345");
    EXPECT_EQ(app_->m_language, "English");
    EXPECT_EQ(app_->m_userWavPath, File("PopUp.wav"));
    EXPECT_EQ(app_->m_wizardMessage, "A");  // missing
    EXPECT_EQ(app_->m_closeToTray, 1u);
    EXPECT_TRUE(Messages().empty());

    key.setString("Wizard Message", "N");
    ASSERT_EQ(app_->LoadRegistrySettings(), 0);
    EXPECT_EQ(app_->m_wizardMessage, "N");
}

TEST_F(AppTest, AMissingRequiredValueShowsMessage6001) {
    host_.alwaysAnswer(platform::ui::HostCall::Kind::MessageBox,
                      static_cast<int>(platform::ui::id::kOk));
    // The chosen language would say it otherwise; the path to it is not formed on failure.
    WriteLanguage("6001=Anders\r\n");
    const char* required[] = {"Language", "Path", "Blocked Popups", "User Wav Path"};
    for (const char* name : required) {
        SetUp();
        const std::size_t before = Messages().size();
        ProductKey().deleteValue(name);
        EXPECT_EQ(app_->LoadRegistrySettings(), -1) << name;
        ASSERT_EQ(Messages().size(), before + 1) << name;
        EXPECT_EQ(Messages().back().text, texts::kSettingsMissing.text);
        EXPECT_EQ(Messages().back().caption, "adsentry.exe");
        EXPECT_EQ(Messages().back().style, platform::ui::mb::kOk);
        EXPECT_EQ(app_->m_path, "") << name;
    }

    // A value of the wrong type, a value too long for its buffer, and no key at all.
    SetUp();
    ProductKey().setDword("Path", 1);
    const std::size_t before = Messages().size();
    EXPECT_EQ(app_->LoadRegistrySettings(), -1);
    ProductKey().setString("Path", std::string(300, 'x'));
    EXPECT_EQ(app_->LoadRegistrySettings(), -1);
    reg::root(reg::Root::CurrentUser).deleteTree(kProductKey);
    EXPECT_EQ(app_->LoadRegistrySettings(), -1);
    EXPECT_EQ(Messages().size(), before + 3);
}

TEST_F(AppTest, EveryIniKeyRoundTripsInTheWrittenOrder) {
    machine_.writeFile(File("QVINI.ini"), kEveryKey);
    app_->LoadIniSettings();
    const IniSettings& s = app_->m_settings;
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
    std::filesystem::remove(machine_.host(File("QVINI.ini")));
    app_->m_settings.proxy.GatewayPort = -1;
    ASSERT_TRUE(app_->SaveIniSettings());
    EXPECT_EQ(machine_.readFile(File("QVINI.ini")),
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
    EXPECT_TRUE(traces_.empty());
}

TEST_F(AppTest, MissingKeysTakeTheirDefaultsAndThePortIs8100) {
    for (const char* text : {"", "[QuorvaneRevarIzivar]\r\nPopupPort=0\r\n"}) {
        traces_.clear();
        if (*text != '\0') {
            machine_.writeFile(File("QVINI.ini"), text);
        }
        app_->LoadIniSettings();
        const IniSettings& s = app_->m_settings;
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
        ASSERT_EQ(traces_.size(), 1u);
        EXPECT_NE(traces_[0].find("PopupPort"), std::string::npos);
        EXPECT_NE(traces_[0].find("8100"), std::string::npos);
    }
}

TEST_F(AppTest, SavesTheRegistryValuesAndTheAutostartValue) {
    ASSERT_EQ(app_->LoadRegistrySettings(), 0);
    app_->m_blockedPopups = "42";
    app_->m_language = "Deutsch";
    app_->m_installationDate = "17.12.2026";
    app_->m_closeToTray = 1;
    struct Case {
        int startup;
        const char* run;
    };
    const Case cases[] = {
        {2, "\"C:\\Program Files\\Quorvane\\Popup Killer\\adsentry.exe\""}, {1, ""}, {0, ""}};
    for (const Case& c : cases) {
        app_->m_settings.Startup = c.startup;
        ASSERT_TRUE(app_->SaveRegistrySettings());
        EXPECT_EQ(RunValue(), c.run) << c.startup;
    }
    reg::Key key = ProductKey();
    EXPECT_EQ(key.getString("Blocked Popups"), "42");
    EXPECT_EQ(key.getString("Wizard Message"), "A");
    EXPECT_EQ(key.getDword("Close To Tray"), 1u);
    // Language and the date only once they were changed during this run.
    EXPECT_EQ(key.getString("Language"), "English");
    EXPECT_FALSE(key.readString("Installation Date"));
    app_->m_languageChanged = true;
    app_->m_counterCleared = true;
    ASSERT_TRUE(app_->SaveRegistrySettings());
    EXPECT_EQ(key.getString("Language"), "Deutsch");
    EXPECT_EQ(key.getString("Installation Date"), "17.12.2026");

    // A registry the user may not change: reported as a failure.
    reg::current().setReadOnly(reg::Root::CurrentUser, true);
    EXPECT_FALSE(app_->SaveRegistrySettings());
    reg::current().setReadOnly(reg::Root::CurrentUser, false);
    EXPECT_FALSE(traces_.empty());
}

TEST_F(AppTest, CatchingOffIsKeptThroughLoadAndSave) {
    machine_.writeFile(File("QVINI.ini"), "[QuorvaneRevarIzivar]\r\nPopupCheckDisabled=1\r\n");
    app_->LoadIniSettings();
    EXPECT_EQ(app_->m_settings.proxy.CatchingEnabled, 0);
    ASSERT_TRUE(app_->SaveIniSettings());
    EXPECT_EQ(
        platform::profile::readInt(File("QVINI.ini"), kSettingsSection, "PopupCheckDisabled", -5),
        1);
}

TEST_F(AppTest, ApplyWritesTheRegistryThenQvIniThenRebuildsTheScript) {
    machine_.writeFile(File("QVBlk.js"), "<script>%s</script>");
    ASSERT_EQ(app_->LoadRegistrySettings(), 0);
    app_->ReloadIniSettings();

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
        EXPECT_TRUE(app_->ApplySettings());
    }
    platform::setReplaceFault(nullptr);
    reg::current().setFault(nullptr);
    EXPECT_EQ(order, (std::vector<std::string>{"registry", "QVINI.ini", "QVBlk.js"}));
}

TEST_F(AppTest, AFailedSettingsWriteIsReportedAndTheOtherWritesStillHappen) {
    machine_.writeFile(File("QVINI.ini"), kEveryKey);
    machine_.writeFile(File("QVBlk.js"), "<script>%s</script>");
    ASSERT_EQ(app_->LoadRegistrySettings(), 0);
    app_->ReloadIniSettings();
    ASSERT_EQ(
        platform::fs::setAttributes(File("QVINI.ini"), platform::machine::attributes::kReadOnly),
        platform::fs::Error::None);
    app_->m_blockedPopups = "7";
    app_->m_settings.proxy.PlayWave = 1;
    EXPECT_FALSE(app_->ApplySettings());
    ASSERT_GE(traces_.size(), 1u);
    EXPECT_EQ(traces_[0], "Error writing to file:\n" + File("QVINI.ini"));
    EXPECT_EQ(machine_.readFile(File("QVINI.ini")), kEveryKey);  // nothing lost
    EXPECT_EQ(ProductKey().getString("Blocked Popups"), "7");
    EXPECT_NE(app_->PopupGuardScript().find("RQ_beep"), std::string::npos);
}

TEST_F(AppTest, ReloadReadsTheFileAgainAndRebuildsTheScript) {
    machine_.writeFile(File("QVINI.ini"), "[QuorvaneRevarIzivar]\r\nPlayWave=1\r\n");
    machine_.writeFile(File("QVBlk.js"), "A%sB");
    app_->ReloadIniSettings();
    EXPECT_NE(app_->PopupGuardScript().find("RQ_beep"), std::string::npos);
    app_->m_settings.Startup = 0;  // changed in memory, not applied
    machine_.writeFile(File("QVINI.ini"),
                      "[QuorvaneRevarIzivar]\r\nPlayWave=0\r\nGatewayEnable=1\r\n");
    app_->ReloadIniSettings();
    EXPECT_EQ(app_->m_settings.Startup, 2);
    EXPECT_EQ(app_->m_settings.proxy.GatewayEnable, 1);
    EXPECT_EQ(app_->PopupGuardScript(), "A  B");
}

}  // namespace
}  // namespace adsentry::testing
