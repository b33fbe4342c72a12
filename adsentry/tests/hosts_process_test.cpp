// Names through the blocker resolve by the machine's hosts file: the alias line the blocker
// writes reaches the blocker's origin, and with Block Ads the banner hosts of `hostse` resolve
// to 127.0.0.1 (here: to the test's origin on that address); without it they do not.
#include <chrono>
#include <thread>

#include "installed.h"

namespace adsentry::testing {
namespace {

constexpr const char* kNtHosts = "C:\\WINDOWS\\system32\\drivers\\etc\\hosts";
const std::string kPage = "<html><head><title>T</title></head><body>hi</body></html>";

testsupport::CurlResult Fetch(const InstalledAdsentry& adsentry, const std::string& url) {
    return testsupport::RunCurl({"--noproxy", "", "--max-time", "60", "-x",
                                 "http://127.0.0.1:" + std::to_string(adsentry.port), url});
}

TEST(AdsentryHostsProcess, TheAliasAndBannerHostsResolveThroughTheMachinesHostsFile) {
    Origin origin({{"/page.html", {"text/html", kPage}},
                   {"/ad-off.html", {"text/html", kPage}},
                   {"/ad-on.html", {"text/html", kPage}}});
    const std::string port = std::to_string(origin.Port());
    InstalledAdsentry adsentry;
    adsentry.SetSetting("PlayWave", "0");
    adsentry.Start();
    EXPECT_EQ(adsentry.Interrupt(), 0);  // the first run writes the alias line

    // Banner blocking off: the alias reaches the origin, the banner host does not.
    adsentry.Start("OK\n");
    auto alias = Fetch(adsentry, "http://QuorvaneRevarIzivar:" + port + "/page.html");
    ASSERT_EQ(alias.exitCode, 0);
    EXPECT_NE(alias.body.find(kPage), std::string::npos) << alias.body;
    Fetch(adsentry, "http://ads.doubleclick.net:" + port + "/ad-off.html");
    EXPECT_FALSE(origin.Requested("/ad-off.html"));
    EXPECT_EQ(adsentry.Interrupt(), 0);

    // Block Ads puts `hostse` in place: the banner host is the origin's now, at once.
    adsentry.Start("OK\ntray 1 menu\nBlock Ads\n");
    const std::string hostse =
        adsentry.machine.readFile(std::string(kInstalledFolder) + "\\hostse");
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (adsentry.machine.readFile(kNtHosts) != hostse &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_EQ(adsentry.machine.readFile(kNtHosts), hostse) << adsentry.Output();
    auto banner = Fetch(adsentry, "http://ads.doubleclick.net:" + port + "/ad-on.html");
    ASSERT_EQ(banner.exitCode, 0);
    EXPECT_NE(banner.body.find(kPage), std::string::npos) << banner.body;
    EXPECT_TRUE(origin.Requested("/ad-on.html"));
    alias = Fetch(adsentry, "http://quorvanerevarizivar:" + port + "/page.html");
    EXPECT_NE(alias.body.find(kPage), std::string::npos) << alias.body;
    EXPECT_EQ(adsentry.Interrupt(), 0);
}

}  // namespace
}  // namespace adsentry::testing
