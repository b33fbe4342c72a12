// Internet Explorer's LAN and dial-up connections pointed at the blocker and back, on the
// machine's Internet Settings.
#include <gtest/gtest.h>

#include "adsentry/browser_ie.h"
#include "platform/inet.h"
#include "platform/inet_connections.h"
#include "platform/testing/browser_fixtures.h"
#include "proxy_app_fixture.h"

namespace adsentry::testing {
namespace {

namespace fx = platform::testing;
namespace reg = platform::registry;
namespace inet = platform::inet;

// Starts each test from a LAN without a proxy and three dial-up records: "My ISP" naming another
// proxy, "Work VPN" pointed at the blocker and "Backup ISP" with none. The tests refer to them by
// row, 0 to 2, in the order they are written here.
class IEProxyTest : public ProxyConfigTest {
  protected:
    void SetUp() override {
        fx::writeInternetSettings(false, "");
        // Flag bit 1 means direct and bit 2 means a proxy server is used. A record with 1 ignores
        // the server it may name; 3 has both bits and uses it.
        fx::writeConnectionRecord("DefaultConnectionSettings", fx::connectionRecord(1, ""));
        fx::writeConnectionRecord("SavedLegacySettings", fx::connectionRecord(1, ""));
        fx::writeConnectionRecord("My ISP", fx::connectionRecord(1, "cache.isp:3128"));
        fx::writeConnectionRecord("Work VPN", fx::connectionRecord(3, kIEProxyServer));
        fx::writeConnectionRecord("Backup ISP", fx::connectionRecord(1, ""));
    }

