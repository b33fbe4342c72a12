// One connection over a socket pair (the test is the browser) against scripted origins and
// a fake upstream proxy on 127.0.0.1.
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>

#include "platform/clock.h"
#include "platform/text.h"
#include "proxyengine/body_filter.h"
#include "proxyengine/connection.h"
#include "proxyengine/testing/support.h"

using namespace proxyengine;
using namespace testsupport;

namespace {

std::string Get(std::uint16_t port, const std::string& path = "/", const char* host = "127.0.0.1",
                const std::string& extra = "") {
    return "GET http://" + std::string(host) + ":" + std::to_string(port) + path + " HTTP/1.1\r\n" +
           extra + "\r\n";
}

const std::string kHtml200 = "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: ";

// Reads one response whose header names its Content-Length.
std::string ReadResponse(net::Socket& socket) {
    return ReadUntil(socket, [](const std::string& bytes) {
        std::size_t end = FindHeaderEnd(bytes);
        if (end == std::string::npos) {
            return false;
        }
        std::string lowered = platform::text::toLower(bytes.substr(0, end));
        std::size_t at = lowered.find("content-length:");
        if (at == std::string::npos) {
            return true;
        }
        auto length = std::stoul(lowered.substr(at + 15));
        return bytes.size() >= end + length;
    });
}

class ConnectionTest : public ::testing::Test {
  protected:
    void SetUp() override {
        engine_ = RecordingEngine(EngineBehaviour{}, hooks_, diagnostics_);
        engine_->Filter().SetPopupGuardScript("JS");
    }
    void TearDown() override { EXPECT_TRUE(WaitForNoConnections(*engine_)); }

    void UseSettings(const std::function<void(ProxySettings&)>& change) {
        ProxySettings s = engine_->Settings();
        change(s);
        engine_->SetSettings(s);
    }

    std::shared_ptr<RecordingHooks> hooks_ = std::make_shared<RecordingHooks>();
    std::shared_ptr<RecordingDiagnostics> diagnostics_ = std::make_shared<RecordingDiagnostics>();
    std::shared_ptr<ProxyEngine> engine_;
};

}  // namespace

TEST_F(ConnectionTest, WaitsForTheWholeHeaderThenSendsTheRewrittenRequest) {
    const std::string reply =
        "HTTP/1.0 200 OK\r\nContent-Type: image/gif\r\nContent-Length: 3\r\n\r\nGIF";
    auto origin = ScriptedOrigin({reply});
    ConnectionHarness c(engine_);
    std::string request = "GET http://127.0.0.1:" + std::to_string(origin->Port()) +
                          "/a/b?c HTTP/1.0\r\nAccept-Encoding: gzip, deflate\r\nUser-Agent: t\r\n";
    ASSERT_TRUE(SendAll(c.browser, request));
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(origin->Connections(), 0);
    ASSERT_TRUE(SendAll(c.browser, "\r\n"));
    EXPECT_EQ(ReadToEnd(c.browser), reply);
    ASSERT_EQ(origin->Requests().size(), 1u);
    EXPECT_EQ(origin->Requests()[0], "GET /a/b?c HTTP/1.0\r\nUser-Agent: t\r\n\r\n");
    auto events = hooks_->Events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].type, ProxyEventType::EVENT_CONNECTED);
}

TEST_F(ConnectionTest, AnswersRequestsItCannotServeWithTheInvalidHeaderText) {
    const std::string tooLong = "GET http://127.0.0.1/ HTTP/1.0\r\nX: " + std::string(70000, 'x');
    const std::string tooLongComplete = tooLong + "\r\n\r\n";
    for (const std::string& request :
         {std::string("GET /index.html HTTP/1.0\r\n\r\n"),
          std::string("GET http://host.example HTTP/1.0\r\n\r\n"),
          std::string("GET https://host.example/ HTTP/1.1\r\n\r\n"),
          std::string("GET http://host.example:0/ HTTP/1.1\r\n\r\n"),
          std::string("GET http://host.example:70000/ HTTP/1.1\r\n\r\n"),
          std::string("GET http://host.example/ HTTP/1.1 x\r\n\r\n"),
          std::string("POST http://host.example/ HTTP/1.1\r\nContent-Length: 1x\r\n\r\n"),
          std::string("POST http://host.example/ HTTP/1.1\r\nContent-Length: 2\r\n"
                      "Content-Length: 3\r\n\r\n"),
          std::string("POST http://host.example/ HTTP/1.1\r\nContent-Length: 2\r\n"
                      "Transfer-Encoding: chunked\r\n\r\n"),
          tooLong, tooLongComplete}) {
        ConnectionHarness c(engine_);
        SendAll(c.browser, request);
        EXPECT_EQ(ReadToEnd(c.browser), kInvalidHeaderReply) << request.substr(0, 60);
        EXPECT_EQ(kInvalidHeaderReply.size(), 51u);
    }
    EXPECT_TRUE(diagnostics_->Traced("Invalid HTTP request"));
}

