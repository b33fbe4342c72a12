// The anonymising layer bound to the engine, over one connection at a time (the test is the
// browser), against scripted origins and a scripted hub on 127.0.0.1.
#include "veilproxy/anonymising_layer.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "platform/inet.h"
#include "platform/net.h"
#include "platform/testing/temp_machine.h"
#include "platform/ui.h"
#include "proxyengine/connection.h"
#include "proxyengine/listener.h"
#include "proxyengine/testing/support.h"
#include "veilproxy/header_filter.h"

using namespace veilproxy;
using namespace testsupport;
namespace pe = proxyengine;

namespace {

constexpr const char* kFolder = "C:\\Program Files\\Quorvane\\Anonymous Surfer";

class LayerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        machine_.writeFile(std::string(kFolder) + "\\Block\\Block.htm", "<html>blocked</html>");
        machine_.writeFile(std::string(kFolder) + "\\Block\\Block.gif", "GIF89a");
        // A hub answers: the sites that do not go through it are served.
        SetHubList("127.0.0.1:" + std::to_string(reachableHub_.Port()) + "\n");
        state_->now = [] { return 1000000u; };
        engine_ = MakeSurferEngine(state_);
        LoadPageResources(*state_, *engine_, kFolder);
    }
    void TearDown() override { EXPECT_TRUE(WaitForNoConnections(*engine_)); }

    // Adds a site with options of its own (none set yet) to the site list.
    SiteRecord& AddSite(const std::string& name) {
        std::lock_guard lock(state_->listLock);
        SiteRecord site;
        site.site = name;
        site.followsDefaults = 0;
        state_->sites.Append(site);
        return *state_->sites.Records().back();
    }
    void SetHubList(const std::string& text) {
        machine_.writeFile(std::string(kFolder) + "\\Block\\AnonPS.txt", text);
    }
    // One request on a connection of its own; the reply the browser got.
    std::string Fetch(const std::string& request) {
        ConnectionHarness c(engine_);
        SendAll(c.browser, request);
        return ReadToEnd(c.browser);
    }
    std::vector<int> EventTypes() {
        std::lock_guard lock(state_->listLock);
        std::vector<int> types;
        for (const auto& e : state_->events.Records()) {
            types.push_back(static_cast<int>(e->type));
        }
        return types;
    }

    platform::testing::TempMachine machine_;
    LoopbackServer reachableHub_{[](LoopbackServer&, platform::net::Socket&) {}};
    std::shared_ptr<CSurferState> state_ = std::make_shared<CSurferState>();
    std::shared_ptr<pe::ProxyEngine> engine_;
};

const std::string kPage =
    "HTTP/1.0 200 OK\r\nContent-Type: text/html\r\nContent-Length: 6\r\n\r\n<html>";

}  // namespace