    // Opens the key anew on each call; it is invalid once a test has deleted the tree.
    static reg::Key Settings() {
        return reg::root(reg::Root::CurrentUser).open(inet::kInternetSettingsKey);
    }
    // Marks locked rows with a star, so one comparison covers names, order and locks.
    static std::vector<std::string> Names(CIEConnectionList& list) {
        std::vector<std::string> out;
        for (const auto& c : list.Connections()) {
            out.push_back(c.name + (c.locked ? "*" : ""));
        }
        return out;
    }
};

// Runs the same three records through each mode. Set locks what already points at the blocker,
// Reset locks everything else, and Uninstall locks the same rows as Set.
TEST_F(IEProxyTest, TheListLocksWhatTheModeCannotChange) {
    CIEConnectionList set(app_);
    set.EnumDialUpConnections(ProxyListMode::Set);
    EXPECT_EQ(Names(set), (std::vector<std::string>{"My ISP", "Work VPN*", "Backup ISP"}));
    EXPECT_EQ(set.LockedTable(), (std::vector<int>{0, 1, 0}));
    EXPECT_EQ(set.ConnectionCount, 3u);
    EXPECT_EQ(set.LockedCount, 1);
    // Not the number of locked rows: in Set mode the count of configured connections stays 0
    // although "Work VPN" is one, while the other two modes count it.
    EXPECT_EQ(set.ConfiguredCount, 0);

    CIEConnectionList reset(app_);
    reset.EnumDialUpConnections(ProxyListMode::Reset);
    EXPECT_EQ(Names(reset), (std::vector<std::string>{"My ISP*", "Work VPN", "Backup ISP*"}));
    EXPECT_EQ(reset.LockedCount, 2);
    EXPECT_EQ(reset.ConfiguredCount, 1);

    CIEConnectionList uninstall(app_);
    uninstall.EnumDialUpConnections(ProxyListMode::Uninstall);
    EXPECT_EQ(Names(uninstall), (std::vector<std::string>{"My ISP", "Work VPN*", "Backup ISP"}));
    EXPECT_EQ(uninstall.ConfiguredCount, 1);
}

TEST_F(IEProxyTest, SetPointsTheLanAndTheTickedConnectionsAtTheBlocker) {
    CIEConnectionList list(app_);
    list.EnumDialUpConnections(ProxyListMode::Set);
    // Ticks row 2, "Backup ISP", only. The first argument of the set call covers the LAN and the
    // second the ticked dial-up connections.
    list.Connections()[2].checked = 1;
    EXPECT_TRUE(list.SetIEProxy(true, true));

    EXPECT_EQ(Settings().getDword("ProxyHttp1.1"), 1u);
    EXPECT_EQ(Settings().getDword("ProxyEnable"), 1u);
    EXPECT_EQ(Settings().getString("ProxyServer"), "http=QuorvaneRevarIzivar:8100");
    // The empty name reads the LAN record; both it and the ticked connection must go from flags 1
    // to 3.
    for (const char* name : {"", "Backup ISP"}) {
        auto record = inet::connectionOptions(name);
        ASSERT_TRUE(record) << name;
        EXPECT_EQ(record->flags, 3u) << name;
        EXPECT_EQ(record->proxyServer, "http=QuorvaneRevarIzivar:8100") << name;
        EXPECT_EQ(record->proxyBypass, "local") << name;
    }
    // An unticked connection keeps its own proxy, even though its record could have been changed
    // in this mode.
    EXPECT_EQ(inet::connectionOptions("My ISP")->proxyServer, "cache.isp:3128");
    EXPECT_EQ(app_.state.LanConfigured, 1);
    EXPECT_EQ(app_.state.DialUpConfigured, 1);
    EXPECT_EQ(RegistryFlag(kLanConfiguredValue), 1);
    EXPECT_EQ(RegistryFlag(kDialUpConfiguredValue), 1);
    EXPECT_TRUE(list.IsIEProxySet());
    EXPECT_TRUE(app_.messages.empty());
    // The running browsers are told.
    EXPECT_EQ(inet::recordedNotices().size(), 1u);
}

// "My ISP" is rewritten to point at the blocker too, giving two configured rows. The flag is
// raised by hand in memory and in the registry so that its fall can be seen in both places.
TEST_F(IEProxyTest, DialUpFlagFallsWithTheLastConfiguredConnectionOnly) {
    fx::writeConnectionRecord("My ISP", fx::connectionRecord(3, kIEProxyServer));
    app_.state.DialUpConfigured = 1;
    SetRegistryFlag(kDialUpConfiguredValue, 1);
    CIEConnectionList list(app_);
    list.EnumDialUpConnections(ProxyListMode::Reset);
    ASSERT_EQ(list.ConfiguredCount, 2);
    for (auto& c : list.Connections()) {
        // Locked rows stay unticked; in Reset mode that leaves "My ISP" and "Work VPN" to be
        // reset.
        c.checked = c.locked ? 0 : 1;
    }
    // The first reset fails: the flag stays, and the failure is told.
    platform::registry::current().setFault([](const reg::FaultQuery& q) {
        // Refuses only the write of the "My ISP" record. "Work VPN" can still be written, which
        // makes the reset fail halfway.
        return q.operation == reg::Operation::SetValue && q.value == "My ISP"
                   ? reg::Status::AccessDenied
                   : reg::Status::Success;
    });
    EXPECT_FALSE(list.ResetIEProxy(false, true));
    platform::registry::current().setFault({});
    ASSERT_EQ(app_.messages.size(), 1u);
    EXPECT_EQ(app_.messages[0].text, "Error, Failed to reset Internet Explorer proxy setting.");
    EXPECT_EQ(app_.messages[0].caption, "Quorvane Popup Killer");
    EXPECT_EQ(app_.messages[0].style, 0x10u);
    // Only the row that was really reset is taken off, 2 to 1. While the count is above 0 the
    // dial-up flag has to stay, or the remaining connection would no longer be known as set.
    EXPECT_EQ(list.ConfiguredCount, 1);
    EXPECT_EQ(app_.state.DialUpConfigured, 1);
    EXPECT_EQ(RegistryFlag(kDialUpConfiguredValue), 1);
    // The failure on row 0 does not stop row 1: its flags went from 3 to 1, the proxy bit cleared.
    EXPECT_EQ(inet::connectionOptions("Work VPN")->flags, 1u);
    EXPECT_EQ(Settings().getDword("ProxyHttp1.1"), 0u);

    // The second run resets the last one, and only then does the flag fall.
    list.Connections()[1].checked = 0;
    // Row 1 is done and no longer ticked, so this run retries "My ISP" alone. The count goes from
    // 1 to 0 and the flag falls in memory and in the registry.
    EXPECT_TRUE(list.ResetIEProxy(false, true));
    EXPECT_EQ(app_.state.DialUpConfigured, 0);
    EXPECT_EQ(RegistryFlag(kDialUpConfiguredValue), 0);
}

TEST_F(IEProxyTest, AFailedSetIsToldAndLeavesTheFlags) {
    CIEConnectionList list(app_);
    list.EnumDialUpConnections(ProxyListMode::Set);
    reg::current().setReadOnly(reg::Root::CurrentUser, true);
    EXPECT_FALSE(list.SetIEProxy(true, false));
    reg::current().setReadOnly(reg::Root::CurrentUser, false);
    ASSERT_EQ(app_.messages.size(), 1u);
    EXPECT_EQ(app_.messages[0].text, "Error, Failed to set Internet Explorer proxy setting.");
    EXPECT_EQ(app_.state.LanConfigured, 0);
    // -1 rather than 0: no flag was stored at all, where a completed reset stores 0.
    EXPECT_EQ(RegistryFlag(kLanConfiguredValue), -1);
    EXPECT_FALSE(list.IsIEProxySet());

    // The settings change but their record in the blocker's key cannot be kept.
    app_.messages.clear();
    reg::current().setFault([](const reg::FaultQuery& q) {
        return q.within(std::string("HKEY_CURRENT_USER\\") + std::string(kProxySettingKey)) &&
                       q.operation == reg::Operation::SetValue
                   ? reg::Status::AccessDenied
                   : reg::Status::Success;
    });
    // This time Internet Settings accepts the change and only the blocker's own key refuses. The
    // call still fails with one message, and the flag in memory stays down like the stored one.
    EXPECT_FALSE(list.SetIEProxy(true, false));
    reg::current().setFault({});
    EXPECT_EQ(app_.messages.size(), 1u);
    EXPECT_EQ(app_.state.LanConfigured, 0);
}

TEST_F(IEProxyTest, WithoutInternetSettingsNothingIsDoneOrTold) {
    reg::root(reg::Root::CurrentUser).deleteTree(inet::kInternetSettingsKey);
    CIEConnectionList list(app_);
    list.EnumDialUpConnections(ProxyListMode::Set);
    EXPECT_EQ(list.ConnectionCount, 0u);
    // Having nothing to set counts as success. The key must not be created along the way, which
    // the check after the messages confirms.
    EXPECT_TRUE(list.SetIEProxy(true, true));
    EXPECT_TRUE(app_.messages.empty());
    EXPECT_FALSE(reg::root(reg::Root::CurrentUser).open(inet::kInternetSettingsKey));
    EXPECT_EQ(app_.state.LanConfigured, 0);
}

// The switch comes first: with it off, even records with flags 3 do not count. With it on, either
// the exact, case-sensitive server string or one record with flags 3 is enough.
TEST_F(IEProxyTest, InternetExplorerCountsAsSetByItsSwitchAndServerOrAConnection) {
    struct Case {
        const char* name;
        bool enable;
        std::string server;
        std::uint32_t lanFlags;
        std::uint32_t vpnFlags;
        bool set;
    };
    const Case cases[] = {
        {"ProxyServer names the blocker", true, std::string(kIEProxyServer), 1, 1, true},
        {"proxy switched off, LAN record still set", false, std::string(kIEProxyServer), 3, 3,
         false},
        {"another server, a dial-up connection set", true, "cache:80", 1, 3, true},
        {"another server, the LAN record set", true, "cache:80", 3, 1, true},
        {"another server, nothing set", true, "cache:80", 1, 1, false},
        {"lower case", true, "http=quorvanerevarizivar:8100", 1, 1, false},
    };
    for (const Case& c : cases) {
        fx::writeInternetSettings(c.enable, c.server);
        fx::writeConnectionRecord("DefaultConnectionSettings",
                                  fx::connectionRecord(c.lanFlags, kIEProxyServer));
        // Each case names the blocker as server in both records, so only the flags decide. With 1
        // and 1 the name alone does not make a connection count.
        fx::writeConnectionRecord("Work VPN", fx::connectionRecord(c.vpnFlags, kIEProxyServer));
        // The list is asked without enumerating first; the answer comes from the current settings
        // and records, not from its rows.
        EXPECT_EQ(CIEConnectionList(app_).IsIEProxySet(), c.set) << c.name;
    }
}

}  // namespace
}  // namespace adsentry::testing