TEST_F(ConnectionTest, LaterRequestsDoNotBorrowTheHostOfEarlierOnes) {
    auto origin = ScriptedOrigin(
        {"HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 1\r\n\r\na", "never"});
    ConnectionHarness c(engine_);
    SendAll(c.browser, Get(origin->Port(), "/first"));
    EXPECT_EQ(ReadResponse(c.browser),
              "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 1\r\n\r\na");
    SendAll(c.browser, "GET /index.html HTTP/1.1\r\n\r\n");
    EXPECT_EQ(ReadToEnd(c.browser), kInvalidHeaderReply);
    EXPECT_EQ(origin->Requests().size(), 1u);
}

TEST_F(ConnectionTest, UnreachableSitesGetTheConnectionFailedText) {
    ConnectionHarness c(engine_);
    SendAll(c.browser, Get(ClosedPort()));
    EXPECT_EQ(ReadToEnd(c.browser), kConnectFailedReply);
    EXPECT_EQ(hooks_->UpstreamFailures(), 1);

    ConnectionHarness tunnel(engine_);
    SendAll(tunnel.browser,
            "CONNECT 127.0.0.1:" + std::to_string(ClosedPort()) + " HTTP/1.0\r\n\r\n");
    EXPECT_EQ(ReadToEnd(tunnel.browser), kConnectFailedReply);
}

TEST_F(ConnectionTest, TunnelsConnectAfterReachingTheSiteWithTheBytesSentEarly) {
    LoopbackServer echo([](LoopbackServer&, net::Socket& socket) {
        for (;;) {
            std::string bytes = ReadUntil(socket, [](const std::string& b) { return !b.empty(); });
            if (bytes.empty() || !SendAll(socket, bytes)) {
                return;
            }
        }
    });
    ConnectionHarness c(engine_);
    SendAll(c.browser, "CONNECT 127.0.0.1:" + std::to_string(echo.Port()) +
                           " HTTP/1.0\r\nAccept-Encoding: gzip\r\n\r\nhello");
    std::string expected = std::string(kTunnelOpenedReply) + "hello";
    EXPECT_EQ(ReadExactly(c.browser, expected.size()), expected);
    // Nothing in a tunnel is parsed or filtered.
    std::string raw = "GET http://x/ HTTP/1.1\r\n\r\n<html>";
    SendAll(c.browser, raw);
    EXPECT_EQ(ReadExactly(c.browser, raw.size()), raw);
    c.browser.close();
    c.Join();
    EXPECT_EQ(echo.Connections(), 1);
}

TEST_F(ConnectionTest, KeepsTheSiteSocketOnlyForTheSameHostAndPort) {
    UseSettings([](ProxySettings& s) { s.DNSCacheDisable = 0; });
    const std::string reply =
        "HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nContent-Length: 2\r\n\r\nok";
    auto origin = ScriptedOrigin({reply, reply, reply, reply});
    ConnectionHarness c(engine_);
    for (const char* host : {"127.0.0.1", "127.0.0.1", "localhost", "LOCALHOST"}) {
        SendAll(c.browser, Get(origin->Port(), "/", host));
        EXPECT_EQ(ReadResponse(c.browser), reply) << host;
    }
    EXPECT_EQ(origin->Connections(), 3);
    auto traces = diagnostics_->Traces();
    EXPECT_EQ(std::count(traces.begin(), traces.end(), "Reusing socket"), 1);
    // Names are cached as written; dotted addresses never.
    EXPECT_EQ(engine_->Dns().SlotName(0), "localhost");
    EXPECT_EQ(engine_->Dns().SlotName(1), "LOCALHOST");
    EXPECT_EQ(engine_->Dns().SlotName(2), "");
}

TEST_F(ConnectionTest, SwitchingProtocolsTurnsTheConnectionIntoATunnel) {
    LoopbackServer origin([](LoopbackServer&, net::Socket& socket) {
        ReadHeader(socket);
        SendAll(socket, "HTTP/1.1 101 Switching Protocols\r\nUpgrade: x\r\n\r\n");
        for (;;) {
            std::string bytes = ReadUntil(socket, [](const std::string& b) { return !b.empty(); });
            if (bytes.empty() || !SendAll(socket, bytes)) {
                return;
            }
        }
    });
    ConnectionHarness c(engine_);
    SendAll(c.browser, Get(origin.Port(), "/", "127.0.0.1", "Upgrade: x\r\n"));
    const std::string switched = "HTTP/1.1 101 Switching Protocols\r\nUpgrade: x\r\n\r\n";
    EXPECT_EQ(ReadExactly(c.browser, switched.size()), switched);
    const std::string frames = "GET not a header\r\n\r\n<html>";
    SendAll(c.browser, frames);
    EXPECT_EQ(ReadExactly(c.browser, frames.size()), frames);
    c.browser.close();
}

