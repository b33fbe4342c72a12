// Netscape/Mozilla profiles found in the user's Mozilla folder and in registry.dat, pointed
// at the blocker and back through their user.js.
#include <gtest/gtest.h>

#include "adsentry/browser_netscape.h"
#include "platform/fs.h"
#include "platform/machine.h"
#include "platform/testing/browser_fixtures.h"
#include "proxy_app_fixture.h"

namespace adsentry::testing {
namespace {

namespace fx = platform::testing;
namespace machine = platform::machine;

const std::string kMozilla = "C:\\Documents and Settings\\Tester\\Application Data\\Mozilla\\";
// Names another proxy but has no network.proxy.type line, so a profile with these preferences
// alone does not count as set.
const std::string kOtherPrefs = "user_pref(\"browser.startup.homepage\", \"about:blank\");\r\n"
                                "user_pref(\"network.proxy.http\", \"cache.isp\");\r\n"
                                "user_pref(\"network.proxy.http_port\", 3128);\r\n";
const std::string kSetLines = "user_pref(\"network.proxy.http\", \"QuorvaneRevarIzivar\");\r\n"
                              "user_pref(\"network.proxy.http_port\", 8100);\r\n"
                              "user_pref(\"network.proxy.type\", 1);";
const std::string kResetLines = "user_pref(\"network.proxy.http\", \"\");\r\n"
                                "user_pref(\"network.proxy.http_port\", 0);\r\n"
                                "user_pref(\"network.proxy.type\", 0);";

class NetscapeTest : public ProxyConfigTest {
  protected:
    static std::vector<std::string> Rows(CNetscapeProfileList& list) {
        std::vector<std::string> out;
        for (const auto& p : list.Profiles()) {
            out.push_back(p.name + (p.locked ? "*" : ""));
        }
        return out;
    }
    // Ticks what the mode allows and clears the rest, as locked rows must not be changed.
    static void TickAll(CNetscapeProfileList& list) {
        for (auto& p : list.Profiles()) {
            p.checked = p.locked ? 0 : 1;
        }
    }
};

TEST_F(NetscapeTest, TheMozillaFolderFollowsTheWindowsVersion) {
    struct Case {
        machine::OsVersion os;
        const char* folder;
    };
    const Case cases[] = {
        {machine::versions::windows98(), "C:\\WINDOWS\\Application Data\\Mozilla\\"},
        {machine::versions::windowsNt4(), "C:\\WINNT\\Profiles\\Tester\\Application Data\\Mozilla\\"},
        {machine::versions::windows2000(),
         "C:\\Documents and Settings\\Tester\\Application Data\\Mozilla\\"},
        {{2, 6, 0, 6000, ""}, ""},
    };
    for (const Case& c : cases) {
        // Stands in as the current machine for one case only, while app_ stays the same. The
        // folder must therefore be worked out from the machine at the time of the call.
        fx::TempMachine other(c.os);
        EXPECT_EQ(CNetscapeProfileList(app_).MozillaFolder(), c.folder) << c.os.major;
    }
}

TEST_F(NetscapeTest, ProfilesComeFromPlainFoldersAndFromRegistryDat) {
    fx::addMozillaProfile("default", "a1b2c3d4.slt", kOtherPrefs);
    // Holds the other proxy first and the blocker's lines after it. The profile is expected to
    // count as set, so the later line for the same preference wins.
    fx::addMozillaProfile("work", "w0rk.slt", kOtherPrefs + kSetLines + "\r\n");
    fx::addMozillaProfile("archived", "arch.slt", kOtherPrefs);
    // A folder with the archive attribute is passed over by the folder search, and registry.dat
    // does not name this one either, so "archived" must not show up.
    ASSERT_EQ(platform::fs::setAttributes(kMozilla + "Profiles\\archived",
                                          machine::attributes::kArchive),
              platform::fs::Error::None);
    // Lies outside the Mozilla folder, as "home" does, so only registry.dat can lead to it.
    fx::addMozillaProfileIn("C:\\Moz\\travel\\t1.slt", kOtherPrefs);
    fx::addMozillaProfileIn("C:\\Netscape\\home\\h1.slt", kSetLines);
    // "default" is found both ways and must be listed once. "nosalt" has a path that stops at the
    // profile name, without a .slt folder, and is left out.
    fx::writeMozillaRegistry({{"default", kMozilla + "Profiles\\default\\a1b2c3d4.slt"},
                              {"travel", "C:\\Moz\\travel\\t1.slt"},
                              {"home", "C:\\Netscape\\home\\h1.slt"},
                              {"nosalt", "C:\\Netscape\\nosalt"}});

    CNetscapeProfileList set(app_);
    set.EnumProfiles(ProxyListMode::Set);
    // Profiles from the folder search come first, then those that registry.dat adds. Tests and
    // callers that go by row depend on this order.
    EXPECT_EQ(Rows(set), (std::vector<std::string>{"default", "work*", "travel", "home*"}));
    EXPECT_EQ(set.Profiles()[3].path, "C:\\Netscape\\home\\h1.slt");
    EXPECT_EQ(set.ProfileCount, 4);
    EXPECT_EQ(set.LockedCount, 2);
    EXPECT_EQ(set.LockedTable(), (std::vector<int>{0, 1, 0, 1}));

    CNetscapeProfileList reset(app_);
    reset.EnumProfiles(ProxyListMode::Reset);
    // The stars are the reverse of those in Set mode: only "work" and "home" have anything to
    // reset, which also gives the configured count of 2.
    EXPECT_EQ(Rows(reset), (std::vector<std::string>{"default*", "work", "travel*", "home"}));
    EXPECT_EQ(reset.ConfiguredCount, 2);
    EXPECT_TRUE(CNetscapeProfileList(app_).IsAnyProfileSet());
}

TEST_F(NetscapeTest, SetWritesUserJsAndTakesOneProxyLineFromPrefsJs) {
    const std::string prefs = fx::addMozillaProfile("default", "a1b2c3d4.slt", kOtherPrefs,
                                                    "user_pref(\"browser.cache.disk.capacity\", "
                                                    "1000);\r\nuser_pref(\"network.proxy.type\", 0);\r\n");
    fx::installMozilla();
    CNetscapeProfileList list(app_);
    list.EnumProfiles(ProxyListMode::Set);
    ASSERT_FALSE(list.IsAnyProfileSet());
    TickAll(list);
    list.SetProfilesProxy("QuorvaneRevarIzivar", "8100");

    // Unrelated lines of user.js are kept in front. The old network.proxy.type line is taken out
    // before the three new lines are added, so the file never holds two values for it.
    EXPECT_EQ(machine_.readFile(kMozilla + "Profiles\\default\\a1b2c3d4.slt\\user.js"),
              "user_pref(\"browser.cache.disk.capacity\", 1000);\r\n" + kSetLines);
    // Only the network.proxy.http line is gone. The port 3128 may stay, because user.js overrides
    // it when the browser starts.
    EXPECT_EQ(machine_.readFile(prefs), "user_pref(\"browser.startup.homepage\", \"about:blank\");\r\n"
                                       "user_pref(\"network.proxy.http_port\", 3128);\r\n");
    EXPECT_EQ(app_.state.NetscapeConfigured, 1);
    EXPECT_EQ(RegistryFlag(kNetscapeConfiguredValue), 1);
    EXPECT_EQ(list.ProfileWritten, 1);
    EXPECT_TRUE(app_.messages.empty());
    // What the browser will use now points at the blocker.
    EXPECT_TRUE(CNetscapeProfileList(app_).IsAnyProfileSet());
}

TEST_F(NetscapeTest, ResetLowersTheFlagWithTheLastConfiguredProfile) {
    fx::addMozillaProfile("default", "a1.slt", kOtherPrefs, kSetLines);
    fx::addMozillaProfile("work", "w1.slt", kOtherPrefs, kSetLines);
    SetRegistryFlag(kNetscapeConfiguredValue, 1);
    app_.state.NetscapeConfigured = 1;
    CNetscapeProfileList list(app_);
    list.EnumProfiles(ProxyListMode::Reset);
    ASSERT_EQ(list.ConfiguredCount, 2);
    // Ticks one of two configured profiles, so the first reset brings the count from 2 to 1 and
    // the flag must stay up.
    list.Profiles()[0].checked = 1;
    list.ResetProfilesProxy();
    EXPECT_EQ(machine_.readFile(kMozilla + "Profiles\\default\\a1.slt\\user.js"), kResetLines);
    // A reset works through user.js alone; prefs.js keeps its foreign proxy lines, unlike in a
    // set.
    EXPECT_EQ(machine_.readFile(kMozilla + "Profiles\\default\\a1.slt\\prefs.js"), kOtherPrefs);
    EXPECT_EQ(list.ProfileWritten, 1);
    EXPECT_EQ(RegistryFlag(kNetscapeConfiguredValue), 1);

    // Moves the tick to the second profile on the same list. The count then reaches 0, and the
    // flag falls in memory and in the registry.
    list.Profiles()[0].checked = 0;
    list.Profiles()[1].checked = 1;
    list.ResetProfilesProxy();
    EXPECT_EQ(app_.state.NetscapeConfigured, 0);
    EXPECT_EQ(RegistryFlag(kNetscapeConfiguredValue), 0);
    EXPECT_FALSE(CNetscapeProfileList(app_).IsAnyProfileSet());
}

// No row is ticked here: in uninstall mode the profiles to reset are chosen by their being set,
// not by a tick.
TEST_F(NetscapeTest, TheUninstallHelperResetsEverySetProfileAndKeepsItsFlag) {
    fx::addMozillaProfile("default", "a1.slt", kOtherPrefs, kSetLines);
    fx::addMozillaProfile("plain", "p1.slt", kOtherPrefs);
    app_.uninstall = true;
    app_.state.NetscapeConfigured = 1;
    CNetscapeProfileList list(app_);
    list.EnumProfiles(ProxyListMode::Uninstall);
    list.ResetProfilesProxy();
    EXPECT_EQ(machine_.readFile(kMozilla + "Profiles\\default\\a1.slt\\user.js"), kResetLines);
    // "plain" never pointed at the blocker, so it is given no reset lines.
    EXPECT_EQ(machine_.readFile(kMozilla + "Profiles\\plain\\p1.slt\\user.js"), "");
    EXPECT_EQ(list.ConfiguredCount, 0);
    // The count has reached 0, which outside uninstall mode would lower the flag. Here it stays as
    // it was, and nothing is stored in the registry.
    EXPECT_EQ(app_.state.NetscapeConfigured, 1);
    EXPECT_EQ(RegistryFlag(kNetscapeConfiguredValue), -1);
}

TEST_F(NetscapeTest, FilesThatCannotBeWrittenAreToldAndNothingCountsAsSet) {
    fx::addMozillaProfile("gone", "g1.slt", "");
    machine_.writeFile(kMozilla + "Profiles\\gone\\g1.slt\\prefs.js", "");
    // Writing the file and then removing it leaves the profile's folder in place with no prefs.js
    // in it, whatever the fixture made.
    std::filesystem::remove(machine_.host(kMozilla + "Profiles\\gone\\g1.slt\\prefs.js"));
    const std::string prefs = fx::addMozillaProfile("locked", "l1.slt", kOtherPrefs, "// mine\r\n");
    const std::string user = kMozilla + "Profiles\\locked\\l1.slt\\user.js";
    ASSERT_EQ(platform::fs::setAttributes(user, machine::attributes::kReadOnly),
              platform::fs::Error::None);

    CNetscapeProfileList list(app_);
    list.EnumProfiles(ProxyListMode::Set);
    TickAll(list);
    list.SetProfilesProxy("QuorvaneRevarIzivar", "8100");
    // Each profile fails on its own: the missing prefs.js of "gone" does not keep "locked" from
    // being tried. Messages come in row order.
    ASSERT_EQ(app_.messages.size(), 2u);
    EXPECT_EQ(app_.messages[0].text,
              "Error, Failed to set Netscape's profile gone proxy setting because " + kMozilla +
                  "Profiles\\gone\\g1.slt\\prefs.js doesn't exist.");
    EXPECT_EQ(app_.messages[1].text, "Error, Failed to set Netscape's profile locked proxy setting "
                                    "because " + user + " can't be written.");
    EXPECT_EQ(app_.messages[1].style, 0x10u);
    EXPECT_EQ(machine_.readFile(user), "// mine\r\n");
    // With user.js refused, the proxy line in prefs.js must not be removed either, or the profile
    // would lose its old proxy without getting the new one.
    EXPECT_EQ(machine_.readFile(prefs), kOtherPrefs);
    EXPECT_EQ(list.ProfileWritten, 0);
    EXPECT_EQ(app_.state.NetscapeConfigured, 0);
    EXPECT_EQ(RegistryFlag(kNetscapeConfiguredValue), -1);

    // A read-only prefs.js that would lose a line stops the set before user.js changes.
    app_.messages.clear();
    ASSERT_EQ(platform::fs::setAttributes(user, 0), platform::fs::Error::None);
    // Turns the obstacle round: user.js can be written now, prefs.js cannot.
    ASSERT_EQ(platform::fs::setAttributes(prefs, machine::attributes::kReadOnly),
              platform::fs::Error::None);
    list.SetProfilesProxy("QuorvaneRevarIzivar", "8100");
    // The ticks still hold, so "gone" fails again as message 0 and "locked" is message 1.
    ASSERT_EQ(app_.messages.size(), 2u);
    EXPECT_NE(app_.messages[1].text.find(prefs + " can't be written."), std::string::npos);
    EXPECT_EQ(machine_.readFile(user), "// mine\r\n");
    EXPECT_EQ(list.ProfileWritten, 0);
}

}  // namespace
}  // namespace adsentry::testing
