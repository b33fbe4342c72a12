// The whole engine on 127.0.0.1: curl as the browser, and hostile origins that must neither
// crash the engine nor make it hold more than its limits.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <future>
#include <random>

#include "platform/text.h"
#include "proxyengine/listener.h"
#include "proxyengine/testing/support.h"

using namespace proxyengine;
using namespace testsupport;

namespace {

const std::string kGuard = "<script>guard()</script>";

class EndToEndTest : public ::testing::Test {
  protected:
    void SetUp() override {
        engine_ = RecordingEngine(EngineBehaviour{}, hooks_, diagnostics_);
        engine_->Filter().SetPopupGuardScript(kGuard);
        listener_ = std::make_unique<ProxyListener>(engine_);
        ASSERT_EQ(listener_->Start(), 1);
        proxy_ = "http://127.0.0.1:" + std::to_string(listener_->BoundPort());
    }
    void TearDown() override {
        listener_->Stop();
        EXPECT_TRUE(WaitForNoConnections(*engine_));
    }

    std::string Url(const LoopbackServer& origin, const std::string& path = "/") const {
        return "http://127.0.0.1:" + std::to_string(origin.Port()) + path;
    }
    CurlResult Fetch(const std::string& target, std::vector<std::string> extra = {}) {
        std::vector<std::string> args = {"-x", proxy_};
        args.insert(args.end(), extra.begin(), extra.end());
        args.push_back(target);
        return RunCurl(args);
    }
    net::Socket Client() { return ConnectTo(listener_->BoundPort()); }

    std::shared_ptr<RecordingHooks> hooks_ = std::make_shared<RecordingHooks>();
    std::shared_ptr<RecordingDiagnostics> diagnostics_ = std::make_shared<RecordingDiagnostics>();
    std::shared_ptr<ProxyEngine> engine_;
    std::unique_ptr<ProxyListener> listener_;
    std::string proxy_;
};

std::string RandomBytes(std::size_t size) {
    std::mt19937 generator(7);
    std::string bytes(size, '\0');
    for (char& c : bytes) {
        c = static_cast<char>(generator() & 0xff);
    }
    return bytes;
}

std::string Chunked(const std::string& body, std::size_t piece) {
    std::string out;
    for (std::size_t at = 0; at < body.size(); at += piece) {
        out += FormatChunk(std::string_view(body).substr(at, piece));
    }
    return out + "0\r\n\r\n";
}

// An origin that answers with `head`, then sends `block` again and again until the
// connection is gone.
std::unique_ptr<LoopbackServer> EndlessOrigin(std::string head, std::string block) {
    return std::make_unique<LoopbackServer>([head, block](LoopbackServer&, net::Socket& socket) {
        ReadHeader(socket);
        if (!SendAll(socket, head)) {
            return;
        }
        while (SendAll(socket, block)) {
        }
    });
}

}  // namespace

TEST_F(EndToEndTest, CurlFetchesPagesWithThePageScript) {
    const std::string page = "<html><head><title>t</title></head><body>hello</body></html>";
    auto origin = ScriptedOrigin({"HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: " +
                                  std::to_string(page.size()) + "\r\n\r\n" + page},
                                 false);
    CurlResult result = Fetch(Url(*origin, "/page.html"), {"-H", "Accept-Encoding: gzip"});
    EXPECT_EQ(result.exitCode, 0);
    // The sound switch is on by default: the sound element follows the head tag.
    const std::string expected =
        kGuard +
        "<html><head><BGSOUND ID='RQ_beep'><title>t</title></head><body>hello</body></html>";
    EXPECT_EQ(result.body, expected);
    EXPECT_NE(result.headers.find("Content-Length: " + std::to_string(expected.size())),
              std::string::npos);
    ASSERT_EQ(origin->Requests().size(), 1u);
    EXPECT_EQ(origin->Requests()[0].rfind("GET /page.html HTTP/1.1\r\n", 0), 0u);
    EXPECT_EQ(platform::text::toLower(origin->Requests()[0]).find("accept-encoding"),
              std::string::npos);
}