TEST_F(ConnectionTest, RequestBodiesAreForwardedWholeAndTheNextRequestIsParsed) {
    auto origin = BodyReadingOrigin();
    const std::string port = std::to_string(origin->Port());
    const std::string target = "http://127.0.0.1:" + port;
    const std::string ok =
        "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 2\r\n\r\nok";
    ConnectionHarness c(engine_);

    // A POST whose body comes in pieces.
    SendAll(c.browser, "POST " + target + "/form HTTP/1.1\r\nContent-Length: 11\r\n\r\nhel");
    std::this_thread::sleep_for(20ms);
    SendAll(c.browser, "lo ");
    std::this_thread::sleep_for(20ms);
    SendAll(c.browser, "world");
    EXPECT_EQ(ReadResponse(c.browser), ok);
    // A PUT with a body of one byte that arrives with its header, then an extra line end
    // before the next request.
    SendAll(c.browser, "PUT " + target + "/one HTTP/1.1\r\nContent-Length: 1\r\n\r\nX\r\n");
    EXPECT_EQ(ReadResponse(c.browser), ok);
    // A chunked body, with the next request right behind it in the same piece.
    SendAll(c.browser, "POST " + target +
                           "/chunks HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n"
                           "4\r\nGET \r\n3\r\n/x \r\n0\r\n\r\n" +
                           Get(origin->Port(), "/after"));
    EXPECT_EQ(ReadExactly(c.browser, 2 * ok.size()), ok + ok);

    auto requests = origin->Requests();
    ASSERT_EQ(requests.size(), 4u);
    EXPECT_EQ(requests[0], "POST /form HTTP/1.1\r\nContent-Length: 11\r\n\r\nhello world");
    EXPECT_EQ(requests[1], "PUT /one HTTP/1.1\r\nContent-Length: 1\r\n\r\nX");
    EXPECT_EQ(requests[2], "POST /chunks HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\nGET /x ");
    EXPECT_EQ(requests[3], "GET /after HTTP/1.1\r\n\r\n");
    EXPECT_EQ(origin->Connections(), 1);
}

TEST_F(ConnectionTest, RelaysAndFiltersResponses) {
    struct Case {
        const char* name;
        std::string reply;
        std::string expected;
    };
    const std::string gif("GIF89a\x01\x00\x01\x00", 10);
    const std::vector<Case> cases = {
        {"html gets the script and a new length", kHtml200 + "15\r\n\r\n<html>hi</html>",
         kHtml200 + "17\r\n\r\nJS<html>hi</html>"},
        {"chunked html is de-chunked",
         "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nTransfer-Encoding: chunked\r\n\r\n"
         "6\r\n<html>\r\n9;x=y\r\nhi</html>\r\n0\r\nTrailer: t\r\n\r\n",
         kHtml200 + "17\r\n\r\nJS<html>hi</html>"},
        {"a second length line does not survive de-chunking",
         "HTTP/1.1 200 OK\r\nContent-Length: 999\r\nContent-Type: text/html\r\n"
         "Transfer-Encoding: chunked\r\n\r\n6\r\n<html>\r\n0\r\n\r\n",
         "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: 8\r\n\r\nJS<html>"},
        {"chunked image stays chunked",
         "HTTP/1.1 200 OK\r\nContent-Type: image/gif\r\nTransfer-Encoding: chunked\r\n\r\n"
         "a\r\n" +
             gif + "\r\n0\r\n\r\n",
         "HTTP/1.1 200 OK\r\nContent-Type: image/gif\r\nTransfer-Encoding: chunked\r\n\r\n"
         "a\r\n" +
             gif + "\r\n0\r\n\r\n"},
        {"a control byte in the first block makes the body binary",
         "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: 10\r\n\r\n\x05"
         "abc<html>",
         "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: 10\r\n\r\n\x05"
         "abc<html>"},
        {"a control byte in a de-chunked first block",
         "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nTransfer-Encoding: chunked\r\n\r\n"
         "3\r\n\x01<a\r\n0\r\n\r\n",
         "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: 3\r\n\r\n\x01<a"},
        {"accented letters and a byte-order mark are text",
         kHtml200 + "11\r\n\r\n\xEF\xBB\xBF<html>\xC3\xA9",
         kHtml200 + "13\r\n\r\nJS\xEF\xBB\xBF<html>\xC3\xA9"},
        {"redirect html passes unchanged",
         "HTTP/1.1 302 Found\r\nLocation: /x\r\nContent-Type: text/html\r\nContent-Length: "
         "6\r\n\r\n<html>",
         "HTTP/1.1 302 Found\r\nLocation: /x\r\nContent-Type: text/html\r\nContent-Length: "
         "6\r\n\r\n<html>"},
        {"html without a length is sent when the site closes",
         "HTTP/1.0 200 OK\r\nContent-Type: text/html\r\n\r\n<html>x",
         "HTTP/1.0 200 OK\r\nContent-Type: text/html\r\n\r\nJS<html>x"},
        {"chunked html cut off by the close stays chunked and unfinished",
         "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nTransfer-Encoding: chunked\r\n\r\n"
         "6\r\n<html>\r\n3\r\nab",
         "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nTransfer-Encoding: chunked\r\n\r\n"
         "8\r\n<html>ab\r\n"},
        {"chunked html whose last chunk came before the close is complete",
         "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nTransfer-Encoding: chunked\r\n\r\n"
         "6\r\n<html>\r\n0\r\n",
         kHtml200 + "8\r\n\r\nJS<html>"},
        {"a headerless body starting with markup is html", "  \r\n <html>page",
         "JS  \r\n <html>page"},
        {"a headerless body without markup passes", "hello world", "hello world"},
        {"a header cut off by the close", "HTTP/1.0 200 OK\r\nContent-Type: text/html\r\n",
         "HTTP/1.0 200 OK\r\nContent-Type: text/html\r\n\r\n"},
        {"event streams and compressed pages pass",
         "HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\n\r\ndata: <html>\n\n",
         "HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\n\r\ndata: <html>\n\n"},
        {"compressed pages pass",
         "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Encoding: deflate\r\n"
         "Content-Length: 6\r\n\r\n<html>",
         "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Encoding: deflate\r\n"
         "Content-Length: 6\r\n\r\n<html>"},
        {"informational responses pass before the final one",
         "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 103 Early Hints\r\nLink: </a.css>\r\n\r\n" +
             kHtml200 + "6\r\n\r\n<html>",
         "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 103 Early Hints\r\nLink: </a.css>\r\n\r\n" +
             kHtml200 + "8\r\n\r\nJS<html>"},
    };
    for (const Case& c : cases) {
        auto origin = ScriptedOrigin({c.reply});
        ConnectionHarness h(engine_);
        SendAll(h.browser, Get(origin->Port()));
        EXPECT_EQ(ReadToEnd(h.browser), c.expected) << c.name;
    }
}

