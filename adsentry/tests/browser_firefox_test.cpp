// A real Mozilla-family browser follows what the proxy wizard writes: headless Firefox ESR on
// the profile folder the wizard set loads a page through the blocker's proxy and gets it back
// with the page script; after the wizard's reset the same browser goes direct.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <deque>
#include <filesystem>
#include <functional>
#include <random>
#include <thread>

#include "adsentry/app.h"
#include "adsentry/browser_app.h"
#include "adsentry/browser_detection.h"
#include "adsentry/proxy_wizard.h"
#include "adsentry/proxy_wizard_resource.h"
#include "installed.h"
#include "platform/testing/browser_fixtures.h"
#include "platform/testing/scripted_host.h"
#include "platform/testing/scripted_user.h"
#include "platform/testing/user_input.h"
#include "platform/ui/host.h"
#include "platform/ui/sheet.h"
#include "platform/ui/window_table.h"

namespace adsentry::testing {
namespace {

namespace fx = platform::testing;
namespace ui = platform::ui;
using namespace std::chrono_literals;

// Has to agree with the folder and salt names handed to addMozillaProfile in the test below. The
// host path derived from it is what Firefox gets as its profile, so a mismatch would start the
// browser on a folder the wizard never wrote to.
const std::string kProfile = "C:\\Documents and Settings\\Tester\\Application Data\\Mozilla\\"
                             "Profiles\\default\\k2m4x9qa.slt";

// The page reports whether it came with the blocker's page script.
const std::string kPage =
    "<html><head><title>Offer</title></head><body><p>content</p>"
    "<script>new Image().src = '/report?guard=' + (window.qvPopupGuard ? 'yes' : 'no');"
    "</script></body></html>";

// Where the alias host of the proxy settings leads in this test: a loopback address of its
// own on the port the wizard names, relayed to the blocker's proxy wherever it listens.
class AliasRelay {
  public:
    explicit AliasRelay(std::uint16_t target) : target_(target) {
        std::mt19937 random(std::random_device{}());
        for (int attempt = 0; attempt < 50 && listener_ < 0; ++attempt) {
            address_ = "127.0.0." + std::to_string(2 + random() % 250);
            const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_in at{};
            at.sin_family = AF_INET;
            // The port stays fixed because the wizard writes 8100 into the profile; only the
            // address is free to vary when the port is already taken on one of them.
            at.sin_port = htons(8100);
            ::inet_pton(AF_INET, address_.c_str(), &at.sin_addr);
            const int yes = 1;
            ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
            // An address whose port is in use fails here; its socket is closed and the next
            // attempt draws another one.
            if (::bind(fd, reinterpret_cast<sockaddr*>(&at), sizeof at) == 0 &&
                ::listen(fd, 16) == 0) {
                listener_ = fd;
            } else {
                ::close(fd);
            }
        }
        // A failure is recorded but does not leave the constructor, and the accepter still starts.
        // poll ignores a negative descriptor, so with listener_ at -1 the loop merely times out
        // until stop_ is set.
        EXPECT_GE(listener_, 0) << "no loopback address with a free port 8100";
        accepter_ = std::thread([this] { AcceptLoop(); });
    }
    // The order matters. The accepter is joined first because it alone appends to relays_; after
    // that the vector can be walked without a lock. The listener is closed last, when no thread
    // polls it any more.
    ~AliasRelay() {
        stop_ = true;
        accepter_.join();
        for (std::thread& t : relays_) {
            t.join();
        }
        ::close(listener_);
    }
    const std::string& Address() const { return address_; }
    int Connections() const { return connections_; }