TEST_F(EndToEndTest, CurlFetchesBinariesAndChunkedBodiesUnchanged) {
    const std::string binary = RandomBytes(3 * 1024 * 1024 + 17);
    const std::string page = "<html><body>" + std::string(100000, 'p') + "</body></html>";
    auto origin = ScriptedOrigin(
        {"HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: " +
             std::to_string(binary.size()) + "\r\n\r\n" + binary,
         "HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nTransfer-Encoding: chunked\r\n\r\n" +
             Chunked(binary, 70000),
         "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\n"
         "Transfer-Encoding: chunked\r\n\r\n" +
             Chunked(page, 4096)},
        false);
    CurlResult plain = Fetch(Url(*origin, "/file.bin"));
    EXPECT_EQ(plain.exitCode, 0);
    EXPECT_TRUE(plain.body == binary);
    CurlResult image = Fetch(Url(*origin, "/image.png"));
    EXPECT_EQ(image.exitCode, 0);
    EXPECT_TRUE(image.body == binary);
    EXPECT_NE(image.headers.find("Transfer-Encoding: chunked"), std::string::npos);
    CurlResult html = Fetch(Url(*origin, "/chunked.html"));
    EXPECT_EQ(html.exitCode, 0);
    EXPECT_TRUE(html.body == kGuard + page);
    EXPECT_EQ(html.headers.find("Transfer-Encoding"), std::string::npos);
    EXPECT_NE(html.headers.find("Content-Length: " + std::to_string(kGuard.size() + page.size())),
              std::string::npos);
}

TEST_F(EndToEndTest, CurlTunnelsThroughConnect) {
    const std::string page = "<html>tunnelled</html>";
    auto origin = ScriptedOrigin({"HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: " +
                                  std::to_string(page.size()) + "\r\n\r\n" + page},
                                 false);
    CurlResult result = Fetch(Url(*origin, "/inside"), {"-p"});
    EXPECT_EQ(result.exitCode, 0);
    // Nothing inside a tunnel is filtered.
    EXPECT_EQ(result.body, page);
    EXPECT_NE(result.headers.find("HTTP/1.0 200 Connection established"), std::string::npos);
    ASSERT_EQ(origin->Requests().size(), 1u);
    EXPECT_EQ(origin->Requests()[0].rfind("GET /inside HTTP/1.1\r\n", 0), 0u);
}

TEST_F(EndToEndTest, CurlPostsBodiesThroughTheProxy) {
    auto origin = BodyReadingOrigin();
    const std::string body(300000, 'b');
    std::string pattern = (std::filesystem::temp_directory_path() / "qv-post-XXXXXX").string();
    int fd = ::mkstemp(pattern.data());
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, body.data(), body.size()), static_cast<ssize_t>(body.size()));
    ::close(fd);
    CurlResult result = Fetch(Url(*origin, "/upload"), {"--data-binary", std::string("@") + pattern,
                                                        "-H", "Expect: 100-continue"});
    ::unlink(pattern.c_str());
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.body, "ok");
    ASSERT_EQ(origin->Requests().size(), 1u);
    const std::string received = origin->Requests()[0];
    EXPECT_EQ(received.rfind("POST /upload HTTP/1.1\r\n", 0), 0u);
    EXPECT_TRUE(received.size() > body.size() &&
                received.compare(received.size() - body.size(), body.size(), body) == 0);
}

