// veilproxy.exe as its user runs it: a temporary machine laid down by the setup tool, the
// program started from its folder there, the browsers pointed at it and taken back, the
// options saved when the session ends, a second start, and a port already taken.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/inet.h"
#include "platform/process.h"
#include "platform/registry.h"
#include "platform/testing/browser_fixtures.h"
#include "platform/testing/immutable_file.h"
#include "platform/testing/temp_machine.h"
#include "platform/testing/terminal.h"
#include "platform/url_cache.h"
#include "proxyengine/testing/support.h"
#include "veilproxy/options_file.h"

namespace {

namespace reg = platform::registry;
namespace fx = platform::testing;
using namespace std::chrono_literals;

constexpr const char* kFolder = "C:\\Program Files\\Quorvane\\Anonymous Surfer";
constexpr const char* kProgram = "C:\\Program Files\\Quorvane\\Anonymous Surfer\\veilproxy.exe";
constexpr std::uint16_t kPort = 8100;
constexpr auto kLimit = 60s;

class InstalledSurfer : public ::testing::Test {
  protected:
    InstalledSurfer()
        : hub_([this](testsupport::LoopbackServer&, platform::net::Socket&) { ++hubProbes_; }) {
        std::error_code error;
        platform::process::Process setup = platform::process::start(
            QV_SETUP_PROGRAM, {"--root", machine_.root().string()}, error);
        EXPECT_EQ(setup.valid() ? setup.wait() : -1, 0) << "the setup tool failed";
        machine_.writeFile(std::string(kFolder) + "\\Block\\AnonPS.txt",
                          "127.0.0.1:" + std::to_string(hub_.Port()) + "\r\n");
        fx::writeInternetSettings(false, "");
        fx::writeConnectionRecord("My ISP", fx::connectionRecord(1, "isp:80"));
        prefs_ = fx::addMozillaProfile("default", "a1b2.slt", "user_pref(\"x\", 1);\n");
        opera_ = fx::addOperaProfile("Opera7", "[Proxy]\nUse HTTP=0\n");
    }

    // Runs as from a desktop, with no console whose input a message box could wait on, unless
    // given the lines its console user types.
    platform::process::Process Start(std::optional<std::string> consoleInput = std::nullopt) {
        platform::process::StartOptions options;
        options.environment = {{"QUORVANE_TIME_SCALE", "0.01"}};
        options.standardInput = "/dev/null";
        if (consoleInput) {
            options.standardInput = machine_.root() / "console-input.txt";
            options.standardOutput = machine_.root() / "console.txt";
            std::ofstream(options.standardInput, std::ios::binary) << *consoleInput;
        }
        std::error_code error;
        platform::process::Process p =
            platform::process::start(machine_.host(kProgram), {}, error, options);
        EXPECT_TRUE(p.valid()) << error.message();
        started_.push_back(p.id());
        return p;
    }

    // Starts the program and waits until its proxy takes connections.
    platform::process::Process StartListening(
        std::optional<std::string> consoleInput = std::nullopt) {
        platform::process::Process p = Start(std::move(consoleInput));
        const auto deadline = std::chrono::steady_clock::now() + kLimit;
        while (std::chrono::steady_clock::now() < deadline && p.running()) {
            if (testsupport::ConnectTo(kPort).valid()) {
                return p;
            }
            std::this_thread::sleep_for(50ms);
        }
        ADD_FAILURE() << "veilproxy does not listen on 127.0.0.1:" << kPort;
        return p;
    }

    // Waits in real time: the engine's test support scales this process's clock down, and
    // with it every scaled wait such as Process::waitFor.
    static std::optional<int> WaitForEnd(platform::process::Process& p) {
        const auto deadline = std::chrono::steady_clock::now() + kLimit;
        while (p.running() && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(20ms);
        }
        return p.running() ? std::nullopt : std::optional<int>(p.wait());
    }

    static int EndSession(platform::process::Process& p) {
        ::kill(p.id(), SIGTERM);
        std::optional<int> code = WaitForEnd(p);
        if (!code) {
            p.terminate();
        }
        return code.value_or(-1);
    }

