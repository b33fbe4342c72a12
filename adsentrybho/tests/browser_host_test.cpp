// The browser helper object loaded the way the browser and the shell load it: real host
// processes on a machine laid down by the setup tool, a counter shared between them, and the
// blocker's hidden window told across processes when the last browser ended.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iterator>
#include <thread>

#include "adsentry/product.h"
#include "adsentrybho/adsentrybho.h"
#include "installed.h"
#include "platform/bus.h"
#include "platform/clock.h"
#include "platform/sync.h"
#include "platform/testing/host_process.h"

namespace {

namespace ui = platform::ui;
namespace bus = platform::bus;
using namespace std::chrono_literals;
using adsentry::testing::BlockerWindow;
using adsentry::testing::InstalledAdsentry;
using hosttest::HostProcess;

const std::string kBrowser = "C:\\Program Files\\Internet Explorer\\iexplore.exe";
const std::string kShell = "C:\\WINDOWS\\explorer.exe";
const std::string kBlocker = "C:\\Program Files\\Quorvane\\Popup Killer\\adsentry.exe";

std::string HelperLine(const std::string& what) {
    return "helper " + platform::com::toString(adsentrybho::kClassId) + ": " + what;
}
const std::string kLoaded = HelperLine("loaded");
const std::string kRefused =
    HelperLine("not loaded: A dynamic link library (DLL) initialization routine failed.");

class BrowserHostTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::error_code error;
        counter_ = platform::sync::SharedCounter::openNamed(adsentrybho::kBrowserCounterName, error);
        ASSERT_TRUE(counter_) << error.message();
    }
    // The blocker processes running on this machine, started by the helper object.
    std::vector<int> BlockerProcesses() const {
        std::vector<int> found;
        const auto program = std::filesystem::weakly_canonical(installed_.machine.host(kBlocker));
        for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
            std::error_code error;
            const auto exe = std::filesystem::read_symlink(entry.path() / "exe", error);
            if (!error && exe == program) {
                found.push_back(std::stoi(entry.path().filename().string()));
            }
        }
        return found;
    }

    // The programs are waited for in real time (the proxy engine's test support scales the
    // test process's clock).
    platform::clock::ScopedSource realTime_{platform::clock::makeSystemSource(1.0)};
    InstalledAdsentry installed_;
    platform::sync::SharedCounter counter_;
};

TEST_F(BrowserHostTest, BrowsersAreCountedAcrossProcessesAndTheShellIsRefused) {
    BlockerWindow blocker;  // the blocker started with Windows
    HostProcess shell(installed_.machine, kShell, "shell");
    ASSERT_TRUE(shell.waitFor("shell ready")) << shell.output();
    EXPECT_NE(shell.output().find(kRefused), std::string::npos) << shell.output();
    EXPECT_EQ(counter_.load(), 0);

    HostProcess first(installed_.machine, kBrowser, "first");
    ASSERT_TRUE(first.waitFor("browser ready")) << first.output();
    EXPECT_NE(first.output().find(kLoaded), std::string::npos) << first.output();
    // A blocker that ran before the first browser is never told to quit.
    EXPECT_EQ(counter_.load(), 2);
    HostProcess second(installed_.machine, kBrowser, "second");
    ASSERT_TRUE(second.waitFor("browser ready")) << second.output();
    EXPECT_EQ(counter_.load(), 3);

    // The refused load leaves the count alone when the shell ends.
    EXPECT_EQ(shell.close(), 0);
    EXPECT_EQ(counter_.load(), 3);
    EXPECT_EQ(first.close(), 0);
    EXPECT_NE(first.output().find("browser closed"), std::string::npos);
    EXPECT_EQ(counter_.load(), 2);
    EXPECT_EQ(second.close(), 0);
    EXPECT_EQ(counter_.load(), 1);
    blocker.RunUntil(adsentrybho::WM_BROWSERS_CLOSED, 500ms);
    EXPECT_EQ(blocker.Received(adsentrybho::WM_BROWSERS_CLOSED), 0);
    EXPECT_TRUE(BlockerProcesses().empty());
}

TEST_F(BrowserHostTest, WithoutTheBlockerAndNotStartedWithTheBrowserTheLoadIsRefused) {
    installed_.SetSetting("Startup", "2");
    HostProcess browser(installed_.machine, kBrowser, "browser");
    ASSERT_TRUE(browser.waitFor("browser ready")) << browser.output();
    EXPECT_NE(browser.output().find(kRefused), std::string::npos) << browser.output();
    EXPECT_EQ(browser.close(), 0);
    EXPECT_EQ(counter_.load(), 0);
    EXPECT_TRUE(BlockerProcesses().empty());
}

TEST_F(BrowserHostTest, TheBrowserStartsTheBlockerAndTellsItWhenItEnds) {
    installed_.SetSetting("Startup", "1");
    HostProcess browser(installed_.machine, kBrowser, "browser");
    ASSERT_TRUE(browser.waitFor("browser ready")) << browser.output();
    EXPECT_NE(browser.output().find(kLoaded), std::string::npos) << browser.output();
    EXPECT_EQ(counter_.load(), 1);
    // The blocker the helper object started serves its proxy.
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (!testsupport::ConnectTo(installed_.port).valid() &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(50ms);
    }
    const std::vector<int> started = BlockerProcesses();
    ASSERT_EQ(started.size(), 1u);
    // Started without arguments.
    std::ifstream cmdline("/proc/" + std::to_string(started[0]) + "/cmdline");
    std::string arguments((std::istreambuf_iterator<char>(cmdline)), {});
    EXPECT_EQ(std::count(arguments.begin(), arguments.end(), '\0'), 1) << arguments;

    // The last browser ends: its message reaches the blocker's hidden window, and the
    // blocker ends without asking.
    EXPECT_EQ(browser.close(), 0);
    EXPECT_EQ(counter_.load(), 0);
    const auto gone = std::chrono::steady_clock::now() + 60s;
    while (!BlockerProcesses().empty() && std::chrono::steady_clock::now() < gone) {
        std::this_thread::sleep_for(50ms);
    }
    if (!BlockerProcesses().empty()) {
        ADD_FAILURE() << "the blocker did not end when the last browser did";
        ::kill(started[0], SIGINT);
    }
}

}  // namespace