  private:
    // Wakes at least every 50 ms so that a set stop_ is noticed even when no browser connects.
    // Finished relay threads stay in relays_ until the destructor joins them.
    void AcceptLoop() {
        while (!stop_) {
            pollfd p{listener_, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0) {
                continue;
            }
            const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0) {
                continue;
            }
            // Counted before the blocker's proxy is contacted, so Connections() tells how often
            // the browser used the alias, even if the onward connection then fails.
            ++connections_;
            // The descriptor is captured by value and belongs to the relay thread from here on;
            // Relay closes it on every path.
            relays_.emplace_back([this, client] { Relay(client); });
        }
    }
    // Copies bytes both ways between browser and blocker on one thread. If the blocker cannot be
    // reached, the loop is skipped and the browser just sees its connection closed.
    void Relay(int client) {
        const int server = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in at{};
        at.sin_family = AF_INET;
        at.sin_port = htons(target_);
        at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(server, reinterpret_cast<sockaddr*>(&at), sizeof at) == 0) {
            pollfd ends[2] = {{client, POLLIN, 0}, {server, POLLIN, 0}};
            char buffer[16384];
            bool open = true;
            while (open && !stop_) {
                if (::poll(ends, 2, 50) <= 0) {
                    continue;
                }
                for (int i = 0; i < 2 && open; ++i) {
                    // Hang-ups and errors are read too: read then returns 0 or -1, which ends the
                    // relay. Testing POLLIN alone could leave the loop spinning on a dead end.
                    if (ends[i].revents & (POLLIN | POLLHUP | POLLERR)) {
                        const ssize_t n = ::read(ends[i].fd, buffer, sizeof buffer);
                        // Data from end i goes to end 1 - i: client (0) to server (1) and back.
                        // End of stream, an error or a short send on either side closes both
                        // directions. MSG_NOSIGNAL keeps a vanished peer from killing the test
                        // process with SIGPIPE.
                        open = n > 0 && ::send(ends[1 - i].fd, buffer, static_cast<size_t>(n),
                                               MSG_NOSIGNAL) == n;
                    }
                }
            }
        }
        ::close(server);
        ::close(client);
    }

    std::uint16_t target_;
    std::string address_;
    int listener_ = -1;
    std::atomic<bool> stop_{false};
    std::atomic<int> connections_{0};
    std::thread accepter_;
    std::vector<std::thread> relays_;
};

// Loads `url` in headless Firefox ESR on the profile folder; its exit code.
int LoadInFirefox(const std::filesystem::path& profile, const std::string& url) {
    // A home folder beside the profile keeps the browser's other files inside the test's machine
    // folder and away from the home of whoever runs the test.
    const std::filesystem::path home = profile.parent_path() / "home";
    std::filesystem::create_directories(home);
    // Taking a screenshot makes headless Firefox load the page, write the picture and exit, so the
    // requests of the page can be checked once this returns. The picture itself is not looked at.
    const Output run = RunCollecting(
        "firefox-esr",
        {"--headless", "--no-remote", "--profile", profile.string(), "--screenshot",
         (home / "page.png").string(), url},
        {"HOME=" + home.string(), "MOZ_CRASHREPORTER_DISABLE=1"}, 120s);
    return run.exitCode;
}

// Members are destroyed in reverse order, so hostGuard_ goes before the host_ it refers to. Keep
// it declared after host_.
class FirefoxTest : public ::testing::Test {
  protected:
    // Runs the wizard on the installed blocker's settings, as its user does.
    void RunWizard(bool setMode, std::deque<std::function<void()>> steps) {
        // Each run builds its own app and reads the settings back from the registry, so the reset
        // run sees what the set run stored and not leftovers in memory.
        CAdsentryApp app(std::string(kInstalledFolder) + "\\adsentry.exe");
        ASSERT_EQ(app.LoadRegistrySettings(), 0);
        // The page that opens the wizard refreshes the browser proxy state first.
        CAdsentryProxyConfig config(app);
        LoadProxyState(config);
        // Each step is one user action, carried out while the sheet is up. The steps must
        // therefore end with the button that closes it.
        fx::ScriptedUser user(std::move(steps));
        RunProxySettingSheet(app, nullptr, setMode);
        EXPECT_EQ(host_.pending(), 0u);
    }
    // The cast to a reference throws std::bad_cast if the front window is not a property sheet, so
    // a step that runs at the wrong moment does not click into another window.
    static ui::PropertySheet& Wizard() {
        return dynamic_cast<ui::PropertySheet&>(*ui::topLevelWindows().front());
    }
    // The page is looked up when the click happens, not when the step is built; that is why the
    // same helper serves the page after Next.
    static void Click(unsigned id) { ui::user::click(*Wizard().activePage()->item(id)); }
    static void Press(unsigned button) { ui::user::click(*Wizard().button(button)); }