    std::optional<std::string> Autostart() const {
        reg::Key run = reg::root(reg::Root::LocalMachine)
                           .open("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run");
        return run ? run.readString("QuorvaneAnonymousServer") : std::nullopt;
    }
    std::uint32_t IeProxyEnable() const {
        return reg::root(reg::Root::CurrentUser)
            .open(fx::kInternetSettingsKey)
            .readDword("ProxyEnable")
            .value_or(99);
    }
    bool BrowsersSet() const {
        const std::string prefs = fx::readMachineFile(prefs_);
        return IeProxyEnable() == 1 &&
               fx::readConnectionRecord("My ISP")[8] == 3 &&
               prefs.find("user_pref(\"network.proxy.type\", 1);") != std::string::npos &&
               prefs.find("user_pref(\"network.proxy.http_port\", 8100);") != std::string::npos &&
               fx::readMachineFile(opera_).find("Use HTTP=1") != std::string::npos;
    }
    bool BrowsersReset() const {
        return IeProxyEnable() == 0 && fx::readConnectionRecord("My ISP")[8] == 1 &&
               fx::readMachineFile(prefs_).find("user_pref(\"network.proxy.type\", 0);") !=
                   std::string::npos &&
               fx::readMachineFile(opera_).find("Use HTTP=0") != std::string::npos;
    }

    std::string Console() const {
        std::stringstream console;
        console << std::ifstream(machine_.root() / "console.txt").rdbuf();
        return console.str();
    }
    std::string Fetch(std::uint16_t port) const {
        return testsupport::RunCurl({"--noproxy", "", "-x", "http://127.0.0.1:8100",
                                     "http://127.0.0.1:" + std::to_string(port) + "/"})
            .body;
    }

    // A program a failed test left running would hold the test's output open.
    ~InstalledSurfer() override {
        for (int pid : started_) {
            ::kill(pid, SIGKILL);
        }
    }