TEST_F(EndToEndTest, EndlessHeadersAreRelayedWithoutBeingHeld) {
    auto origin =
        EndlessOrigin("HTTP/1.1 200 OK\r\n", "X-Padding: " + std::string(1000, 'x') + "\r\n");
    net::Socket socket = Client();
    SendAll(socket, "GET " + Url(*origin) + " HTTP/1.1\r\n\r\n");
    // Far more than a header may hold arrives while the origin is still sending.
    std::string got =
        ReadUntil(socket, [](const std::string& b) { return b.size() > 1024 * 1024; });
    EXPECT_GT(got.size(), 1024u * 1024u);
    EXPECT_EQ(got.rfind("HTTP/1.1 200 OK\r\nX-Padding: xxx", 0), 0u);
    socket.close();
}

TEST_F(EndToEndTest, EndlessTextBodiesStreamPastTheHeldLimit) {
    const std::string head = "HTTP/1.0 200 OK\r\nContent-Type: text/html\r\n\r\n<html>";
    for (const std::string& header :
         {head, std::string("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: "
                            "1000000000000000\r\n\r\n<html>")}) {
        auto origin = EndlessOrigin(header, std::string(65536, 'a'));
        net::Socket socket = Client();
        SendAll(socket, "GET " + Url(*origin) + " HTTP/1.1\r\n\r\n");
        std::string got = ReadUntil(
            socket, [](const std::string& b) { return b.size() > kMaxHeldBodyBytes + 65536; });
        EXPECT_GT(got.size(), kMaxHeldBodyBytes + 65536);
        // The held part went out unfiltered, header first.
        EXPECT_EQ(got.rfind(header + "aaaa", 0), 0u);
        socket.close();
    }
}

TEST_F(EndToEndTest, HugeChunksStreamPastTheHeldLimitStillChunked) {
    auto origin = EndlessOrigin(
        "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nTransfer-Encoding: chunked\r\n\r\n"
        "7fffffffffffffff\r\n<html>",
        std::string(65536, 'a'));
    net::Socket socket = Client();
    SendAll(socket, "GET " + Url(*origin) + " HTTP/1.1\r\n\r\n");
    std::string got = ReadUntil(
        socket, [](const std::string& b) { return b.size() > kMaxHeldBodyBytes + 65536; });
    EXPECT_GT(got.size(), kMaxHeldBodyBytes + 65536);
    std::size_t end = FindHeaderEnd(got);
    ASSERT_NE(end, std::string::npos);
    EXPECT_EQ(got.substr(0, end),
              "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nTransfer-Encoding: chunked\r\n\r\n");
    // What follows is valid chunked framing of the origin's data.
    ChunkedDecoder decoder;
    std::string data;
    decoder.Feed(std::string_view(got).substr(end), &data);
    EXPECT_NE(decoder.GetStatus(), ChunkedDecoder::Status::Failed);
    EXPECT_EQ(data.rfind("<html>aaaa", 0), 0u);
    EXPECT_GT(data.size(), kMaxHeldBodyBytes);
    socket.close();
}

TEST_F(EndToEndTest, BrokenChunkFramingPassesAsTheOriginSentIt) {
    const std::string header =
        "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nTransfer-Encoding: chunked\r\n\r\n";
    for (const std::string& body :
         {std::string("5\r\nhello\r\nzz\r\nrest"),
          std::string("5\r\nhello\r\n10000000000000000\r\nrest"),
          std::string("5\r\nhello\r\n5;") + std::string(10000, 'e') + "\r\nrest",
          std::string("5\r\nhello\r\n0\r\n") + std::string(70000, 't') + "\r\n\r\n"}) {
        auto origin = ScriptedOrigin({header + body}, false);
        net::Socket socket = Client();
        SendAll(socket, "GET " + Url(*origin) + " HTTP/1.1\r\n\r\n");
        EXPECT_TRUE(ReadToEnd(socket) == header + body) << body.substr(0, 40);
    }
}

TEST_F(EndToEndTest, EndlessRequestHeadersGetTheInvalidHeaderText) {
    net::Socket socket = Client();
    std::string line = "X-Padding: " + std::string(1000, 'x') + "\r\n";
    SendAll(socket, "GET http://127.0.0.1:1/ HTTP/1.1\r\n");
    for (int i = 0; i < 66; ++i) {
        SendAll(socket, line);
    }
    EXPECT_EQ(ReadToEnd(socket), kInvalidHeaderReply);
}

