// Which browsers are installed and which point at the blocker.
#include "adsentry/browser_app.h"
#include "adsentry/browser_ie.h"
#include "app_fixture.h"
#include "platform/testing/browser_fixtures.h"

namespace adsentry::testing {
namespace {

namespace reg = platform::registry;
namespace fixtures = platform::testing;

reg::Key ProxySetting() {
    return reg::root(reg::Root::CurrentUser).create(kProxySettingKey);
}

TEST_F(AppTest, InternetExplorerUsesTheBlockerOnlyWithItsExactText) {
    struct Case {
        const char* name;
        bool enable;
        std::string server;
        std::vector<std::uint8_t> dialUp;  // empty: no dial-up connection
        bool set;
    };
    const std::string text(kIEProxyServer);
    std::string lower = text;
    for (char& c : lower) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    std::vector<std::uint8_t> pastTheEnd = fixtures::connectionRecord(3, text);
    pastTheEnd.resize(16 + 5);  // the length byte names more than the value holds
    const Case cases[] = {
        {"the LAN's text", true, text, {}, true},
        {"switched off", false, text, fixtures::connectionRecord(3, text), false},
        {"other server, a dial-up connection names it", true, "other:80",
         fixtures::connectionRecord(3, text), true},
        {"lower case", true, "other:80", fixtures::connectionRecord(3, lower), false},
        {"with automatic detection", true, "other:80", fixtures::connectionRecord(11, text),
         false},
        {"cut short", true, "other:80", pastTheEnd, false},
    };
    CAdsentryProxyConfig config(*app_);
    for (const Case& c : cases) {
        reg::root(reg::Root::CurrentUser).deleteTree(fixtures::kInternetSettingsKey);
        fixtures::writeInternetSettings(c.enable, c.server);
        if (!c.dialUp.empty()) {
            fixtures::writeConnectionRecord("My ISP", c.dialUp);
        }
        EXPECT_EQ(CIEConnectionList(config).IsIEProxySet(), c.set) << c.name;
    }
}

TEST_F(AppTest, TheStateFollowsTheBrowsersAndSwitchesCatchingOff) {
    // Nothing configured: every flag 0, catching off.
    app_->LoadProxyState();
    EXPECT_FALSE(app_->m_proxyState.AnyConfigured());
    EXPECT_FALSE(app_->CatchingEnabled());

    // The registry says the LAN is configured, but Internet Explorer no longer uses the
    // blocker: 0 in memory, the registry keeps its 1.
    app_->SetCatchingEnabled(true);
    ProxySetting().setDword("Lan Is Configured", 1);
    ProxySetting().setDword("DialUp Is Configured", 1);
    app_->LoadProxyState();
    EXPECT_EQ(app_->m_proxyState.LanConfigured, 0);
    EXPECT_EQ(app_->m_proxyState.DialUpConfigured, 0);
    EXPECT_EQ(ProxySetting().getDword("Lan Is Configured"), 1u);
    EXPECT_FALSE(app_->CatchingEnabled());

    fixtures::writeInternetSettings(true, kIEProxyServer);
    app_->SetCatchingEnabled(true);
    app_->LoadProxyState();
    EXPECT_EQ(app_->m_proxyState.LanConfigured, 1);
    EXPECT_EQ(app_->m_proxyState.IEProxySet, 1);
    EXPECT_TRUE(app_->CatchingEnabled());
}

}  // namespace
}  // namespace adsentry::testing