TEST_F(ConnectionTest, ResponsesWithoutBodyEndAtTheirHeader) {
    const std::string head =
        "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: 500\r\n\r\n";
    const std::string notModified =
        "HTTP/1.1 304 Not Modified\r\nContent-Type: text/html\r\nContent-Length: 500\r\n\r\n";
    const std::string noContent = "HTTP/1.1 204 No Content\r\nContent-Type: text/html\r\n\r\n";
    const std::string page = kHtml200 + "6\r\n\r\n<html>";
    auto origin = ScriptedOrigin({head, notModified, noContent, page});
    ConnectionHarness c(engine_);
    const auto port = origin->Port();
    SendAll(c.browser, "HEAD http://127.0.0.1:" + std::to_string(port) + "/ HTTP/1.1\r\n\r\n");
    EXPECT_EQ(ReadUntil(c.browser, [&](const std::string& b) { return b.size() >= head.size(); }),
              head);
    SendAll(c.browser, Get(port));
    EXPECT_EQ(ReadUntil(c.browser, [&](const std::string& b) { return HasBlankLine(b); }),
              notModified);
    SendAll(c.browser, Get(port));
    EXPECT_EQ(ReadUntil(c.browser, [&](const std::string& b) { return HasBlankLine(b); }),
              noContent);
    SendAll(c.browser, Get(port));
    EXPECT_EQ(ReadToEnd(c.browser), kHtml200 + "8\r\n\r\nJS<html>");
}

TEST_F(ConnectionTest, PipelinedResponsesAreSplitAtTheirLengths) {
    LoopbackServer origin([](LoopbackServer&, net::Socket& socket) {
        std::string both = ReadUntil(socket, [](const std::string& b) {
            return b.find("/second") != std::string::npos && b.size() > 2 &&
                   b.substr(b.size() - 4) == "\r\n\r\n";
        });
        SendAll(socket, kHtml200 +
                            "6\r\n\r\n<html>HTTP/1.1 200 OK\r\nContent-Type: "
                            "text/plain\r\nContent-Length: 3\r\n\r\nabc");
        ReadToEnd(socket);
    });
    ConnectionHarness c(engine_);
    SendAll(c.browser, Get(origin.Port(), "/first") + Get(origin.Port(), "/second"));
    std::string expected = kHtml200 +
                           "8\r\n\r\nJS<html>HTTP/1.1 200 OK\r\nContent-Type: "
                           "text/plain\r\nContent-Length: 3\r\n\r\nabc";
    EXPECT_EQ(ReadExactly(c.browser, expected.size()), expected);
    c.browser.close();
}

TEST_F(ConnectionTest, UpstreamProxyGetsAbsoluteUrlsAndConnectAsReceived) {
    auto upstream =
        ScriptedOrigin({"HTTP/1.0 200 OK\r\nContent-Type: image/gif\r\n\r\nGIF",
                        "HTTP/1.0 200 Connection established\r\nProxy-agent: Up\r\n\r\n"},
                       false);
    hooks_->SetUpstream(UpstreamProxy{"127.0.0.1", upstream->Port()});
    {
        ConnectionHarness c(engine_);
        SendAll(c.browser, "GET http://site.example/x HTTP/1.0\r\nAccept-Encoding: gzip\r\n\r\n");
        EXPECT_EQ(ReadToEnd(c.browser), "HTTP/1.0 200 OK\r\nContent-Type: image/gif\r\n\r\nGIF");
    }
    {
        ConnectionHarness c(engine_);
        SendAll(c.browser, "CONNECT site.example:443 HTTP/1.0\r\nUser-Agent: t\r\n\r\n");
        EXPECT_EQ(ReadToEnd(c.browser),
                  "HTTP/1.0 200 Connection established\r\nProxy-agent: Up\r\n\r\n");
    }
    auto requests = upstream->Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0], "GET http://site.example/x HTTP/1.0\r\n\r\n");
    EXPECT_EQ(requests[1], "CONNECT site.example:443 HTTP/1.0\r\nUser-Agent: t\r\n\r\n");
    auto events = hooks_->Events();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].type, ProxyEventType::EVENT_CONNECTED_HUB);
    EXPECT_EQ(events[0].host, "site.example");

    hooks_->SetUpstream(UpstreamProxy{"127.0.0.1", ClosedPort()});
    ConnectionHarness failed(engine_);
    SendAll(failed.browser, "GET http://site.example/x HTTP/1.0\r\n\r\n");
    EXPECT_EQ(ReadToEnd(failed.browser), kConnectFailedReply);
    EXPECT_EQ(hooks_->UpstreamFailures(), 1);
}

