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

testsupport::CurlResult fetch(const InstalledAdsentry& adsentry, const std::string& url) {
    return testsupport::runCurl({"--noproxy", "", "--max-time", "60", "-x",
                                 "http://127.0.0.1:" + std::to_string(adsentry.port), url});
}

TEST(AdsentryHostsProcess, TheAliasAndBannerHostsResolveThroughTheMachinesHostsFile) {
    Origin origin({{"/page.html", {"text/html", kPage}},
                   {"/ad-off.html", {"text/html", kPage}},
                   {"/ad-on.html", {"text/html", kPage}}});
    const std::string port = std::to_string(origin.port());
    InstalledAdsentry adsentry;
    adsentry.setSetting("PlayWave", "0");
    adsentry.start();
    EXPECT_EQ(adsentry.interrupt(), 0);  // the first run writes the alias line

    // Banner blocking off: the alias reaches the origin, the banner host does not.
    adsentry.start("OK\n");
    auto alias = fetch(adsentry, "http://QuorvaneRevarIzivar:" + port + "/page.html");
    ASSERT_EQ(alias.exitCode, 0);
    EXPECT_NE(alias.body.find(kPage), std::string::npos) << alias.body;
    fetch(adsentry, "http://ads.doubleclick.net:" + port + "/ad-off.html");
    EXPECT_FALSE(origin.requested("/ad-off.html"));
    EXPECT_EQ(adsentry.interrupt(), 0);

    // Block Ads puts `hostse` in place: the banner host is the origin's now, at once.
    adsentry.start("OK\ntray 1 menu\nBlock Ads\n");
    const std::string hostse =
        adsentry.machine.readFile(std::string(kInstalledFolder) + "\\hostse");
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (adsentry.machine.readFile(kNtHosts) != hostse &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_EQ(adsentry.machine.readFile(kNtHosts), hostse) << adsentry.output();
    auto banner = fetch(adsentry, "http://ads.doubleclick.net:" + port + "/ad-on.html");
    ASSERT_EQ(banner.exitCode, 0);
    EXPECT_NE(banner.body.find(kPage), std::string::npos) << banner.body;
    EXPECT_TRUE(origin.requested("/ad-on.html"));
    alias = fetch(adsentry, "http://quorvanerevarizivar:" + port + "/page.html");
    EXPECT_NE(alias.body.find(kPage), std::string::npos) << alias.body;
    EXPECT_EQ(adsentry.interrupt(), 0);
}

}  // namespace
}  // namespace adsentry::testing
