// The anonymous surfer's proxy end to end: curl asks veilproxy's layer, bound to the engine
// on 127.0.0.1, for pages of an origin; routed sites go through a real tinyproxy as the hub,
// listed in the machine's AnonPS.txt.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>

#include "platform/testing/temp_machine.h"
#include "platform/text.h"
#include "proxyengine/listener.h"
#include "proxyengine/testing/support.h"
#include "veilproxy/anonymising_layer.h"

using namespace veilproxy;
using namespace testsupport;
namespace pe = proxyengine;

namespace {

constexpr const char* kFolder = "C:\\Program Files\\Quorvane\\Anonymous Surfer";
constexpr const char* kTinyproxy = "/usr/bin/tinyproxy";

// tinyproxy in the foreground on a loopback port, with a configuration of its own.
class Tinyproxy {
  public:
    explicit Tinyproxy(const std::filesystem::path& folder) : port_(ClosedPort()) {
        const auto config = folder / "tinyproxy.conf";
        std::ofstream(config) << "Port " << port_ << "\nListen 127.0.0.1\nTimeout 30\n"
                              << "MaxClients 16\nAllow 127.0.0.1\nLogLevel Critical\n";
        std::vector<std::string> args = {kTinyproxy, "-d", "-c", config.string()};
        std::vector<char*> argv;
        for (auto& a : args) {
            argv.push_back(a.data());
        }
        argv.push_back(nullptr);
        if (::posix_spawn(&pid_, kTinyproxy, nullptr, nullptr, argv.data(), environ) != 0) {
            pid_ = 0;
            return;
        }
        for (int i = 0; i < 500 && !ConnectTo(port_).valid(); ++i) {
            std::this_thread::sleep_for(10ms);
        }
    }
    ~Tinyproxy() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            int status = 0;
            ::waitpid(pid_, &status, 0);
        }
    }
    bool Running() const { return pid_ > 0 && ConnectTo(port_).valid(); }
    std::uint16_t Port() const { return port_; }

  private:
    std::uint16_t port_;
    pid_t pid_ = 0;
};

const std::string kPage =
    "HTTP/1.0 200 OK\r\nContent-Type: text/html\r\nContent-Length: 15\r\n\r\n<html>hi</html>";

}  // namespace

TEST(SurferProxy, CurlReachesTheOriginThroughTinyproxyWithoutIdentifyingHeaders) {
    ASSERT_TRUE(std::filesystem::exists(kTinyproxy)) << "tinyproxy is not installed";
    platform::testing::TempMachine machine;
    Tinyproxy hub(machine.root());
    ASSERT_TRUE(hub.Running());
    machine.writeFile(std::string(kFolder) + "\\Block\\AnonPS.txt",
                      "; local filtering proxy\r\n127.0.0.1:" + std::to_string(hub.Port()) +
                          "\r\n");

    auto state = std::make_shared<CSurferState>();
    {
        std::lock_guard lock(state->listLock);
        state->defaults.RouteViaHub = 1;
        state->defaults.BlockPopups = 1;
        state->defaults.DropCookies = state->defaults.DropCrossSiteReferer =
            state->defaults.DropUserAgent = 1;
    }
    auto engine = MakeSurferEngine(state);
    pe::ProxySettings settings = VeilProxySettings();
    settings.PopupPort = 0;
    engine->SetSettings(settings);
    LoadPageResources(*state, *engine, kFolder);
    ASSERT_TRUE(state->hub.Select(*engine, state->hubListFile));

    auto origin = ScriptedOrigin({kPage}, false);
    pe::ProxyListener listener(engine);
    ASSERT_EQ(listener.Start(), 1);
    const std::string proxy = "http://127.0.0.1:" + std::to_string(listener.BoundPort());
    const std::string url = "http://127.0.0.1:" + std::to_string(origin->Port()) + "/page";
    CurlResult result = RunCurl({"-x", proxy, "-A", "Identifying/1.0", "-H", "Cookie: id=42",
                                 "-H", "Referer: http://elsewhere.example/", "-H",
                                 "X-Kept: yes", url});
    listener.Stop();
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.body, std::string(kPopupGuardScript) + "<html>hi</html>");

    ASSERT_EQ(origin->Requests().size(), 1u);
    const std::string request = platform::text::toLower(origin->Requests()[0]);
    EXPECT_NE(request.find("via:"), std::string::npos) << request;
    EXPECT_NE(request.find("tinyproxy"), std::string::npos) << request;
    EXPECT_NE(request.find("x-kept: yes"), std::string::npos) << request;
    for (const char* gone : {"cookie", "identifying", "referer", "elsewhere"}) {
        EXPECT_EQ(request.find(gone), std::string::npos) << gone << " in " << request;
    }
    std::lock_guard lock(state->listLock);
    std::vector<pe::ProxyEventType> types;
    for (const auto& e : state->events.Records()) {
        types.push_back(e->type);
    }
    EXPECT_EQ(types,
              (std::vector<pe::ProxyEventType>{pe::ProxyEventType::EVENT_CONNECTED_HUB,
                                               pe::ProxyEventType::EVENT_USER_INFO_BLOCKED}));
}
