// A real browser through the popup blocker: headless Chromium loads a page that opens a popup
// when it has loaded.
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "adsentry/product.h"
#include "installed.h"

namespace adsentry::testing {
namespace {

using namespace std::chrono_literals;

const std::string kPage =
    "<html><head><title>Offer</title></head>"
    "<body onload=\"window.open('/popup.html', 'ad', 'width=300,height=200')\">"
    "<p>content</p></body></html>";
const std::string kPopup = "<html><head><title>Popup</title></head><body>ad</body></html>";

std::string ChromiumProgram() {
    for (const char* name : {"chromium", "chromium-browser"}) {
        if (!FindOnPath(name).empty()) {
            return name;
        }
    }
    return {};
}

// A folder of its own for one browser run: its profile and its home.
class Scratch {
  public:
    Scratch() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "qv-browser-XXXXXX").string();
        path = ::mkdtemp(pattern.data());
    }
    ~Scratch() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    std::filesystem::path path;
};

// Loads `url` in headless Chromium, through the proxy on `proxyPort` unless it is 0, and
// returns the document as the page's scripts left it.
Output LoadPage(const std::string& browser, const std::string& url, int proxyPort) {
    Scratch scratch;
    std::filesystem::create_directories(scratch.path / "profile");
    std::vector<std::string> args = {"--headless",
                                     "--no-sandbox",
                                     "--disable-gpu",
                                     "--no-first-run",
                                     "--disable-background-networking",
                                     "--disable-component-update",
                                     "--disable-sync",
                                     "--user-data-dir=" + (scratch.path / "profile").string(),
                                     "--disable-popup-blocking"};
    if (proxyPort != 0) {
        args.push_back("--proxy-server=http://127.0.0.1:" + std::to_string(proxyPort));
        args.push_back("--proxy-bypass-list=<-loopback>");
    } else {
        args.push_back("--no-proxy-server");
    }
    args.push_back("--dump-dom");
    args.push_back(url);
    const std::string home = scratch.path.string();
    return RunCollecting(browser, args,
                         {"HOME=" + home, "XDG_CONFIG_HOME=" + home + "/.config",
                          "XDG_CACHE_HOME=" + home + "/.cache"},
                         120s);
}

TEST(Browser, ThePopupOfAPageIsStoppedAndMarkedInTheTitle) {
    const std::string browser = ChromiumProgram();
    ASSERT_FALSE(browser.empty()) << "chromium is not installed (Debian package chromium)";
    Origin origin({{"/page.html", {"text/html", kPage}}, {"/popup.html", {"text/html", kPopup}}});
    InstalledAdsentry adsentry;
    adsentry.Start();

    Output blocked = LoadPage(browser, origin.Url("/page.html"), adsentry.port);
    ASSERT_EQ(blocked.exitCode, 0) << blocked.out;
    EXPECT_TRUE(origin.Requested("/page.html"));
    EXPECT_NE(blocked.out.find("qvPopupGuard"), std::string::npos) << blocked.out;
    EXPECT_NE(blocked.out.find("<title>Offer" + std::string(kPopupMarker) + "</title>"),
              std::string::npos)
        << blocked.out;
    EXPECT_FALSE(origin.Requested("/popup.html"));
    EXPECT_EQ(adsentry.Interrupt(), 0);

    // Without the proxy the same page does open its popup.
    Output open = LoadPage(browser, origin.Url("/page.html"), 0);
    ASSERT_EQ(open.exitCode, 0);
    EXPECT_EQ(open.out.find("qvPopupGuard"), std::string::npos);
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (!origin.Requested("/popup.html") && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(50ms);
    }
    EXPECT_TRUE(origin.Requested("/popup.html"));
}

}  // namespace
}  // namespace adsentry::testing