namespace {

const std::string kPlainOk =
    "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: 5\r\n\r\nhello";

// An origin that answers each request a moment after it came, keeping the connection open:
// the browser's end of its sending side has arrived by then.
std::unique_ptr<LoopbackServer> SlowKeepAliveOrigin() {
    return std::make_unique<LoopbackServer>([](LoopbackServer& self, net::Socket& socket) {
        for (;;) {
            std::string header = ReadHeader(socket);
            if (!HasBlankLine(header)) {
                return;
            }
            self.Record(header);
            std::this_thread::sleep_for(50ms);
            if (!SendAll(socket, kPlainOk)) {
                return;
            }
        }
    });
}

// An origin that reads until the end of what it is sent, then answers with what came after
// the request header (all of it when there is none) and closes.
std::unique_ptr<LoopbackServer> AnswerAtEndOrigin() {
    return std::make_unique<LoopbackServer>([](LoopbackServer& self, net::Socket& socket) {
        std::string got = ReadToEnd(socket);
        self.Record(got);
        const std::size_t end = FindHeaderEnd(got);
        SendAll(socket, "HTTP/1.0 200 OK\r\nContent-Type: application/octet-stream\r\n\r\n" +
                            (end == std::string::npos ? got : got.substr(end)));
    });
}

}  // namespace

TEST_F(EndToEndTest, ARequestFollowedByTheEndOfTheBrowsersSendingSideGetsItsResponse) {
    auto origin = SlowKeepAliveOrigin();
    const std::string request = "GET " + Url(*origin) + " HTTP/1.1\r\n\r\n";
    auto ask = [&] {
        net::Socket socket = Client();
        SendAll(socket, request);
        socket.shutdownSend();
        return ReadToEnd(socket);
    };
    for (int i = 0; i < 50; ++i) {
        ASSERT_EQ(ask(), kPlainOk) << "request " << i;
    }
    std::vector<std::future<std::string>> together;
    for (int i = 0; i < 50; ++i) {
        together.push_back(std::async(std::launch::async, ask));
    }
    for (auto& answer : together) {
        EXPECT_EQ(answer.get(), kPlainOk);
    }
    // Two requests in one go, then the end: both are answered.
    net::Socket socket = Client();
    SendAll(socket, request + request);
    socket.shutdownSend();
    EXPECT_EQ(ReadToEnd(socket), kPlainOk + kPlainOk);
    // A request cut short before its header ends is not answered.
    net::Socket cut = Client();
    SendAll(cut, "GET " + Url(*origin) + " HTTP/1.1\r\n");
    cut.shutdownSend();
    EXPECT_EQ(ReadToEnd(cut), "");

    // netcat's -N ends its sending side once its input is sent.
    ProgramResult nc = RunProgram(
        {"nc", "-N", "-w", "10", "127.0.0.1", std::to_string(listener_->BoundPort())}, request);
    EXPECT_EQ(nc.exitCode, 0);
    EXPECT_EQ(nc.output, kPlainOk);
}