TEST_F(ConnectionTest, ClosingTheListenerEndsTheConnectionAndFlushesWhatIsHeld) {
    net::WakeSignal release;
    std::atomic<bool> sent{false};
    LoopbackServer origin([&release, &sent](LoopbackServer&, net::Socket& socket) {
        ReadHeader(socket);
        SendAll(socket, "HTTP/1.0 200 OK\r\nContent-Type: text/html\r\n\r\n<html>part");
        sent = true;
        net::waitReadable({}, &release, -1);
    });
    ConnectionHarness c(engine_);
    SendAll(c.browser, Get(origin.Port()));
    // The engine holds the part once it has read it: give it the time after the origin sent.
    for (auto waited = 0ms; !sent && waited < kPatience; waited += 5ms) {
        std::this_thread::sleep_for(5ms);
    }
    std::this_thread::sleep_for(50ms);
    c.CloseListener();
    EXPECT_EQ(ReadToEnd(c.browser),
              "HTTP/1.0 200 OK\r\nContent-Type: text/html\r\n\r\nJS<html>part");
    c.Join();
    release.raise();
}

TEST_F(ConnectionTest, IdleConnectionsTimeOutOnlyWhenTheBehaviourSaysSo) {
    UseSettings([](ProxySettings& s) {
        s.UseDefaultTimeOut = 0;
        s.ConnectionTimeOut = 1;  // 10 ms at the tests' time scale
    });
    {
        ConnectionHarness blocker(engine_);
        EXPECT_FALSE(ClosedWithin(blocker.browser, 200ms));
    }
    auto veilDiagnostics = std::make_shared<RecordingDiagnostics>();
    auto veil =
        RecordingEngine(StrictBehaviour(), std::make_shared<RecordingHooks>(), veilDiagnostics);
    ProxySettings s = veil->Settings();
    s.UseDefaultTimeOut = 0;
    s.ConnectionTimeOut = 1;
    veil->SetSettings(s);
    {
        ConnectionHarness surfer(veil);
        EXPECT_TRUE(ClosedWithin(surfer.browser));
        surfer.Join();
    }
    EXPECT_TRUE(veilDiagnostics->Traced("Timeout"));
    EXPECT_TRUE(WaitForNoConnections(*veil));
}

TEST_F(ConnectionTest, AnIdleBrowserConnectionEndsButAnAwaitedResponseIsWaitedFor) {
    // Two minutes at the tests' time scale.
    const auto idle = 1200ms;
    {
        ConnectionHarness quiet(engine_);
        EXPECT_FALSE(ClosedWithin(quiet.browser, idle / 2));
        EXPECT_TRUE(ClosedWithin(quiet.browser, idle * 4));
        quiet.Join();
    }
    LoopbackServer slow([idle](LoopbackServer&, net::Socket& socket) {
        ReadHeader(socket);
        std::this_thread::sleep_for(idle * 2);
        SendAll(socket, kHtml200 + "6\r\n\r\n<html>");
    });
    ConnectionHarness waiting(engine_);
    SendAll(waiting.browser, Get(slow.Port()));
    EXPECT_EQ(ReadResponse(waiting.browser), kHtml200 + "8\r\n\r\nJS<html>");
    // Idle again after the response.
    EXPECT_TRUE(ClosedWithin(waiting.browser, idle * 4));
}

TEST_F(ConnectionTest, AfterTheBrowsersEndTheSiteHasTheIdleTimeBetweenBytesAndAResetEndsAll) {
    // Two minutes at the tests' time scale.
    const auto idle = 1200ms;
    const std::string head = "HTTP/1.0 200 OK\r\nContent-Type: application/octet-stream\r\n\r\n";
    // The site answers after `silence` (unless the engine lets go of it first), then sends a
    // byte every `gap` until `bytes` are sent, and closes.
    struct Site {
        std::chrono::milliseconds silence;
        std::chrono::milliseconds gap;
        int bytes;
    };
    auto origin = [&head](Site site) {
        return std::make_unique<LoopbackServer>([head, site](LoopbackServer& server,
                                                             net::Socket& socket) {
            server.Record(ReadHeader(socket));
            if (ClosedWithin(socket, site.silence)) {
                return;
            }
            SendAll(socket, head);
            for (int i = 0; i < site.bytes; ++i) {
                std::this_thread::sleep_for(site.gap);
                SendAll(socket, "b");
            }
        });
    };
    auto ask = [this](const LoopbackServer& site) {
        auto c = std::make_unique<ConnectionHarness>(engine_);
        SendAll(c->browser, Get(site.Port()));
        c->browser.shutdownSend();
        return c;
    };
    {
        // A site that never answers: the connection ends after the idle time.
        auto silent = origin({kPatience, 0ms, 0});
        auto c = ask(*silent);
        EXPECT_FALSE(ClosedWithin(c->browser, idle / 2));
        EXPECT_TRUE(ClosedWithin(c->browser, idle * 4));
        c->Join();
    }
    {
        // A site that answers late and slowly, but never lets the idle time pass without a
        // byte, is carried to its end.
        auto slow = origin({idle / 2, idle / 2, 2});
        auto c = ask(*slow);
        EXPECT_EQ(ReadToEnd(c->browser), head + "bb");
        c->Join();
    }
    {
        // A browser whose socket is reset after its end is gone: the wait ends at once.
        auto silent = origin({kPatience, 0ms, 0});
        auto c = ask(*silent);
        for (auto waited = 0ms; silent->Requests().empty() && waited < kPatience; waited += 5ms) {
            std::this_thread::sleep_for(5ms);
        }
        std::this_thread::sleep_for(100ms);
        const auto start = std::chrono::steady_clock::now();
        CloseWithReset(c->browser);
        c->Join();
        EXPECT_LT(std::chrono::steady_clock::now() - start, idle / 2);
    }
}

