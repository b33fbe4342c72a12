// Opera 6 and 7: their settings files found through Opera's registry values and folders,
// pointed at the blocker and back.
#include <gtest/gtest.h>

#include "adsentry/browser_opera.h"
#include "platform/fs.h"
#include "platform/machine.h"
#include "platform/testing/browser_fixtures.h"
#include "proxy_app_fixture.h"

namespace adsentry::testing {
namespace {

namespace fx = platform::testing;
namespace machine = platform::machine;
namespace reg = platform::registry;

const std::string kOpera6 = "C:\\Program Files\\Opera6";
const std::string kOpera7 = "C:\\Program Files\\Opera7";
const std::string kUserIni =
    "C:\\Documents and Settings\\Tester\\Application Data\\Opera\\Opera7\\profile\\opera6.ini";
// "HTTP Server" without an equals sign is the form of an entry with no server. A reset has to
// restore exactly this, as the set and reset test compares the file with this text again.
const std::string kIni = "[User Prefs]\r\nLanguage=en\r\n[Proxy]\r\nUse HTTP=0\r\nHTTP Server\r\n";
const std::string kSetIni = "[User Prefs]\r\nLanguage=en\r\n[Proxy]\r\nUse HTTP=1\r\n"
                            "HTTP Server=QuorvaneRevarIzivar:8100\r\n";

using OperaTest = ProxyConfigTest;

// An explicit Multi User entry decides alone: 0 takes the program folder's file, and 1 the user's
// file even when it is missing. Without the entry a missing user file falls back to the program
// folder's, and if that is missing too, the user's path is reported.
TEST_F(OperaTest, Opera7sFileFollowsItsInstallation) {
    struct Case {
        const char* name;
        std::string defaults;  // OperaDef6.ini; "-" for none
        bool userFile;
        bool programFile;
        int code;
        std::string file;
    };
    const std::string programIni = kOpera7 + "\\profile\\opera6.ini";
    const Case cases[] = {
        {"single user", "[System]\r\nMulti User=0\r\n", true, true, 0, programIni},
        {"multi user", "[System]\r\nMulti User=1\r\n", true, true, 0, kUserIni},
        {"no entry, no user file", "[System]\r\n", false, true, 0, programIni},
        {"no defaults file, no user file", "-", false, true, 0, programIni},
        {"multi user without its file", "[System]\r\nMulti User=1\r\n", false, true, 2, kUserIni},
        {"nothing at all", "-", false, false, 2, kUserIni},
    };
    for (const Case& c : cases) {
        // A new machine for each case keeps files of one case from being found in the next.
        fx::TempMachine m;
        fx::installOpera7(kOpera7, c.defaults == "-" ? "" : c.defaults);
        // Removes the file that the installation made, so that "no defaults file" is tested apart
        // from a file without the entry.
        if (c.defaults == "-") {
            std::filesystem::remove(m.host(kOpera7 + "\\OperaDef6.ini"));
        }
        if (c.userFile) {
            fx::addOperaProfile("Opera7", kIni);
        }
        if (c.programFile) {
            m.writeFile(programIni, kIni);
        }
        // The two numbers choose the versions, Opera 6 and then Opera 7. Only Opera 7 is looked
        // for here; code 0 means its file was found and 2 that it is missing.
        COperaProxyConfig opera(app_, 0, 1);
        EXPECT_EQ(opera.LocateOperaIni(), c.code) << c.name;
        EXPECT_EQ(opera.Opera7File(), c.file) << c.name;
    }

    // The same multi-user choice on Windows 98 leads to the application data under the Windows
    // folder, since there is no profile folder per user.
    fx::TempMachine win98(machine::versions::windows98());
    fx::installOpera7(kOpera7, "[System]\r\nMulti User=1\r\n");
    win98.writeFile("C:\\WINDOWS\\Application Data\\Opera\\Opera7\\profile\\opera6.ini", kIni);
    COperaProxyConfig opera(app_, 0, 1);
    EXPECT_EQ(opera.LocateOperaIni(), 0);
    EXPECT_EQ(opera.Opera7File(), "C:\\WINDOWS\\Application Data\\Opera\\Opera7\\profile\\opera6.ini");
}

TEST_F(OperaTest, AMissingFileOrRegistryValueChangesNeitherVersion) {
    // Both versions are asked for but neither is installed, which gives a single message that
    // names no version.
    COperaProxyConfig none(app_, 1, 1);
    EXPECT_EQ(none.SetOperaProxy("QuorvaneRevarIzivar", "8100"), 0);
    ASSERT_EQ(app_.messages.size(), 1u);
    EXPECT_EQ(app_.messages[0].text,
              "Error, Failed to set Opera proxy setting because Opera key doesn't exist in the "
              "Registry.");

    fx::installOpera7(kOpera7, "[System]\r\nMulti User=1\r\n");
    fx::addOperaProfile("Opera7", kIni);
    const std::string opera6 = fx::installOpera6(kOpera6, kIni);
    // Opera 6 stays registered while its file is gone, so the failure is about the file and not
    // about the registry.
    std::filesystem::remove(machine_.host(opera6));
    app_.messages.clear();
    COperaProxyConfig both(app_, 1, 1);
    EXPECT_EQ(both.SetOperaProxy("QuorvaneRevarIzivar", "8100"), 0);
    ASSERT_EQ(app_.messages.size(), 1u);
    EXPECT_EQ(app_.messages[0].text, "Error, Failed to set Opera 6 proxy setting because " + opera6 +
                                        " doesn't exist.");
    // Opera 7 could have been set, but its file is unchanged: both files are located before either
    // is written, so one missing file leaves no half-done set.
    EXPECT_EQ(machine_.readFile(kUserIni), kIni);
    EXPECT_EQ(RegistryFlag(kOpera7ConfiguredValue), -1);

    app_.messages.clear();
    // Now both files are missing; they are told together in one message and not in two.
    std::filesystem::remove(machine_.host(kUserIni));
    EXPECT_EQ(COperaProxyConfig(app_, 1, 1).ResetOperaProxy(), 0);
    EXPECT_EQ(app_.messages.at(0).text,
              "Error, Failed to reset Opera 6 and Opera 7 proxy setting because " + opera6 +
                  " and " + kUserIni + " don't exist.");
}

TEST_F(OperaTest, SetAndResetBothVersionsWithTheirFlags) {
    const std::string opera6 = fx::installOpera6(kOpera6, kIni);
    // The default settings of Opera 7 name the blocker from the start, while the user's own file
    // below has its proxy off. The detection steps further down depend on this difference.
    fx::installOpera7(kOpera7, "[System]\r\nMulti User=1\r\n[Proxy]\r\nUse HTTP=1\r\n"
                               "HTTP Server=QuorvaneRevarIzivar:8100\r\n");
    // Uses bare line feeds, which must survive the rewrite: only the value of the switch may
    // change, not the line ends.
    fx::addOperaProfile("Opera7", "[Proxy]\nUse HTTP=0\n");

    COperaProxyConfig set(app_, 1, 1);
    EXPECT_EQ(set.SetOperaProxy("QuorvaneRevarIzivar", "8100"), 1);
    EXPECT_EQ(machine_.readFile(opera6), kSetIni);
    // A section without a server line keeps lacking one.
    EXPECT_EQ(machine_.readFile(kUserIni), "[Proxy]\nUse HTTP=1\n");
    EXPECT_EQ(app_.state.Opera6Configured, 1);
    EXPECT_EQ(app_.state.Opera7Configured, 1);
    EXPECT_EQ(RegistryFlag(kOpera6ConfiguredValue), 1);
    EXPECT_EQ(RegistryFlag(kOpera7ConfiguredValue), 1);

    // Opera 7 counts as set through its default settings.
    app_.state = {};
    // The flags were cleared just before, so they can come back only from what the settings files
    // say.
    COperaProxyConfig(app_, 1, 1).DetectOperaConfigured();
    EXPECT_EQ(app_.state.Opera6Configured, 1);
    EXPECT_EQ(app_.state.Opera7Configured, 1);
    app_.uninstall = true;
    app_.state = {};
    COperaProxyConfig(app_, 1, 1).DetectOperaConfigured();
    // In uninstall mode the default settings no longer count. The user's file has its switch on
    // but names no server, so Opera 7 is not seen as set.
    EXPECT_EQ(app_.state.Opera7Configured, 0);
    // Has to be put back before the reset, which is meant to run here as an ordinary one and store
    // the lowered flags.
    app_.uninstall = false;

    COperaProxyConfig reset(app_, 1, 1);
    EXPECT_EQ(reset.ResetOperaProxy(), 1);
    EXPECT_EQ(machine_.readFile(opera6), kIni);
    // The reset reaches the default settings too and leaves the Multi User entry alone; a blocker
    // left in them would keep Opera 7 counting as set.
    EXPECT_EQ(machine_.readFile(kOpera7 + "\\OperaDef6.ini"),
              "[System]\r\nMulti User=1\r\n[Proxy]\r\nUse HTTP=0\r\nHTTP Server\r\n");
    // A completed reset stores 0, unlike the -1 that the failing cases see when no flag was
    // written.
    EXPECT_EQ(RegistryFlag(kOpera6ConfiguredValue), 0);
    EXPECT_EQ(RegistryFlag(kOpera7ConfiguredValue), 0);
    EXPECT_TRUE(app_.messages.empty());
}

TEST_F(OperaTest, AFileThatCannotBeWrittenIsToldAndKeepsItsFlag) {
    const std::string opera6 = fx::installOpera6(kOpera6, kIni);
    ASSERT_EQ(platform::fs::setAttributes(opera6, machine::attributes::kReadOnly),
              platform::fs::Error::None);
    // Only Opera 6 is chosen here, so a failure to write one file is seen without the checks on a
    // second version.
    EXPECT_EQ(COperaProxyConfig(app_, 1, 0).SetOperaProxy("QuorvaneRevarIzivar", "8100"), 0);
    ASSERT_EQ(app_.messages.size(), 1u);
    EXPECT_EQ(app_.messages[0].text,
              "Error, Failed to set Opera proxy setting because " + opera6 + " can't be written.");
    // The refused write leaves the file as it was, and the flag is raised neither in memory nor in
    // the registry.
    EXPECT_EQ(machine_.readFile(opera6), kIni);
    EXPECT_EQ(app_.state.Opera6Configured, 0);
    EXPECT_EQ(RegistryFlag(kOpera6ConfiguredValue), -1);
}

}  // namespace
}  // namespace adsentry::testing