TEST_F(EndToEndTest, AfterTheBrowsersEndATunnelAndAnOpenEndedBodyStillCarryTheAnswer) {
    auto origin = AnswerAtEndOrigin();
    const std::string target = "127.0.0.1:" + std::to_string(origin->Port());
    const std::string answerHead = "HTTP/1.0 200 OK\r\nContent-Type: application/octet-stream\r\n\r\n";
    struct Case {
        const char* name;
        std::string sent;
        std::string expected;
    };
    const Case cases[] = {
        // The site reads to the end of the tunnel before it answers.
        {"tunnel", "CONNECT " + target + " HTTP/1.0\r\n\r\nping",
         std::string(kTunnelOpenedReply) + answerHead + "ping"},
        // A body without a length ends with the browser's stream.
        {"open-ended body", "POST http://" + target + "/form HTTP/1.0\r\n\r\nfield=value",
         answerHead + "field=value"},
    };
    for (const Case& c : cases) {
        net::Socket socket = Client();
        SendAll(socket, c.sent);
        socket.shutdownSend();
        EXPECT_EQ(ReadToEnd(socket), c.expected) << c.name;
    }
    ProgramResult nc =
        RunProgram({"nc", "-N", "-w", "10", "127.0.0.1", std::to_string(listener_->BoundPort())},
                   cases[0].sent);
    EXPECT_EQ(nc.exitCode, 0);
    EXPECT_EQ(nc.output, cases[0].expected);
}

TEST_F(EndToEndTest, HeldBodiesCountUntilTheyLeaveSoBrowsersThatStopReadingStayWithinTheBound) {
    const std::size_t limit = 1024 * 1024;
    const int browsers = 24;
    engine_->HeldBodies().SetLimit(limit);
    ProxySettings settings = engine_->Settings();
    settings.UseDefaultBufferSizes = 0;
    settings.BufferSize = 4096;
    engine_->SetSettings(settings);
    const std::string page = "<html>" + std::string(512 * 1024, 'p') + "</html>";
    const std::string head = "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: ";
    LoopbackServer origin([&](LoopbackServer&, net::Socket& socket) {
        ReadHeader(socket);
        SendAll(socket, head + std::to_string(page.size()) + "\r\n\r\n" + page);
    });

    // Browsers that ask for the page and then read nothing.
    std::vector<net::Socket> stalled;
    for (int i = 0; i < browsers; ++i) {
        net::Socket socket = net::Socket::createTcp();
        socket.setReceiveBufferSize(4096);
        ASSERT_TRUE(socket.connect({net::kLoopbackAddress, listener_->BoundPort()}, nullptr));
        SendAll(socket, "GET " + Url(origin) + " HTTP/1.1\r\n\r\n");
        stalled.push_back(std::move(socket));
    }
    // Until the engine has taken all it can: what it holds stays the same for half a second.
    std::size_t most = 0;
    std::size_t last = SIZE_MAX;
    int same = 0;
    for (auto waited = 0ms; same < 50 && waited < kPatience; waited += 10ms) {
        const std::size_t awaiting = engine_->BytesAwaitingBrowsers();
        most = std::max(most, awaiting);
        const std::size_t now = awaiting + engine_->HeldBodies().Held();
        same = now == last ? same + 1 : 0;
        last = now;
        std::this_thread::sleep_for(10ms);
    }
    EXPECT_EQ(same, 50);
    EXPECT_LE(engine_->HeldBodies().Held(), limit);
    // The held bodies' bound, and for each browser no more than a piece in flight.
    EXPECT_LE(most, limit + browsers * 16 * 1024);

    // Nothing was lost: each browser that reads again gets the whole page, filtered or not.
    for (net::Socket& socket : stalled) {
        std::string got = ReadUntil(socket, [&](const std::string& bytes) {
            const std::size_t end = FindHeaderEnd(bytes);
            return end != std::string::npos && bytes.size() >= end + page.size() &&
                   bytes.compare(bytes.size() - 7, 7, "</html>") == 0;
        });
        const std::size_t end = FindHeaderEnd(got);
        ASSERT_NE(end, std::string::npos);
        const std::string body = got.substr(end);
        EXPECT_TRUE(body == page || body == kGuard + page) << body.size();
    }
    stalled.clear();
    EXPECT_TRUE(WaitForNoConnections(*engine_));
    EXPECT_EQ(engine_->BytesAwaitingBrowsers(), 0u);
    EXPECT_EQ(engine_->HeldBodies().Held(), 0u);
}