TEST_F(ConnectionTest, ARequestHeaderMustBeCompleteWithinItsTimeFromItsFirstByte) {
    // Thirty seconds at this time scale; the idle time is four times as long.
    platform::clock::ScopedSource scaled(platform::clock::makeSystemSource(0.05));
    const auto headerTime = 1500ms;
    auto origin = ScriptedOrigin({kHtml200 + "6\r\n\r\n<html>"});
    const std::string request = Get(origin->Port());
    {
        // A byte now and then keeps the idle time from running out, but not the header's.
        ConnectionHarness trickling(engine_);
        bool closed = false;
        std::size_t sent = 0;
        while (!closed && sent < request.size()) {
            SendAll(trickling.browser, request.substr(sent++, 1));
            closed = ClosedWithin(trickling.browser, headerTime / 15);
        }
        EXPECT_TRUE(closed);
        EXPECT_LT(sent, request.size());
        trickling.Join();
    }
    EXPECT_TRUE(origin->Requests().empty());
    // The time runs from the header's first byte, not from the connection's start.
    ConnectionHarness waiting(engine_);
    std::this_thread::sleep_for(headerTime * 2);
    SendAll(waiting.browser, request);
    EXPECT_EQ(ReadResponse(waiting.browser), kHtml200 + "8\r\n\r\nJS<html>");
}

TEST_F(ConnectionTest, ConnectingToASiteThatDropsPacketsIsBoundedAndOutlastsTheBrowsersEnd) {
    // A site whose queue is full drops further connection attempts unanswered.
    net::Socket dropping = net::Socket::createTcp();
    ASSERT_TRUE(dropping.bind({net::kLoopbackAddress, 0}));
    ASSERT_TRUE(dropping.listen(0));
    net::Socket queued = ConnectTo(dropping.localEndpoint()->port);
    const std::uint16_t port = dropping.localEndpoint()->port;
    {
        // The tests' time scale makes the bound short: the browser gets the failure reply,
        // though it ended its sending side right after its request.
        ConnectionHarness c(engine_);
        SendAll(c.browser, Get(port));
        c.browser.shutdownSend();
        EXPECT_EQ(ReadToEnd(c.browser), std::string(kConnectFailedReply));
        c.Join();
    }
    // At the real time scale the bound is half a minute. A browser that ends its sending side
    // while the site is slow to take the connection still gets the site's answer once it does.
    platform::clock::ScopedSource realTime(platform::clock::makeSystemSource(1.0));
    ConnectionHarness c(engine_);
    SendAll(c.browser, Get(port));
    c.browser.shutdownSend();
    std::this_thread::sleep_for(200ms);
    ASSERT_EQ(engine_->LiveConnections(), 1);
    // The queue empties: the engine's next attempt gets through.
    net::Socket first = dropping.accept(nullptr);
    const int listening[] = {dropping.handle()};
    ASSERT_TRUE(net::waitReadable(listening, nullptr, 10000).ready[0]);
    net::Socket site = dropping.accept(nullptr);
    ASSERT_TRUE(site.valid());
    EXPECT_EQ(ReadHeader(site), "GET / HTTP/1.1\r\n\r\n");
    SendAll(site, kHtml200 + "6\r\n\r\n<html>");
    EXPECT_EQ(ReadToEnd(c.browser), kHtml200 + "8\r\n\r\nJS<html>");
    c.Join();
}

TEST_F(ConnectionTest, ABrowserResetWhileTheSiteIsConnectedFreesItsThreadAtOnce) {
    // A site whose queue is full never takes the connection; at the real time scale the
    // bound of the connect is half a minute.
    net::Socket dropping = net::Socket::createTcp();
    ASSERT_TRUE(dropping.bind({net::kLoopbackAddress, 0}));
    ASSERT_TRUE(dropping.listen(0));
    net::Socket queued = ConnectTo(dropping.localEndpoint()->port);
    platform::clock::ScopedSource realTime(platform::clock::makeSystemSource(1.0));
    ConnectionHarness c(engine_);
    SendAll(c.browser, Get(dropping.localEndpoint()->port));
    c.browser.shutdownSend();
    std::this_thread::sleep_for(200ms);
    ASSERT_EQ(engine_->LiveConnections(), 1);
    const auto start = std::chrono::steady_clock::now();
    CloseWithReset(c.browser);
    c.Join();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
    // The browser left; the site failed nothing.
    EXPECT_EQ(hooks_->UpstreamFailures(), 0);
}