    InstalledAdsentry installed_;
    ui::ScriptedHost host_{[](const std::string& what) { ADD_FAILURE() << what; }};
    ui::ScopedHost hostGuard_{host_};
};

TEST_F(FirefoxTest, FirefoxFollowsTheWizardThroughTheBlockerAndBackToDirect) {
    ASSERT_FALSE(FindOnPath("firefox-esr").empty())
        << "Firefox ESR is not installed (Debian package firefox-esr)";
    // Must exist before the profile is written, since the address it managed to bind goes into the
    // profile's preferences.
    AliasRelay relay(installed_.port);
    fx::installMozilla("Mozilla Firefox ESR");
    // The test's own preferences: the alias host leads to the relay, and loopback addresses
    // (the test's origin) may go through a proxy.
    fx::addMozillaProfile("default", "k2m4x9qa.slt",
                          "user_pref(\"network.dns.forceResolve\", \"" + relay.Address() +
                              "\");\n"
                              "user_pref(\"network.proxy.allow_hijacking_localhost\", true);\n"
                              "user_pref(\"browser.shell.checkDefaultBrowser\", false);\n"
                              "user_pref(\"datareporting.policy.dataSubmissionEnabled\", false);\n");
    const std::filesystem::path profile = installed_.machine.host(kProfile);
    // Both reports have an answer, so the test can tell a page without the script from a page that
    // never ran.
    Origin origin({{"/page.html", {"text/html", kPage}}, {"/report?guard=yes", {"text/plain", ""}},
                   {"/report?guard=no", {"text/plain", ""}}});

    // The answer is queued before the wizard runs because the box opens while the sheet is still
    // in control; RunWizard then checks that no answer is left over.
    host_.answerMessageBox(ui::id::kOk, "Netscape proxy has been set successfully.");
    RunWizard(true, {[] { Click(wizard::kChooseNetscape); },
                     [] { Press(ui::id::kNext); },
                     [] { Click(wizard::kCheckAll); },
                     [] { Press(ui::id::kNext); },
                     [] { Press(ui::id::kFinish); }});
    installed_.Start();
    ASSERT_EQ(LoadInFirefox(profile, origin.Url("/page.html")), 0);
    EXPECT_TRUE(origin.Requested("/report?guard=yes"));
    EXPECT_FALSE(origin.Requested("/report?guard=no"));
    EXPECT_GT(relay.Connections(), 0);

    // The blocker keeps running through the reset and the second load. A direct page therefore
    // comes from the changed preferences and not from a proxy that has gone away.
    host_.answerMessageBox(ui::id::kOk, "Netscape settings will take effect from the second launch");
    RunWizard(false, {[] { Click(wizard::kChooseNetscape); },
                      [] { Press(ui::id::kNext); },
                      [] { Click(wizard::kCheckAll); },
                      [] { Press(ui::id::kNext); },
                      [] { Press(ui::id::kFinish); }});
    // Taken after the reset and before the second load, so the equality below means that this load
    // opened no connection through the alias.
    const int proxied = relay.Connections();
    ASSERT_EQ(LoadInFirefox(profile, origin.Url("/page.html")), 0);
    EXPECT_TRUE(origin.Requested("/report?guard=no"));
    EXPECT_EQ(relay.Connections(), proxied);
    EXPECT_EQ(installed_.Interrupt(), 0);
}

}  // namespace
}  // namespace adsentry::testing