namespace {

// The limited proxy program, its input a pipe that ends it when closed.
class LimitedProxy {
  public:
    explicit LimitedProxy(int openFiles) {
        int input[2];
        int output[2];
        if (::pipe2(input, O_CLOEXEC) != 0 || ::pipe2(output, O_CLOEXEC) != 0) {
            return;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, input[0], 0);
        posix_spawn_file_actions_adddup2(&actions, output[1], 1);
        std::string program = QV_LIMITED_PROXY;
        std::string limit = std::to_string(openFiles);
        char* argv[] = {program.data(), limit.data(), nullptr};
        // The real time scale: no idle or header time runs out while the test goes on.
        char* envp[] = {nullptr};
        if (::posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv, envp) != 0) {
            pid_ = -1;
        }
        posix_spawn_file_actions_destroy(&actions);
        ::close(input[0]);
        ::close(output[1]);
        input_ = input[1];
        std::string line;
        char c = 0;
        while (pid_ > 0 && ::read(output[0], &c, 1) == 1 && c != '\n') {
            line += c;
        }
        ::close(output[0]);
        port_ = static_cast<std::uint16_t>(std::atoi(line.c_str()));
    }
    ~LimitedProxy() {
        if (input_ >= 0) {
            ::close(input_);
        }
        if (pid_ > 0) {
            int status = 0;
            const auto deadline = std::chrono::steady_clock::now() + kPatience;
            while (::waitpid(pid_, &status, WNOHANG) == 0) {
                if (std::chrono::steady_clock::now() > deadline) {
                    ::kill(pid_, SIGKILL);
                }
                std::this_thread::sleep_for(10ms);
            }
        }
    }
    std::uint16_t Port() const { return port_; }

  private:
    pid_t pid_ = -1;
    int input_ = -1;
    std::uint16_t port_ = 0;
};

}  // namespace

TEST_F(EndToEndTest, NearItsOpenFileLimitTheProxyStillServesANewBrowser) {
    const std::string page = "<html>served</html>";
    auto origin = std::make_unique<LoopbackServer>([&page](LoopbackServer&, net::Socket& socket) {
        ReadHeader(socket);
        SendAll(socket, "HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\nContent-Length: " +
                            std::to_string(page.size()) + "\r\n\r\n" + page);
    });
    // A site that takes every connection and never answers.
    net::Socket silent = net::Socket::createTcp();
    ASSERT_TRUE(silent.bind({net::kLoopbackAddress, 0}));
    ASSERT_TRUE(silent.listen(net::kMaxBacklog));
    struct Case {
        const char* name;
        std::string sent;
        // The browser closes its socket after sending.
        bool leaves;
    };
    const Case cases[] = {
        {"a request header begun and never ended", "GET http://127.0.0.1/", false},
        {"a request to a silent site, and the browser gone",
         "GET http://127.0.0.1:" + std::to_string(silent.localEndpoint()->port) +
             "/ HTTP/1.1\r\n\r\n",
         true},
    };
    for (const Case& c : cases) {
        LimitedProxy limited(64);
        ASSERT_NE(limited.Port(), 0);
        // Far more browsers than the process has descriptors for.
        std::vector<net::Socket> browsers;
        for (int i = 0; i < 100; ++i) {
            browsers.push_back(ConnectTo(limited.Port()));
            ASSERT_TRUE(browsers.back().valid());
            SendAll(browsers.back(), c.sent);
            if (c.leaves) {
                browsers.back().close();
            }
        }
        std::this_thread::sleep_for(200ms);
        for (int i = 0; i < 3; ++i) {
            CurlResult result =
                RunCurl({"--max-time", "15", "-x",
                         "http://127.0.0.1:" + std::to_string(limited.Port()), Url(*origin)});
            EXPECT_EQ(result.exitCode, 0) << c.name << ", browser " << i;
            EXPECT_EQ(result.body, page) << c.name << ", browser " << i;
        }
    }
}