TEST_F(LayerTest, SiteOptionsDecideWhatHappensToEachRequest) {
    struct Case {
        const char* name;
        SiteRecord site;  // followsDefaults 1: the defaults below apply
        DefaultSitePolicy defaults;
        std::string path;
        std::string reply;             // what the browser gets (prefix)
        std::vector<std::string> gone;  // header lines the origin must not see
        std::vector<int> events;
    };
    auto custom = [](int whole, int images, int popups, int info) {
        SiteRecord s;
        s.followsDefaults = 0;
        s.BlockWholeSite = whole;
        s.BlockImages = images;
        s.BlockPopups = popups;
        s.BlockUserInfo = info;
        return s;
    };
    DefaultSitePolicy strict;
    strict.BlockImages = strict.BlockPopups = 1;
    strict.DropCookies = strict.DropCrossSiteReferer = strict.DropUserAgent = 1;
    const std::string pageHeader =
        "HTTP/1.0 200 OK\nPragma: no-cache\nLast-Modified: Fri Aug 10, 1999 12:00:00 am GMT\n"
        "Expires: Fri Jan 15, 1999 12:00:00 am GMT\nConnection: close\nContent-Type: "
        "text/html\n\n";
    const std::string imageHeader =
        "HTTP/1.0 200 OK\nContent-Type: image/gif\nLast-Modified: Fri Jan 15, 1999 00:00:00 "
        "GMT\nExpires: Fri 15 Apr 1999 20:00:00 GMT\nPragma: no-cache\nConnection: "
        "close\nContent-Length: 6\n\n";
    const std::vector<Case> cases = {
        {"nothing blocked", custom(0, 0, 0, 0), {}, "/", kPage, {}, {0}},
        {"whole site", custom(1, 0, 0, 0), {}, "/", pageHeader + "<html>blocked</html>", {},
         {2}},
        {"image", custom(0, 1, 0, 0), {}, "/logo.PNG", imageHeader + "GIF89a", {}, {3}},
        {"image option without an image", custom(0, 1, 0, 0), {}, "/index.html", kPage, {}, {0}},
        {"popups", custom(0, 0, 1, 0), {}, "/",
         "HTTP/1.0 200 OK\r\nContent-Type: text/html\r\nContent-Length: " +
             std::to_string(6 + kPopupGuardScript.size()) + "\r\n\r\n" +
             std::string(kPopupGuardScript) + "<html>",
         {}, {0}},
        {"user info", custom(0, 0, 0, 1), {}, "/", kPage,
         {"Cookie: id=1", "User-Agent: t", "Referer: http://other.example/"}, {0, 4}},
        {"defaults", SiteRecord{}, strict, "/a.gif", imageHeader + "GIF89a", {}, {3}},
    };
    for (const Case& c : cases) {
        auto origin = ScriptedOrigin({kPage});
        {
            std::lock_guard lock(state_->listLock);
            state_->sites.Clear();
            state_->events.Clear();
            SiteRecord site = c.site;
            site.site = "127.0.0.1";
            state_->sites.Append(site);
            state_->defaults = c.defaults;
        }
        std::string reply = Fetch("GET http://127.0.0.1:" + std::to_string(origin->Port()) +
                                  c.path +
                                  " HTTP/1.0\r\nCookie: id=1\r\nUser-Agent: t\r\n"
                                  "Referer: http://other.example/\r\nX-Kept: 1\r\n\r\n");
        EXPECT_EQ(reply, c.reply) << c.name;
        EXPECT_EQ(EventTypes(), c.events) << c.name;
        for (const auto& request : origin->Requests()) {
            EXPECT_NE(request.find("X-Kept: 1"), std::string::npos) << c.name;
            for (const auto& line : c.gone) {
                EXPECT_EQ(request.find(line), std::string::npos) << c.name << ": " << line;
            }
        }
    }
}

TEST_F(LayerTest, SitesMatchByPrefixCountHitsAndNewSitesFollowTheDefaults) {
    auto origin = ScriptedOrigin({kPage, kPage});
    {
        std::lock_guard lock(state_->listLock);
        SiteRecord stored;
        stored.site = "127.0.0.1.example";
        stored.followsDefaults = 0;
        state_->sites.Append(stored);
    }
    const std::string request =
        "GET http://127.0.0.1:" + std::to_string(origin->Port()) + "/ HTTP/1.0\r\n\r\n";
    EXPECT_EQ(Fetch(request), kPage);
    EXPECT_EQ(Fetch(request), kPage);
    Fetch("GET http://new.invalid/ HTTP/1.0\r\n\r\n");
    std::lock_guard lock(state_->listLock);
    ASSERT_EQ(state_->sites.Size(), 2u);
    EXPECT_EQ(state_->sites.Records()[0]->hits, 2);
    EXPECT_EQ(state_->sites.Records()[0]->lastAccess, 1000000u);
    const SiteRecord& added = *state_->sites.Records()[1];
    EXPECT_EQ(added.site, "new.invalid");
    EXPECT_EQ(added.hits, 1);
    EXPECT_EQ(added.followsDefaults, 1);
    EXPECT_TRUE(state_->sitesChanged);
}

