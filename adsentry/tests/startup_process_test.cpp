// Start-up of adsentry.exe as a real process on machines laid down by the setup tool: the
// first run, a second start, the hidden window that other programs find through the bus,
// and the hosts file.
#include <chrono>
#include <filesystem>
#include <thread>

#include "adsentry/browser_state.h"
#include "adsentry/product.h"
#include "adsentry/resource.h"
#include "installed.h"
#include "platform/atomic_file.h"
#include "platform/bus.h"
#include "platform/fs.h"
#include "platform/profile.h"
#include "platform/registry.h"

namespace adsentry::testing {
namespace {

namespace attributes = platform::machine::attributes;
namespace reg = platform::registry;

constexpr const char* kNtHosts = "C:\\WINDOWS\\system32\\drivers\\etc\\hosts";

reg::Key ProductKey() {
    return reg::root(reg::Root::CurrentUser).open(kProductKey);
}

std::string Installed(const std::string& name) {
    return std::string(kInstalledFolder) + "\\" + name;
}

// The helper programs' way of ending the blocker: a post to its hidden window.
void BrowsersClosed(const InstalledAdsentry& adsentry) {
    const auto hidden = adsentry.HiddenWindow();
    ASSERT_TRUE(hidden);
    EXPECT_TRUE(platform::bus::postMessage(*hidden, WM_BROWSERS_CLOSED, 0, 0,
                                           adsentry.machine.root()));
}

TEST(AdsentryStartup, TheFirstRunBacksUpAsksAndAddsTheAlias) {
    InstalledAdsentry::Options fresh;
    fresh.configureBrowser = false;  // as the installer leaves it
    InstalledAdsentry adsentry(fresh);
    const std::string hostsBefore = adsentry.machine.readFile(kNtHosts);
    ASSERT_FALSE(hostsBefore.empty());
    reg::root(reg::Root::CurrentUser)
        .create("Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings\\Zones\\3")
        .setDword("1200", 3);

    adsentry.Start("no\nok\n");
    // Asked about Internet Explorer, which does not point at the blocker, in these words.
    const std::string console = adsentry.Output();
    EXPECT_NE(console.find("[Quorvane Popup Killer] (information)\n"
                           "You have Internet Explorer browser installed,but you haven't "
                           "configured the proxy settings\n"
                           "Do you want to configure proxy settings now?\n"
                           "NOTE: The program will not work properly unless you configure the "
                           "proxy settings\n"
                           "Click Yes to start the wizard\n"
                           "No to hide this message box forever.\n"
                           "Answer [Yes] [No]: "),
              std::string::npos)
        << console;
    EXPECT_NE(console.find("WARNING\nProxy is not configured for some or all of your installed "
                           "browsers and the program will not work properly with unconfigured "
                           "browsers\n"),
              std::string::npos)
        << console;

    // The backups the uninstall helper restores, then the alias in the hosts file.
    EXPECT_EQ(ProductKey().getDword("FirstRun", 7), 0u);
    EXPECT_EQ(adsentry.machine.readFile(Installed("mHosts")), hostsBefore);
    EXPECT_EQ(platform::profile::readInt(Installed("acRs.ini"), "Internet", "1200", -1), 3);
    const std::string hosts = adsentry.machine.readFile(kNtHosts);
    EXPECT_NE(hosts.find("127.0.0.1\tQuorvaneRevarIzivar\r\n"), std::string::npos) << hosts;
    std::uint32_t bits = 0;
    ASSERT_EQ(platform::fs::attributes(kNtHosts, bits), platform::fs::Error::None);
    EXPECT_EQ(bits & attributes::kSettable,
              attributes::kArchive | attributes::kSystem | attributes::kHidden | attributes::kReadOnly);

    // Found by its title from this process, as the helpers find it; it ends without asking.
    BrowsersClosed(adsentry);
    EXPECT_EQ(adsentry.WaitForExit(), 0);
    EXPECT_EQ(ProductKey().getString("Wizard Message"), "N");
    EXPECT_FALSE(adsentry.HiddenWindow());
}

TEST(AdsentryStartup, ASecondStartEndsSilently) {
    InstalledAdsentry adsentry;
    adsentry.Start();
    const InstalledAdsentry::Run second = adsentry.StartAgain();
    EXPECT_EQ(second.exitCode, 0);
    EXPECT_EQ(second.output, "");
    int hiddenWindows = 0;
    for (const auto& window : platform::bus::listWindows(adsentry.machine.root())) {
        hiddenWindows += window.title == kInstanceNameDefault ? 1 : 0;
    }
    EXPECT_EQ(hiddenWindows, 1);
    EXPECT_EQ(adsentry.Interrupt(), 0);
}

TEST(AdsentryStartup, AMissingHostsFileIsMadeWithTheCommentLine) {
    InstalledAdsentry adsentry;
    std::filesystem::remove(adsentry.machine.host(kNtHosts));
    adsentry.Start();
    EXPECT_EQ(adsentry.machine.readFile(kNtHosts),
              "// Created By Quorvane Popup Killer.\r\n127.0.0.1\tQuorvaneRevarIzivar\r\n");
    EXPECT_EQ(adsentry.Interrupt(), 0);
}

TEST(AdsentryStartup, AMissingHostsFileOf9xIsMadeFromTheSample) {
    InstalledAdsentry::Options win98;
    win98.os = platform::machine::versions::windows98();
    InstalledAdsentry adsentry(win98);
    const std::string sample = adsentry.machine.readFile("C:\\WINDOWS\\hosts.sam");
    ASSERT_FALSE(sample.empty());
    adsentry.Start();
    std::string expected = sample;
    if (expected.back() != '\n') {
        expected += "\r\n";
    }
    EXPECT_EQ(adsentry.machine.readFile("C:\\WINDOWS\\hosts"),
              expected + "127.0.0.1\tQuorvaneRevarIzivar\r\n");
    EXPECT_EQ(adsentry.Interrupt(), 0);
}

// A first run whose FirstRun could not be cleared (a full or read-only registry) comes again
// at the next start. By then Block Ads has put the banner list in the hosts file: the backups
// the first run made, which the uninstall helper restores, stay as they were.
TEST(AdsentryStartup, ALaterFirstRunKeepsTheBackupsOfTheFirst) {
    InstalledAdsentry::Options fresh;
    fresh.configureBrowser = false;
    InstalledAdsentry adsentry(fresh);
    const std::string hostsBefore = adsentry.machine.readFile(kNtHosts);
    reg::root(reg::Root::CurrentUser)
        .create("Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings\\Zones\\3")
        .setDword("1200", 3);
    adsentry.Start("no\nok\ntray 1 menu\nBlock Ads\n");
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (adsentry.machine.readFile(kNtHosts) != adsentry.machine.readFile(Installed("hostse")) &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_EQ(adsentry.machine.readFile(kNtHosts), adsentry.machine.readFile(Installed("hostse")))
        << adsentry.Output();
    EXPECT_EQ(adsentry.Interrupt(), 0);
    ASSERT_EQ(adsentry.machine.readFile(Installed("mHosts")), hostsBefore);

    reg::root(reg::Root::CurrentUser).create(kProductKey).setDword("FirstRun", 1);
    reg::root(reg::Root::CurrentUser)
        .create("Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings\\Zones\\3")
        .setDword("1200", 0);
    adsentry.Start();
    EXPECT_EQ(adsentry.Interrupt(), 0);
    EXPECT_EQ(adsentry.machine.readFile(Installed("mHosts")), hostsBefore);
    EXPECT_EQ(platform::profile::readInt(Installed("acRs.ini"), "Internet", "1200", -1), 3);
}

// An acRs.ini that is no backup of the zones (another program's file of that name) is no
// reason to keep it: the first run writes the zones of the laid-down machine in its place.
TEST(AdsentryStartup, AFirstRunReplacesAnAcRsIniThatHoldsNoZones) {
    InstalledAdsentry adsentry;
    adsentry.machine.writeFile(Installed("acRs.ini"), "[Old]\r\nx=1\r\n");
    adsentry.Start();
    EXPECT_EQ(adsentry.Interrupt(), 0);
    EXPECT_EQ(adsentry.machine.readFile(Installed("acRs.ini")),
              "[Local Intranet]\r\n1001=1\r\n1004=3\r\n1201=3\r\n1200=0\r\n1405=0\r\n"
              "[Trusted Sites]\r\n1001=0\r\n1004=1\r\n1201=1\r\n1200=0\r\n1405=0\r\n"
              "[Internet]\r\n1001=1\r\n1004=3\r\n1201=3\r\n1200=0\r\n1405=0\r\n"
              "[Restricted Sites]\r\n1001=3\r\n1004=3\r\n1201=3\r\n1200=3\r\n1405=3\r\n");
    EXPECT_EQ(ProductKey().getDword("FirstRun", 7), 0u);
}

// The bytes the files of a folder tree hold.
std::uintmax_t BytesUnder(const std::filesystem::path& folder) {
    std::uintmax_t bytes = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file() && !entry.is_symlink()) {
            bytes += entry.file_size();
        }
    }
    return bytes;
}

// Block Ads when the hosts file cannot be replaced (drive C: full): the user is told, and the
// tray menu, the setting and the hosts file stay as they were.
TEST(AdsentryStartup, BlockAdsThatCannotReplaceTheHostsFileIsToldAndChangesNothing) {
    InstalledAdsentry adsentry;
    adsentry.Start();
    EXPECT_EQ(adsentry.Interrupt(), 0);  // the first run's backups and the alias are made
    const std::string hosts = adsentry.machine.readFile(kNtHosts);
    ASSERT_LT(hosts.size() + 100, adsentry.machine.readFile(Installed("hostse")).size());
    // What drive C: may still take: a hundred bytes.
    const std::filesystem::path ini = adsentry.machine.root() / "machine.ini";
    std::string text;
    std::error_code error;
    ASSERT_TRUE(platform::readFile(ini, text, error)) << error.message();
    const std::size_t drive = text.find("[Drive C]\n");
    ASSERT_NE(drive, std::string::npos) << text;
    text.insert(drive + 10, "Quota = " +
                                std::to_string(BytesUnder(adsentry.machine.host("C:\\")) + 100) +
                                "\n");
    ASSERT_FALSE(platform::replaceFile(ini, text));
    platform::machine::reset();

    // The tray notice of a later start first, then Block Ads from the tray menu.
    adsentry.Start("OK\ntray 1 menu\nBlock Ads\nok\ntray 1 menu\n");
    const auto menus = [&] {
        const std::string out = adsentry.Output();
        std::size_t count = 0;
        for (std::size_t at = out.find("[Menu]\n"); at != std::string::npos;
             at = out.find("[Menu]\n", at + 1)) {
            ++count;
        }
        return count;
    };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (menus() < 2 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_EQ(adsentry.Interrupt(), 0);
    const std::string out = adsentry.Output();
    const std::size_t told = out.find(
        "(error)\nBanner blocking could not be switched: the hosts file could not be replaced.\n" +
        std::string(kNtHosts) + ": ");
    ASSERT_NE(told, std::string::npos) << out;
    const std::size_t menu = out.find("[Menu]\n", told);
    ASSERT_NE(menu, std::string::npos) << out;
    EXPECT_NE(out.find("  Block Ads\n", menu), std::string::npos) << out;
    EXPECT_EQ(out.find("Block Ads (checked)", menu), std::string::npos) << out;
    EXPECT_EQ(adsentry.machine.readFile(kNtHosts), hosts);
    EXPECT_EQ(platform::profile::readString(Installed("QVINI.ini"), kSettingsSection, "BannerBlock",
                                            "(missing)"),
              "0");
}

}  // namespace
}  // namespace adsentry::testing
