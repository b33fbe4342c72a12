// The popup blocker's proxy end to end: adsentry.exe started on a laid-down machine, curl
// through it against origins the test runs.
#include <sys/resource.h>

#include <cctype>
#include <filesystem>
#include <thread>

#include "adsentry/popup_guard.h"
#include "adsentry/product.h"
#include "installed.h"
#include "platform/profile.h"
#include "platform/registry.h"
#include "platform/text.h"

namespace adsentry::testing {
namespace {

namespace reg = platform::registry;

const std::string kPage = "<html><head><title>T</title></head><body>hi</body></html>";
// Image bytes that happen to hold zero bytes and markup.
const std::string kImage("\x89PNG\r\n\x1a\n\0\0<html><body><script>\xff\x00\x01", 27);

std::string SettingsFile() {
    return std::string(kInstalledFolder) + "\\QVINI.ini";
}

// The value of the first header line of that name.
std::string HeaderValue(const std::string& headers, const std::string& name) {
    const std::string lower = platform::text::toLower(headers);
    const std::string wanted = platform::text::toLower("\n" + name + ":");
    const std::size_t at = lower.find(wanted);
    if (at == std::string::npos) {
        return "(none)";
    }
    const std::size_t from = headers.find_first_not_of(' ', at + wanted.size());
    return headers.substr(from, headers.find_first_of("\r\n", from) - from);
}

// The page script as installed, filled in as the program fills it.
std::string InstalledScript(const InstalledAdsentry& adsentry, bool playWave) {
    const std::string script =
        adsentry.machine.readFile(std::string(kInstalledFolder) + "\\QVBlk.js");
    EXPECT_FALSE(script.empty());
    return FillPopupGuardScript(script, playWave, std::string(kInstalledFolder) + "\\PopUp.wav");
}

std::string ProxyUrl(const InstalledAdsentry& adsentry) {
    return "http://127.0.0.1:" + std::to_string(adsentry.port);
}

// The threads ("task") or the open descriptors ("fd") of a process.
int CountOf(int pid, const char* what) {
    std::error_code error;
    std::filesystem::directory_iterator it("/proc/" + std::to_string(pid) + "/" + what, error);
    int count = 0;
    for (; !error && it != std::filesystem::directory_iterator(); it.increment(error)) {
        ++count;
    }
    return count;
}

TEST(AdsentryProcess, PagesGetThePageScriptAndEverythingElsePassesUnchanged) {
    Origin origin({{"/page.html", {"text/html", kPage}}, {"/logo.png", {"image/png", kImage}}});
    InstalledAdsentry adsentry;
    adsentry.SetSetting("DisplayOnTop", "01");  // read as 1, written back as "1"
    adsentry.Start();

    auto page = testsupport::RunCurl({"--noproxy", "", "-x", ProxyUrl(adsentry), "-H",
                                      "Accept-Encoding: gzip, deflate", origin.Url("/page.html")});
    ASSERT_EQ(page.exitCode, 0);
    std::string withSound = kPage;
    withSound.insert(kPage.find("<head>") + 6, "<BGSOUND ID='RQ_beep'>");
    EXPECT_EQ(page.body, InstalledScript(adsentry, true) + withSound);
    EXPECT_EQ(HeaderValue(page.headers, "Content-Length"), std::to_string(page.body.size()));
    ASSERT_EQ(origin.Requests().size(), 1u);
    const std::string request = origin.Requests()[0];
    EXPECT_EQ(request.rfind("GET /page.html HTTP/1.1\r\n", 0), 0u) << request;
    EXPECT_EQ(request.find("gzip"), std::string::npos) << request;

    auto image =
        testsupport::RunCurl({"--noproxy", "", "-x", ProxyUrl(adsentry), origin.Url("/logo.png")});
    ASSERT_EQ(image.exitCode, 0);
    EXPECT_EQ(image.body, kImage);
    EXPECT_EQ(HeaderValue(image.headers, "Content-Length"), std::to_string(kImage.size()));

    // Ctrl+C: it ends in order, its settings saved.
    EXPECT_EQ(adsentry.Interrupt(), 0);
    reg::Key key = reg::root(reg::Root::CurrentUser).open(kProductKey);
    EXPECT_EQ(key.getDword("FirstRun", 5), 0u);
    EXPECT_EQ(key.getString("Wizard Message"), "N");  // every browser points at the blocker
    EXPECT_EQ(platform::profile::readString(SettingsFile(), kSettingsSection, "DisplayOnTop", ""),
              "1");
    EXPECT_EQ(platform::profile::readInt(SettingsFile(), kSettingsSection, "PopupPort", 0),
              adsentry.port);
}

TEST(AdsentryProcess, TheGatewayTakesEveryRequestWhileEnabled) {
    Origin gateway({{"http://site.invalid/x.html", {"text/html", kPage}}});
    InstalledAdsentry adsentry;
    adsentry.SetSetting("GatewayEnable", "1");
    adsentry.SetSetting("GatewayIP", "127.0.0.1");
    adsentry.SetSetting("GatewayPort", std::to_string(gateway.Port()));
    adsentry.SetSetting("PlayWave", "0");
    adsentry.Start();

    auto page = testsupport::RunCurl(
        {"--noproxy", "", "-x", ProxyUrl(adsentry), "http://site.invalid/x.html"});
    ASSERT_EQ(page.exitCode, 0);
    EXPECT_EQ(page.body, InstalledScript(adsentry, false) + kPage);  // no sound element
    EXPECT_TRUE(gateway.Requested("http://site.invalid/x.html"));

    auto tunnel = testsupport::RunCurl(
        {"--noproxy", "", "-p", "-x", ProxyUrl(adsentry), "https://site.invalid/"});
    EXPECT_NE(tunnel.exitCode, 0);  // the gateway refuses it
    EXPECT_TRUE(gateway.Requested("site.invalid:443"));
    EXPECT_EQ(adsentry.Interrupt(), 0);
}

TEST(AdsentryProcess, ClientsThatLeaveASilentSiteLockNobodyOutAndGiveBackWhatTheyHeld) {
    using namespace std::chrono_literals;
    Origin origin({{"/page.html", {"text/html", kPage}}});
    // A site that takes every connection and never answers.
    platform::net::Socket silent = platform::net::Socket::createTcp();
    ASSERT_TRUE(silent.bind({platform::net::kLoopbackAddress, 0}));
    ASSERT_TRUE(silent.listen(platform::net::kMaxBacklog));
    InstalledAdsentry adsentry;
    adsentry.SetSetting("PlayWave", "0");
    // Settled first: the sheet closed to the tray, for which it reads the texts of the tray
    // menu, as its menu then shows. (The sanitizers of a test build take a descriptor the
    // first time they check the type of a failed open's error.)
    adsentry.Start("close\ntray menu\n");
    const std::string settled = "32771  Show Quorvane Popup Killer";
    for (int i = 0; i < 300 && adsentry.Output().find(settled) == std::string::npos; ++i) {
        std::this_thread::sleep_for(100ms);
    }
    ASSERT_NE(adsentry.Output().find(settled), std::string::npos) << adsentry.Output();
    auto fetch = [&] {
        return testsupport::RunCurl({"--noproxy", "", "--max-time", "30", "-x",
                                     ProxyUrl(adsentry), origin.Url("/page.html")});
    };
    // A page first: what the program takes for good on its first request counts as its own.
    ASSERT_EQ(fetch().exitCode, 0);
    std::this_thread::sleep_for(200ms);
    const int pid = adsentry.ProcessId();
    const int threads = CountOf(pid, "task");
    const int descriptors = CountOf(pid, "fd");
    ASSERT_GT(threads, 0);
    ASSERT_GT(descriptors, 0);
    // A low open-file limit: room for some fifty connections, each with its site.
    rlimit limit{};
    ASSERT_EQ(::prlimit(pid, RLIMIT_NOFILE, nullptr, &limit), 0);
    limit.rlim_cur = static_cast<rlim_t>(descriptors + 100);
    ASSERT_EQ(::prlimit(pid, RLIMIT_NOFILE, &limit, nullptr), 0);

    // Clients that each send a request to the silent site and close, keeping no socket.
    const std::string request = "GET http://127.0.0.1:" +
                                std::to_string(silent.localEndpoint()->port) +
                                "/ HTTP/1.1\r\n\r\n";
    for (int i = 0; i < 600; ++i) {
        platform::net::Socket client = testsupport::ConnectTo(adsentry.port);
        ASSERT_TRUE(client.valid()) << "client " << i;
        ASSERT_TRUE(testsupport::SendAll(client, request)) << "client " << i;
    }
    // Everyone else is still served.
    for (int i = 0; i < 5; ++i) {
        auto page = fetch();
        EXPECT_EQ(page.exitCode, 0) << "request " << i;
        EXPECT_NE(page.body.find(kPage), std::string::npos) << "request " << i;
    }
    // The connections of the clients that left end after the idle time (1.2 s at the tests'
    // time scale), and give back their threads and descriptors.
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while ((CountOf(pid, "task") > threads || CountOf(pid, "fd") > descriptors) &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(50ms);
    }
    EXPECT_GT(CountOf(pid, "task"), 0) << "the program ended";
    EXPECT_LE(CountOf(pid, "task"), threads);
    EXPECT_LE(CountOf(pid, "fd"), descriptors);
    EXPECT_EQ(adsentry.Interrupt(), 0);
}

TEST(AdsentryProcess, ServesWithItsInputClosedUntilCtrlC) {
    Origin origin({{"/page.html", {"text/html", kPage}}});
    InstalledAdsentry adsentry;
    adsentry.StartWithInputClosed();
    auto page = testsupport::RunCurl(
        {"--noproxy", "", "-x", ProxyUrl(adsentry), origin.Url("/page.html")});
    ASSERT_EQ(page.exitCode, 0);
    EXPECT_EQ(page.body.find(InstalledScript(adsentry, true)), 0u);
    EXPECT_EQ(adsentry.Output().find("Unknown command"), std::string::npos) << adsentry.Output();
    EXPECT_EQ(adsentry.Interrupt(), 0);
}

}  // namespace
}  // namespace adsentry::testing