    std::vector<int> started_;
    fx::TempMachine machine_;
    testsupport::LoopbackServer hub_;
    std::atomic<int> hubProbes_{0};
    std::string prefs_;
    std::string opera_;
};

TEST_F(InstalledSurfer, StartsHiddenServesAndEndsWithTheBrowsersTakenBack) {
    ASSERT_FALSE(testsupport::ConnectTo(kPort).valid()) << "port 8100 is taken on this machine";
    auto origin = testsupport::ScriptedOrigin(
        {"HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 2\r\n\r\nhi"}, false);
    platform::process::Process surfer = StartListening();

    // Start-up: the autostart value (quoted), a hub sought, the browsers set and told.
    EXPECT_EQ(Autostart(), "\"" + std::string(kProgram) + "\"");
    EXPECT_GE(hubProbes_.load(), 1);
    EXPECT_TRUE(BrowsersSet());
    EXPECT_FALSE(platform::inet::recordedNotices().empty());

    auto page = testsupport::RunCurl({"--noproxy", "", "-x", "http://127.0.0.1:8100",
                                      "http://127.0.0.1:" + std::to_string(origin->Port()) + "/"});
    EXPECT_EQ(page.exitCode, 0);
    EXPECT_EQ(page.body, "hi");

    // A second start changes nothing and leaves the first serving.
    platform::process::Process second = Start();
    std::optional<int> secondCode = WaitForEnd(second);
    EXPECT_EQ(secondCode, 0);
    EXPECT_TRUE(surfer.running());
    EXPECT_TRUE(BrowsersSet());
    EXPECT_TRUE(machine_.readFile(std::string(kFolder) + "\\Options.opt").empty());

    // The session ends: browsers back, options saved with the site seen, autostart kept.
    EXPECT_EQ(EndSession(surfer), 0);
    EXPECT_TRUE(BrowsersReset());
    EXPECT_EQ(Autostart(), "\"" + std::string(kProgram) + "\"");
    veilproxy::COptions options;
    veilproxy::CSiteList sites;
    auto loaded = veilproxy::LoadOptions(std::string(kFolder) + "\\Options.opt", options, sites);
    ASSERT_EQ(loaded.status, veilproxy::LoadStatus::Loaded) << loaded.error;
    ASSERT_EQ(sites.Size(), 1u);
    EXPECT_EQ(sites.Records()[0]->site, "127.0.0.1");
    EXPECT_EQ(sites.Records()[0]->hits, 1);
}

TEST_F(InstalledSurfer, APortAlreadyTakenEndsTheProgramWithBrowsersResetAndOptionsSaved) {
    platform::net::Socket taken = platform::net::Socket::createTcp();
    taken.setReuseAddress(true);
    ASSERT_TRUE(taken.bind({platform::net::kLoopbackAddress, kPort}) && taken.listen(1))
        << "port 8100 is taken on this machine";
    platform::process::Process surfer = Start();
    const std::optional<int> code = WaitForEnd(surfer);
    if (!code) {
        surfer.terminate();
    }
    ASSERT_EQ(code, 1) << "a taken port ends the program with a failure";
    EXPECT_TRUE(BrowsersReset());
    EXPECT_GE(platform::inet::recordedNotices().size(), 2u);
    EXPECT_FALSE(machine_.readFile(std::string(kFolder) + "\\Options.opt").empty());
}

// Its console user opens it from the tray icon, switches a page with its tab and chooses Exit
// from the tray menu; the end of the input alone would leave it running.
TEST_F(InstalledSurfer, RunsOnTheConsoleFromTheTrayIconToExit) {
    ASSERT_FALSE(testsupport::ConnectTo(kPort).valid()) << "port 8100 is taken on this machine";
    platform::process::Process surfer = Start(
        "tray\n"
        "tray 1 double\n"
        "Events\n"
        "tray 1 menu\n"
        "Exit Quorvane Anonymous Surfer\n");
    const std::optional<int> code = WaitForEnd(surfer);
    if (!code) {
        surfer.terminate();
    }
    std::stringstream console;
    console << std::ifstream(machine_.root() / "console.txt").rdbuf();
    const std::string text = console.str();
    ASSERT_EQ(code, 0) << text;

    const std::size_t tray = text.find("== Notification area ==\n     1  ");
    const std::size_t opened = text.find("== Quorvane Anonymous Surfer ==\n");
    ASSERT_NE(tray, std::string::npos) << text;
    ASSERT_NE(opened, std::string::npos) << text;
    EXPECT_LT(tray, opened) << "the hidden window is printed only once it is opened";
    for (const char* tab : {"[ Sites ]", "[ Events ]", "[ Options ]"}) {
        EXPECT_NE(text.find(tab, opened), std::string::npos) << tab << "\n" << text;
    }
    // The Sites page first, then the Events page its tab opened.
    const std::size_t sites = text.find("  1011  [ ", opened);
    const std::size_t events = text.find("  1014  [ ", opened);
    ASSERT_NE(sites, std::string::npos) << text;
    ASSERT_NE(events, std::string::npos) << text;
    EXPECT_LT(sites, events);
    const std::size_t menu = text.find("[Menu]\n", events);
    ASSERT_NE(menu, std::string::npos) << text;
    EXPECT_NE(text.find("Open Quorvane Anonymous Surfer (default)\n", menu), std::string::npos)
        << text;
    EXPECT_NE(text.find("Exit Quorvane Anonymous Surfer\n", menu), std::string::npos) << text;

    // Exit: browsers back, options saved, autostart gone.
    EXPECT_TRUE(BrowsersReset());
    EXPECT_FALSE(machine_.readFile(std::string(kFolder) + "\\Options.opt").empty());
    EXPECT_EQ(Autostart(), std::nullopt);
}

// Started again after the user chose a language that is not the first in the folder: the
// texts are that language's and so is the choice the combo box shows.
TEST_F(InstalledSurfer, TheLanguageComboShowsTheSavedLanguageAfterARestart) {
    ASSERT_FALSE(testsupport::ConnectTo(kPort).valid()) << "port 8100 is taken on this machine";
    const std::string language = std::string(kFolder) + "\\Language\\";
    machine_.writeFile(language + "Deutsch.ini", "[QuorvaneSurfer]\r\n2=Seiten\r\n");
    machine_.writeFile(language + "Svenska.ini", "[QuorvaneSurfer]\r\n2=Webbplatser\r\n");
    veilproxy::COptions options;
    veilproxy::CSiteList sites;
    options.language = "Svenska";
    ASSERT_EQ(veilproxy::SaveOptions(std::string(kFolder) + "\\Options.opt", options, sites), "");

    platform::process::Process surfer = Start(
        "tray 1 double\n"
        "tray 1 menu\n"
        "Exit Quorvane Anonymous Surfer\n");
    const std::optional<int> code = WaitForEnd(surfer);
    if (!code) {
        surfer.terminate();
    }
    std::stringstream console;
    console << std::ifstream(machine_.root() / "console.txt").rdbuf();
    const std::string text = console.str();
    ASSERT_EQ(code, 0) << text;
    const std::size_t opened = text.find("== Quorvane Anonymous Surfer ==\n");
    ASSERT_NE(opened, std::string::npos) << text;
    EXPECT_NE(text.find("[ Webbplatser ]", opened), std::string::npos) << text;
    // The combo box lists the files in the folder's order, the language in use chosen.
    EXPECT_NE(text.find("  1027  combo:\n"
                        "            Deutsch\n"
                        "            English\n"
                        "          * Svenska\n",
                        opened),
              std::string::npos)
        << text;
}

// A registry its user may not change (the user's hive file cannot be replaced, as on a
// read-only or full disk): the surfer cannot point the browsers at itself. It says so once, in
// its own words, though taking them back at the end fails too, and it serves meanwhile.
TEST_F(InstalledSurfer, BrowsersThatCannotBeSetAreToldOnceAndTheProxyServes) {
    ASSERT_FALSE(testsupport::ConnectTo(kPort).valid()) << "port 8100 is taken on this machine";
    auto origin = testsupport::ScriptedOrigin(
        {"HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 2\r\n\r\nhi"}, false);
    platform::testing::ImmutableFile locked(reg::current().hiveFile(reg::Root::CurrentUser));
    if (!locked) {
        GTEST_SKIP() << locked.problem();
    }
    platform::process::Process surfer = StartListening("");
    EXPECT_EQ(Fetch(origin->Port()), "hi");
    EXPECT_EQ(EndSession(surfer), 0);
    EXPECT_EQ(IeProxyEnable(), 0u);

    const std::string text = Console();
    const std::string told =
        "[Quorvane Anonymous Surfer] (warning)\nThe proxy settings of your browsers could not be "
        "changed: the registry or a browser's settings file could not be written (it is "
        "read-only or the disk is full).";
    const std::size_t at = text.find(told);
    ASSERT_NE(at, std::string::npos) << text;
    EXPECT_EQ(text.find(told, at + 1), std::string::npos) << "told twice:\n" << text;
    EXPECT_LT(text.find("veilproxy: the anonymising proxy listens on 127.0.0.1:8100"), at) << text;
}

// While no hub of its list can be reached the surfer answers no request, also one of a site
// that does not go through the hub; each request looks for a hub again, and once one answers
// the site is served.
TEST_F(InstalledSurfer, WithoutAReachableHubEveryRequestIsDropped) {
    ASSERT_FALSE(testsupport::ConnectTo(kPort).valid()) << "port 8100 is taken on this machine";
    auto origin = testsupport::ScriptedOrigin(
        {"HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 2\r\n\r\nhi"}, false);
    const std::string hubList = std::string(kFolder) + "\\Block\\AnonPS.txt";
    machine_.writeFile(hubList, "127.0.0.1:" + std::to_string(testsupport::ClosedPort()) + "\r\n");
    platform::process::Process surfer = StartListening();
    const testsupport::CurlResult dropped =
        testsupport::RunCurl({"--noproxy", "", "-x", "http://127.0.0.1:8100",
                              "http://127.0.0.1:" + std::to_string(origin->Port()) + "/"});
    EXPECT_EQ(dropped.exitCode, 52) << "curl: empty reply from the proxy";
    EXPECT_EQ(dropped.body, "");
    EXPECT_TRUE(origin->Requests().empty());

    machine_.writeFile(hubList, "127.0.0.1:" + std::to_string(hub_.Port()) + "\r\n");
    EXPECT_EQ(Fetch(origin->Port()), "hi");
    EXPECT_EQ(EndSession(surfer), 0);
}

// From a terminal its user reaches what the lists offer by mouse and key: a site's context menu
// with its Blocking options and the Delete key, an event's information by a double click, and
// Delete All from Trace's context menu.
TEST_F(InstalledSurfer, WhatTheListsOfferIsReachedFromATerminal) {
    ASSERT_FALSE(testsupport::ConnectTo(kPort).valid()) << "port 8100 is taken on this machine";
    namespace inet = platform::inet;
    inet::commitVisit("http://www.example.com/index.html");
    inet::commitPage("http://www.example.com/logo.gif", "GIF");
    inet::commitPage("http://other.example/page.html", "page");
    auto origin = testsupport::ScriptedOrigin(
        {"HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 2\r\n\r\nhi"}, false);

    fx::Terminal terminal("exec '" + machine_.host(kProgram).string() + "'",
                          {{"QUORVANE_TIME_SCALE", "0.01"}});
    const auto deadline = std::chrono::steady_clock::now() + kLimit;
    while (!testsupport::ConnectTo(kPort).valid() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(50ms);
    }
    auto page = testsupport::RunCurl({"--noproxy", "", "-x", "http://127.0.0.1:8100",
                                      "http://127.0.0.1:" + std::to_string(origin->Port()) + "/"});
    ASSERT_EQ(page.body, "hi");

    // Each command prints the window again when it changed; an empty line does just that, for
    // a list that fills on its timer.
    const auto shows = [&terminal](const std::string& text, std::size_t from) {
        for (int i = 0; i < 100; ++i) {
            if (terminal.waitForOutput(text, from, std::chrono::seconds(1))) {
                return true;
            }
            terminal.type("\n");
        }
        return false;
    };
    std::size_t from = terminal.output().size();
    terminal.type("tray 1 double\n");
    ASSERT_TRUE(shows("          127.0.0.1 | 1 | ", from)) << terminal.output();

    // Sites: Blocking options from the row's context menu, then the Delete key.
    from = terminal.output().size();
    terminal.type("context 1002 127.0.0.1\n");
    ASSERT_TRUE(terminal.waitForOutput("Blocking options\n", from)) << terminal.output();
    terminal.type("Blocking options\n");
    ASSERT_TRUE(terminal.waitForOutput("== Blocking Options ==", from)) << terminal.output();
    terminal.type("uncheck 1005\ncheck 1007\nOK\n");
    ASSERT_TRUE(shows(" | Images.\n", from)) << terminal.output();
    // The list was rebuilt: the row is chosen again before the key.
    from = terminal.output().size();
    terminal.type("select 1002 127.0.0.1\nkey 1002 Delete\n");
    ASSERT_TRUE(shows("  1002  list: (no items)\n", from)) << terminal.output();

    // Events: a double click on the row opens its information.
    from = terminal.output().size();
    terminal.type("Events\n");
    ASSERT_TRUE(shows("          127.0.0.1 | Connected | ", from)) << terminal.output();
    terminal.type("open 1013 127.0.0.1\n");
    ASSERT_TRUE(terminal.waitForOutput("== Event Information ==", from)) << terminal.output();
    ASSERT_TRUE(terminal.waitForOutput("edit: \"GET http://127.0.0.1:", from)) << terminal.output();
    terminal.type("OK\n");

    // Trace: Delete All of a site from its entries' context menu.
    from = terminal.output().size();
    terminal.type("Trace\nselect 1002 www.example.com\n");
    ASSERT_TRUE(shows("          File | http://www.example.com/logo.gif\n", from))
        << terminal.output();
    terminal.type("context 1003 History\n");
    ASSERT_TRUE(terminal.waitForOutput("Delete All\n", from)) << terminal.output();
    terminal.type("Delete All\n");
    ASSERT_TRUE(shows("            other.example\n  1003  list: (no items)\n", from))
        << terminal.output();
    std::vector<std::string> left;
    for (const inet::CacheEntry& entry : inet::cacheEntries()) {
        left.push_back(entry.url);
    }
    EXPECT_EQ(left, std::vector<std::string>{"http://other.example/page.html"});

    terminal.type("tray 1 menu\nExit Quorvane Anonymous Surfer\n");
    EXPECT_EQ(terminal.waitForEnd(terminal.shell(), std::chrono::seconds(60)), 0)
        << terminal.output();
    // The deleted site is forgotten: the options saved at the exit hold no site.
    veilproxy::COptions options;
    veilproxy::CSiteList sites;
    auto loaded = veilproxy::LoadOptions(std::string(kFolder) + "\\Options.opt", options, sites);
    ASSERT_EQ(loaded.status, veilproxy::LoadStatus::Loaded) << loaded.error;
    EXPECT_EQ(sites.Size(), 0u);
}

}  // namespace