TEST_F(LayerTest, HubSelectionCyclesOverTheListAndSkipsWhatCannotBeUsed) {
    LoopbackServer first([](LoopbackServer&, net::Socket&) {});
    LoopbackServer second([](LoopbackServer&, net::Socket&) {});
    const std::string dead = "127.0.0.1:" + std::to_string(ClosedPort());
    SetHubList("no colon here\r\n" + dead + "\r\n127.0.0.1:" + std::to_string(first.Port()) +
               "\r\n:80\r\n127.0.0.1:" + std::to_string(second.Port()) + "\r\n");
    AnonymousHub& hub = state_->hub;
    ASSERT_TRUE(hub.Select(*engine_, state_->hubListFile));
    EXPECT_EQ(hub.Current().port, first.Port());
    EXPECT_EQ(hub.NextStartIndex(), 3);
    ASSERT_TRUE(hub.Select(*engine_, state_->hubListFile));
    EXPECT_EQ(hub.Current().port, second.Port());
    EXPECT_EQ(hub.NextStartIndex(), 0);
    ASSERT_TRUE(hub.Select(*engine_, state_->hubListFile));
    EXPECT_EQ(hub.Current().port, first.Port());

    SetHubList(dead + "\n");
    EXPECT_FALSE(hub.Select(*engine_, state_->hubListFile));
    EXPECT_FALSE(hub.Available());

    // Off line, no hub is tried at all.
    SetHubList("127.0.0.1:" + std::to_string(first.Port()) + "\n");
    ASSERT_FALSE(platform::inet::setConnected(false));
    EXPECT_FALSE(hub.Select(*engine_, state_->hubListFile));
    EXPECT_FALSE(hub.Available());
    ASSERT_FALSE(platform::inet::setConnected(true));
    EXPECT_TRUE(hub.Select(*engine_, state_->hubListFile));

    EXPECT_EQ(ParseHubLine("[::1]:8118").value().host, "[::1]");
    EXPECT_EQ(ParseHubLine("proxy.example:3128").value().port, 3128);
    for (const char* bad : {"proxy.example", "proxy.example:", "proxy.example:x1", ":80",
                            "proxy.example:0", "proxy.example:65536"}) {
        EXPECT_FALSE(ParseHubLine(bad).has_value()) << bad;
    }
}

TEST_F(LayerTest, HubRoutedRequestsGoOnlyThroughTheHub) {
    auto origin = ScriptedOrigin({kPage, kPage});
    auto hub = ScriptedOrigin({kPage}, false);
    AddSite("routed.example").RouteViaHub = 1;
    // No hub can be reached: every request is dropped without a reply, that of a site that
    // is not routed through the hub too, and each one looks for a hub again.
    SetHubList("");
    EXPECT_EQ(Fetch("GET http://routed.example/ HTTP/1.0\r\n\r\n"), "");
    const std::string direct =
        "GET http://127.0.0.1:" + std::to_string(origin->Port()) + "/ HTTP/1.0\r\n\r\n";
    EXPECT_EQ(Fetch(direct), "");
    EXPECT_TRUE(origin->Requests().empty());

    // A hub is found: the site that is not routed goes direct, the routed one through it.
    SetHubList("127.0.0.1:" + std::to_string(hub->Port()) + "\n");
    EXPECT_EQ(Fetch(direct), kPage);
    EXPECT_EQ(Fetch("GET http://routed.example/x HTTP/1.0\r\n\r\n"), kPage);
    ASSERT_EQ(hub->Requests().size(), 1u);
    EXPECT_EQ(hub->Requests()[0], "GET http://routed.example/x HTTP/1.0\r\n\r\n");
    EXPECT_EQ(EventTypes(), (std::vector<int>{0, 1}));

    // The hub goes away: the request gets the connection-failed text and the hub is marked
    // unavailable; the next request finds no hub and is dropped.
    const int hubPort = hub->Port();
    hub->Stop();
    hub.reset();
    SetHubList("127.0.0.1:" + std::to_string(hubPort) + "\n");
    EXPECT_EQ(Fetch("GET http://routed.example/y HTTP/1.0\r\n\r\n"), pe::kConnectFailedReply);
    EXPECT_FALSE(state_->hub.Available());
    EXPECT_EQ(Fetch("GET http://routed.example/z HTTP/1.0\r\n\r\n"), "");
    EXPECT_EQ(Fetch(direct), "");
    EXPECT_EQ(origin->Requests().size(), 1u);
}

TEST_F(LayerTest, HoldingCtrlLeavesAPopupBlockedSitesPageWithoutTheScript) {
    AddSite("127.0.0.1").BlockPopups = 1;
    auto origin = ScriptedOrigin({kPage, kPage, kPage});
    const std::string request =
        "GET http://127.0.0.1:" + std::to_string(origin->Port()) + "/ HTTP/1.0\r\n\r\n";
    const std::string guarded = "HTTP/1.0 200 OK\r\nContent-Type: text/html\r\nContent-Length: " +
                                std::to_string(6 + kPopupGuardScript.size()) + "\r\n\r\n" +
                                std::string(kPopupGuardScript) + "<html>";
    const auto control = [](platform::ui::InputEvent::Kind kind) {
        platform::ui::InputEvent event;
        event.kind = kind;
        event.key = platform::ui::key::kControl;
        platform::ui::inject(event);
    };
    EXPECT_EQ(Fetch(request), guarded);
    control(platform::ui::InputEvent::Kind::KeyDown);
    EXPECT_EQ(Fetch(request), kPage);
    control(platform::ui::InputEvent::Kind::KeyUp);
    EXPECT_EQ(Fetch(request), guarded);
}