TEST_F(ConnectionTest, LargeStreamedBodiesPassWholeAndTheNextResponseFollows) {
    std::string image(700 * 1024, '\x7f');
    for (std::size_t i = 0; i < image.size(); i += 997) {
        image[i] = static_cast<char>(i % 251);
    }
    const std::string gif = "HTTP/1.1 200 OK\r\nContent-Type: image/gif\r\nContent-Length: ";
    const std::string first = gif + std::to_string(image.size()) + "\r\n\r\n" + image;
    const std::string second = kHtml200 + "6\r\n\r\n<html>";
    // Both responses arrive in one stream, so the first body's end must be kept to.
    LoopbackServer origin([&](LoopbackServer&, net::Socket& socket) {
        ReadHeader(socket);
        ReadHeader(socket);
        SendAll(socket, first + second);
        ReadHeader(socket);
        SendAll(socket, gif.substr(0, gif.find("Content-Length")) + "\r\n" + image);
    });
    ConnectionHarness c(engine_);
    SendAll(c.browser, Get(origin.Port(), "/a") + Get(origin.Port(), "/b"));
    // Compared as a whole, without printing a large body.
    const std::string expected = first + kHtml200 + "8\r\n\r\nJS<html>";
    const std::string got = ReadExactly(c.browser, expected.size());
    EXPECT_EQ(got.size(), expected.size());
    EXPECT_TRUE(got == expected);
    // A body that ends with the connection.
    SendAll(c.browser, Get(origin.Port(), "/c"));
    const std::string rest = ReadToEnd(c.browser);
    EXPECT_EQ(rest.size(), gif.find("Content-Length") + 2 + image.size());
    EXPECT_TRUE(rest == gif.substr(0, gif.find("Content-Length")) + "\r\n" + image);
}

TEST_F(ConnectionTest, DisabledRelaysWithoutRewriting) {
    UseSettings([](ProxySettings& s) { s.Disabled = 1; });
    auto origin = ScriptedOrigin({kHtml200 + "6\r\n\r\n<html>"});
    ConnectionHarness c(engine_);
    SendAll(c.browser, Get(origin->Port(), "/", "127.0.0.1", "Accept-Encoding: gzip\r\n"));
    EXPECT_EQ(ReadToEnd(c.browser), kHtml200 + "6\r\n\r\n<html>");
    ASSERT_EQ(origin->Requests().size(), 1u);
    EXPECT_EQ(origin->Requests()[0], "GET / HTTP/1.1\r\nAccept-Encoding: gzip\r\n\r\n");
}

TEST_F(ConnectionTest, NoBufferSpaceLowersTheBufferSize) {
    UseSettings([](ProxySettings& s) {
        s.UseDefaultBufferSizes = 0;
        s.BufferSize = 3000;
    });
    auto origin = ScriptedOrigin({});
    ConnectionHarness c(engine_);
    const auto testThread = std::this_thread::get_id();
    auto fired = std::make_shared<std::atomic<bool>>(false);
    net::setFault(net::Operation::Send, [testThread, fired] {
        if (std::this_thread::get_id() == testThread || fired->exchange(true)) {
            return 0;
        }
        return ENOBUFS;
    });
    SendAll(c.browser, Get(origin->Port()));
    // The failed send is seen first, the size lowered right after.
    for (int i = 0; i < 500 && (!fired->load() || engine_->Settings().BufferSize == 3000); ++i) {
        std::this_thread::sleep_for(2ms);
    }
    net::clearFaults();
    EXPECT_TRUE(fired->load());
    EXPECT_EQ(engine_->Settings().BufferSize, 2048);

    for (auto [before, after] :
         {std::pair{8192, 7168}, std::pair{3072, 2048}, std::pair{2048, 2048}}) {
        UseSettings([before = before](ProxySettings& s) { s.BufferSize = before; });
        engine_->LowerBufferSize();
        EXPECT_EQ(engine_->Settings().BufferSize, after);
    }
}

namespace {

// A site policy: refuses one host, answers another itself, refuses to send a third
// anywhere, removes cookies.
class PolicyHooks : public RecordingHooks {
  public:
    bool ApplySitePolicy(ProxyExchange& c) override { return c.Host() != "refused.example"; }
    UpstreamRoute GetUpstreamProxy(ProxyExchange& c) override {
        return c.Host() == "nowhere.example" ? UpstreamRoute::Refuse() : UpstreamRoute::Direct();
    }
    bool ServeBlockReply(ProxyExchange& c) override {
        if (c.Host() != "blocked.example") {
            return false;
        }
        c.ReplyAndClose("HTTP/1.0 200 OK\nContent-Type: text/html\n\nblocked");
        return true;
    }
    void StripRequestHeaders(ProxyExchange& c) override {
        auto& lines = c.RequestHeaderLines();
        lines.erase(std::remove_if(lines.begin(), lines.end(),
                                   [](const std::string& l) {
                                       return platform::text::startsWithNoCase(l, "cookie:");
                                   }),
                    lines.end());
    }
};

}  // namespace