TEST_F(LayerTest, AListenSocketThatCannotBeMadeIsAlsoShownInABox) {
    std::vector<std::string> errors;
    std::vector<std::pair<std::string, std::string>> boxes;
    state_->listenerError = [&errors](const std::string& text) { errors.push_back(text); };
    state_->listenerMessage = [&boxes](const std::string& text, const std::string& caption) {
        boxes.emplace_back(text, caption);
    };
    pe::ProxySettings settings = VeilProxySettings();
    settings.PopupPort = 0;
    engine_->SetSettings(settings);
    {
        pe::ProxyListener listener(engine_);
        platform::net::setFault(platform::net::Operation::Create, [] { return EMFILE; });
        EXPECT_EQ(listener.Start(), 0);
        platform::net::clearFaults();
    }
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].rfind("Unable to create listen socket.\n\n", 0), 0u) << errors[0];
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], std::make_pair(errors[0], std::string("Socket")));

    // A port that is taken is told, without a box.
    LoopbackServer occupant([](LoopbackServer&, platform::net::Socket&) {});
    settings.PopupPort = occupant.Port();
    engine_->SetSettings(settings);
    {
        pe::ProxyListener listener(engine_);
        EXPECT_EQ(listener.Start(), 0);
    }
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[1].rfind("Error creating listen socket.\n\n", 0), 0u) << errors[1];
    EXPECT_EQ(boxes.size(), 1u);
}

TEST(HeaderFilter, CrossSiteReferersAndTheScriptsThatReadThem) {
    struct Case {
        const char* host;
        const char* referer;
        bool removed;
    };
    const Case cases[] = {
        {"w1.a.example", "Referer: http://img.a.example/\r\n", false},
        {"w1.a.example", "Referer: http://b.example/\r\n", true},
        {"w1.a.example", "referrer: http://b.example/\r\n", true},
        {"a.example", "Referer: http://www.a.example/\r\n", false},
        {"a.example", "Referer: http://A.EXAMPLE/\r\n", true},
    };
    for (const Case& c : cases) {
        std::vector<std::string> lines = {"GET / HTTP/1.0\r\n", c.referer, "X: y\r\n\r\n"};
        auto removed = RemoveCrossSiteReferer(lines, c.host);
        EXPECT_EQ(removed.size(), c.removed ? 1u : 0u) << c.host << " " << c.referer;
        EXPECT_EQ(lines.size(), c.removed ? 2u : 3u);
        EXPECT_EQ(lines.back(), "X: y\r\n\r\n");
    }
    EXPECT_EQ(RefererDomain("w1.a.example"), ".a.example");
    EXPECT_EQ(RefererDomain("a.example"), "a.example");

    std::string body = "document.referrer<script>x=document.referrer</script>document.referrer";
    pe::TagScan tags;
    tags.Scan(body);
    RenameDocumentReferrer(body, tags, pe::CONTENT_HTML | pe::CONTENT_FILTERABLE);
    EXPECT_EQ(body, "document.referrer<script>x=document.Referrer</script>document.referrer");
}

TEST(EventList, DropsTheOldestPastItsLimits) {
    CEventList events;
    for (std::size_t i = 0; i < CEventList::kMaxEvents + 10; ++i) {
        events.Append({pe::ProxyEventType::EVENT_CONNECTED, "h", std::to_string(i), 0, "", ""});
    }
    EXPECT_EQ(events.Size(), CEventList::kMaxEvents);
    EXPECT_EQ(events.Records().front()->requestLine, "10");
    const std::string big(CEventList::kMaxTextBytes / 4, 'x');
    for (int i = 0; i < 8; ++i) {
        events.Append({pe::ProxyEventType::EVENT_USER_INFO_BLOCKED, "h", "r", 0, big, big});
    }
    EXPECT_LE(events.Size(), 2u);
    EXPECT_EQ(events.Records().back()->before.size(), big.size());
}