TEST_F(ConnectionTest, SitePolicyHooksRefuseBlockAndStrip) {
    auto policy = std::make_shared<PolicyHooks>();
    auto veil = RecordingEngine(StrictBehaviour(), policy, diagnostics_);
    for (const char* refused : {"refused.example", "nowhere.example"}) {
        ConnectionHarness c(veil);
        SendAll(c.browser, "GET http://" + std::string(refused) + "/ HTTP/1.0\r\n\r\n");
        EXPECT_EQ(ReadToEnd(c.browser), "") << refused;
    }
    {
        ConnectionHarness c(veil);
        SendAll(c.browser, "GET http://blocked.example/ad.gif HTTP/1.0\r\n\r\n");
        EXPECT_EQ(ReadToEnd(c.browser), "HTTP/1.0 200 OK\nContent-Type: text/html\n\nblocked");
    }
    EXPECT_TRUE(diagnostics_->Traced("Site blocked: blocked.example"));
    auto origin = ScriptedOrigin({"HTTP/1.0 200 OK\r\nContent-Type: image/gif\r\n\r\nG"});
    {
        ConnectionHarness c(veil);
        SendAll(c.browser, Get(origin->Port(), "/", "127.0.0.1", "Cookie: id=1\r\nX: y\r\n"));
        EXPECT_EQ(ReadToEnd(c.browser), "HTTP/1.0 200 OK\r\nContent-Type: image/gif\r\n\r\nG");
    }
    ASSERT_EQ(origin->Requests().size(), 1u);
    EXPECT_EQ(origin->Requests()[0], "GET / HTTP/1.1\r\nX: y\r\n\r\n");
    EXPECT_TRUE(WaitForNoConnections(*veil));
}

TEST_F(ConnectionTest, AMissingPageScriptIsTracedOnlyWhenTheBehaviourSaysSo) {
    for (bool strict : {false, true}) {
        auto recording = std::make_shared<RecordingDiagnostics>();
        auto e = RecordingEngine(strict ? StrictBehaviour() : EngineBehaviour{},
                                 std::make_shared<RecordingHooks>(), recording);
        auto origin = ScriptedOrigin({kHtml200 + "6\r\n\r\n<html>"});
        {
            ConnectionHarness c(e);
            SendAll(c.browser, Get(origin->Port()));
            EXPECT_EQ(ReadToEnd(c.browser), kHtml200 + "6\r\n\r\n<html>");
        }
        EXPECT_EQ(recording->Traced("Pop-up javascript file not found."), strict);
        EXPECT_TRUE(WaitForNoConnections(*e));
    }
}

namespace {

// Decides each page's popup-guard switch itself, as a program that chooses per site does.
class PerPageHooks : public RecordingHooks {
  public:
    explicit PerPageHooks(std::optional<bool> guard) : guard_(guard) {}
    void FilterResponseBody(ProxyExchange& exchange, ResponseView& response) override {
        PageFilter page;
        page.popupGuard = guard_;
        exchange.Engine().Filter().FilterResponseBody(exchange, response, page);
    }

  private:
    std::optional<bool> guard_;
};

}  // namespace

TEST_F(ConnectionTest, TheFilterOptionsAndAPagesOwnSwitchDecideEachPage) {
    struct Case {
        const char* name;
        bool guard;
        bool sound;
        bool controlDown;
        std::optional<bool> page;
        std::string body;
    };
    const std::string page = "<html><head>x";
    const std::vector<Case> cases = {
        {"guard off", false, true, false, std::nullopt, page},
        {"guard on", true, false, false, std::nullopt, "JS" + page},
        {"guard and sound on", true, true, false, std::nullopt,
         "JS<html><head><BGSOUND ID='RQ_beep'>x"},
        {"Ctrl held", true, true, true, std::nullopt, page},
        {"the page says off", true, false, false, false, page},
        {"the page says on", false, false, false, true, "JS" + page},
    };
    for (const Case& c : cases) {
        auto queries = std::make_shared<std::atomic<int>>(0);
        auto e = std::make_shared<ProxyEngine>(EngineBehaviour{},
                                               std::make_shared<PerPageHooks>(c.page));
        e->Filter().SetPopupGuardScript("JS");
        BodyFilterOptions options;
        options.popupGuard = c.guard;
        options.sound = c.sound;
        options.isControlKeyDown = [queries, down = c.controlDown] {
            queries->fetch_add(1);
            return down;
        };
        e->Filter().SetOptions(std::move(options));
        auto origin = ScriptedOrigin({kHtml200 + std::to_string(page.size()) + "\r\n\r\n" + page});
        {
            ConnectionHarness h(e);
            SendAll(h.browser, Get(origin->Port()));
            EXPECT_EQ(ReadToEnd(h.browser),
                      kHtml200 + std::to_string(c.body.size()) + "\r\n\r\n" + c.body)
                << c.name;
        }
        // Ctrl is asked about once for each page that would get the script.
        EXPECT_EQ(queries->load(), c.page.value_or(c.guard) ? 1 : 0) << c.name;
        EXPECT_TRUE(WaitForNoConnections(*e));
    }
    // An engine whose program binds nothing relays pages unchanged.
    auto unbound = std::make_shared<ProxyEngine>();
    unbound->Filter().SetPopupGuardScript("JS");
    auto origin = ScriptedOrigin({kHtml200 + "6\r\n\r\n<html>"});
    {
        ConnectionHarness h(unbound);
        SendAll(h.browser, Get(origin->Port()));
        EXPECT_EQ(ReadToEnd(h.browser), kHtml200 + "6\r\n\r\n<html>");
    }
    EXPECT_TRUE(WaitForNoConnections(*unbound));
}
