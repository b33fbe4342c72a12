// The codec on bytes, without sockets or a connection: header splitting, the request line
// and body framing, response classification and the response codec, and the body filter.
#include <gtest/gtest.h>

#include "proxyengine/body_filter.h"
#include "proxyengine/request_codec.h"
#include "proxyengine/response_codec.h"

using namespace proxyengine;

TEST(SplitHeader, SplitsLinesKeepsTheirEndsAndDropsGzipOffers) {
    std::string buffer =
        "GET http://a.example/ HTTP/1.1\r\nAccept-Encoding: gzip, deflate\r\n"
        "accept-encoding: deflate\r\nHost: a.example\r\n\r\nBODY";
    std::vector<std::string> lines;
    ASSERT_TRUE(SplitHeader(buffer, lines, true));
    EXPECT_EQ(lines, (std::vector<std::string>{"GET http://a.example/ HTTP/1.1\r\n",
                                               "accept-encoding: deflate\r\n",
                                               "Host: a.example\r\n\r\n"}));
    EXPECT_EQ(buffer, "BODY");

    std::string lfOnly = "GET http://a/ HTTP/1.0\nAccept-Encoding: x-gzip\nX: 1\n\n";
    ASSERT_TRUE(SplitHeader(lfOnly, lines, true));
    EXPECT_EQ(lines, (std::vector<std::string>{"GET http://a/ HTTP/1.0\n", "X: 1\n\n"}));
    EXPECT_EQ(lfOnly, "");

    std::string incomplete = "GET http://a/ HTTP/1.0\r\nHost: a\r\n";
    EXPECT_FALSE(SplitHeader(incomplete, lines, true));
    EXPECT_EQ(incomplete, "GET http://a/ HTTP/1.0\r\nHost: a\r\n");
}

TEST(SplitHeader, KeepsEverythingWhenNotDroppingGzipOffers) {
    std::string buffer = "GET http://a/ HTTP/1.0\r\nAccept-Encoding: gzip\r\n\r\n";
    std::vector<std::string> lines;
    SplitHeader(buffer, lines, false);
    EXPECT_EQ(lines.size(), 2u);
}

TEST(ParseRequestLine, AcceptsAbsoluteHttpUrlsAndConnectTargetsOnly) {
    struct Case {
        const char* line;
        bool valid;
        const char* host;
        int port;
        const char* path;
        bool tunnel;
    };
    const Case cases[] = {
        {"GET http://host.example/a/b?c HTTP/1.0\r\n", true, "host.example", 80, "/a/b?c", false},
        {"GET HTTP://host.example:8080/ HTTP/1.1\r\n", true, "host.example", 8080, "/", false},
        {"CONNECT host.example:443 HTTP/1.0\r\n", true, "host.example", 443, "", true},
        {"connect host.example HTTP/1.0\r\n", true, "host.example", 80, "", true},
        {"POST http://1.2.3.4:65535/x HTTP/1.1\n", true, "1.2.3.4", 65535, "/x", false},
        {"GET http://host.example HTTP/1.0\r\n", false, "", 80, "", false},
        {"GET /index.html HTTP/1.0\r\n", false, "", 80, "", false},
        {"GET https://host.example/ HTTP/1.1\r\n", false, "", 80, "", false},
        {"GET ftp://host.example/ HTTP/1.1\r\n", false, "", 80, "", false},
        {"GET http://host.example:0/ HTTP/1.1\r\n", false, "", 80, "", false},
        {"GET http://host.example:65536/ HTTP/1.1\r\n", false, "", 80, "", false},
        {"GET http://host.example:8o/ HTTP/1.1\r\n", false, "", 80, "", false},
        {"GET http://:80/ HTTP/1.1\r\n", false, "", 80, "", false},
        {"GET http://user:pw@host/ HTTP/1.1\r\n", false, "", 80, "", false},
        {"GET http://a/ HTTP/1.1 extra\r\n", false, "", 80, "", false},
        {"GET http://a/\r\n", false, "", 80, "", false},
        {"\r\n", false, "", 80, "", false},
    };
    // Each line also goes into one target that held the line before: nothing of an earlier
    // request may stay in it.
    RequestTarget reused;
    for (const Case& c : cases) {
        auto parsed = ParseRequestLine(c.line);
        EXPECT_EQ(parsed.has_value(), c.valid) << c.line;
        RequestTarget t = parsed.value_or(RequestTarget());
        EXPECT_EQ(ParseRequestLine(c.line, reused), c.valid) << c.line;
        for (const RequestTarget* target : {&t, &reused}) {
            EXPECT_EQ(target->host, c.host) << c.line;
            EXPECT_EQ(target->port, c.port) << c.line;
            EXPECT_EQ(target->path, c.path) << c.line;
            EXPECT_EQ(target->tunnel, c.tunnel) << c.line;
        }
        EXPECT_EQ(reused.url, t.url) << c.line;
        EXPECT_EQ(reused.method, t.method) << c.line;
        EXPECT_EQ(reused.hostPort, t.hostPort) << c.line;
    }
    EXPECT_EQ(OriginFormLine(*ParseRequestLine("GET http://h:81/a?b HTTP/1.1\r\n")),
              "GET /a?b HTTP/1.1\r\n");
}

TEST(ResponseHeader, ClassifiesContentAndReadsLengthAndStatus) {
    struct Case {
        const char* header;
        int status;
        ContentClass contentClass;
        std::int64_t length;
        bool chunked;
    };
    const Case cases[] = {
        {"HTTP/1.1 200 OK\r\nContent-Type: text/html\r\n\r\n", 200, 9, -1, false},
        {"HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length:1234\r\n\r\n", 200, 8, 1234,
         false},
        {"HTTP/1.1 200 OK\r\nContent-Type: text/css\r\nContent-Length: 1234\r\n\r\n", 200, 8, 1234,
         false},
        {"HTTP/1.0 200 OK\r\nContent-Type: application/x-javascript\r\n\r\n", 200, 10, -1, false},
        {"HTTP/1.0 200 OK\r\nContent-Type: text/javascript\r\n\r\n", 200, 10, -1, false},
        {"HTTP/1.0 200 OK\r\nContent-Type: image/gif\r\n\r\n", 200, 4, -1, false},
        {"HTTP/1.0 200 OK\r\nContent-Type: text/x-component\r\n\r\n", 200, 4, -1, false},
        {"HTTP/1.0 200 OK\r\nContent-Type: application/octet-stream\r\n\r\n", 200, 4, -1, false},
        {"HTTP/1.0 200 OK\r\nContent-Type: text/event-stream\r\n\r\n", 200, 4, -1, false},
        {"HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n", 404, 9, 0, false},
        {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nContent-Type: TEXT/HTML\r\n\r\n", 200, 9,
         -1, true},
        {"HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Encoding: gzip\r\n\r\n", 200, 4, -1,
         false},
        {"HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Encoding: identity\r\n\r\n", 200, 9,
         -1, false},
        {"HTTP/1.1 200 OK\r\nX-Content-Length: 5\r\nX-Content-Type: image/gif\r\n\r\n", 200, 9, -1,
         false},
        {"HTTP/1.1 200 OK\r\nContent-Length: 99999999999999999999\r\n\r\n", 200, 9, -1, false},
        {"ICY 200 OK\r\n\r\n", 0, 9, -1, false},
    };
    for (const Case& c : cases) {
        std::string bytes = std::string(c.header) + "body";
        std::vector<std::string> lines;
        ASSERT_TRUE(SplitHeader(bytes, lines, true)) << c.header;
        ResponseHead head = ReadResponseHead(lines);
        EXPECT_EQ(head.statusCode, c.status) << c.header;
        EXPECT_EQ(head.contentClass, c.contentClass) << c.header;
        EXPECT_EQ(head.contentLength, c.length) << c.header;
        EXPECT_EQ(head.chunked, c.chunked) << c.header;
        EXPECT_EQ(bytes, "body");
    }
    std::string partial = "HTTP/1.1 200 OK\r\n";
    std::vector<std::string> lines;
    EXPECT_FALSE(SplitHeader(partial, lines, true));
}

TEST(BodyFilter, ScriptOffsetsFollowTheTagScan) {
    const ContentClass html = CONTENT_HTML | CONTENT_FILTERABLE;
    TagScan r;
    std::string page = "a<script>x</script>b";
    r.Scan(page);
    EXPECT_EQ(r.Changes(), (std::vector<std::uint32_t>{9, 10}));
    EXPECT_FALSE(r.IsInsideScript(page.find('a'), html));
    EXPECT_TRUE(r.IsInsideScript(page.find('x'), html));
    EXPECT_FALSE(r.IsInsideScript(page.find('b'), html));

    TagScan x;
    std::string shown = "<xmp><script>y</script></xmp>z<pre>q</pre><script>w";
    x.Scan(shown);
    EXPECT_FALSE(x.IsInsideScript(shown.find('y'), html));
    EXPECT_FALSE(x.IsInsideScript(shown.find('z'), html));
    EXPECT_TRUE(x.IsInsideScript(shown.find('w'), html));

    // Tags inside a script are passed over; the scan stops at a NUL byte.
    TagScan s;
    std::string skipped = std::string("<script>if(a<b)document.write('<pre>')</script><pre>") +
                          std::string(1, '\0') + "<xmp>";
    s.Scan(skipped);
    EXPECT_EQ(s.Changes(), (std::vector<std::uint32_t>{8, 38}));
    EXPECT_FALSE(s.IsInsideScript(skipped.size() - 1, html));

    // Tags at one offset count together: an empty script is never entered.
    TagScan empty;
    empty.Scan("<script></script>x<script></script ><script>y");
    EXPECT_EQ(empty.Changes(), (std::vector<std::uint32_t>{44}));

    TagScan js;
    EXPECT_TRUE(js.IsInsideScript(0, CONTENT_SCRIPT | CONTENT_FILTERABLE));
}

TEST(BodyFilter, InjectsThePageScriptIntoHtmlPages) {
    struct Case {
        const char* body;
        bool sound;
        const char* expected;  // nullptr: unchanged
    };
    const Case cases[] = {
        {"<HTML><HEAD></HEAD></HTML>", false, "JS<HTML><HEAD></HEAD></HTML>"},
        {"<HTML><HEAD></HEAD></HTML>", true, "JS<HTML><HEAD><BGSOUND ID='RQ_beep'></HEAD></HTML>"},
        {"<html><head><title>t</title>", true,
         "JS<html><head><BGSOUND ID='RQ_beep'><title>t</title>"},
        {"<html><Head></Head>", true, "JS<html><Head></Head>"},
        {"<html><head>", true, "JS<html><head>"},  // the head tag ends the data
        {"  <body onload=x()>", false, "JS  <body onload=x()>"},
        {"x<script src=a.js></script>", false, "JSx<script src=a.js></script>"},
        {"document.write('<script src=a.js>')", false, nullptr},
        {"document.write(\"<SCRIPT>\")", false, nullptr},
        {"<script>only</script>", false, nullptr},
        {"plain text without markup", false, nullptr},
    };
    // Without a step after the scan the page is searched ignoring case; with one, in its
    // lower-cased copy: the same pages get the script.
    const AfterScan step = [](const TagScan&, std::string&) {};
    for (const AfterScan& afterScan : {AfterScan(), step})
    for (const Case& c : cases) {
        GuardOptions options;
        options.enabled = true;
        options.sound = c.sound;
        options.script = std::make_shared<const std::string>("JS");
        std::string body = c.body;
        std::vector<std::string> lines = {"HTTP/1.1 200 OK\r\n", "Content-Length: 1\r\n\r\n"};
        ResponseView view{body, lines, CONTENT_HTML | CONTENT_FILTERABLE};
        FilterBody(view, options, afterScan);
        std::string expected = c.expected ? c.expected : c.body;
        EXPECT_EQ(body, expected) << c.body;
        EXPECT_EQ(lines[1],
                  c.expected ? "Content-Length: " + std::to_string(expected.size()) + "\n"
                             : "Content-Length: 1\r\n\r\n")
            << c.body;
    }
}

TEST(BodyFilter, LeavesPagesAloneWhenAnySwitchSaysSo) {
    auto filtered = [](GuardOptions options, ContentClass contentClass) {
        std::string body = "<html><body>";
        std::vector<std::string> lines;
        ResponseView view{body, lines, contentClass};
        GuardResult result = FilterBody(view, options);
        EXPECT_EQ(result == GuardResult::Injected, body != "<html><body>");
        return result;
    };
    const ContentClass html = CONTENT_HTML | CONTENT_FILTERABLE;
    GuardOptions on;
    on.enabled = true;
    on.script = std::make_shared<const std::string>("JS");
    EXPECT_EQ(filtered(on, html), GuardResult::Injected);
    GuardOptions disabled = on;
    disabled.disabled = true;
    EXPECT_EQ(filtered(disabled, html), GuardResult::Left);
    GuardOptions catchingOff = on;
    catchingOff.enabled = false;
    EXPECT_EQ(filtered(catchingOff, html), GuardResult::Left);
    GuardOptions control = on;
    control.controlDown = true;
    EXPECT_EQ(filtered(control, html), GuardResult::Left);
    EXPECT_EQ(filtered(on, CONTENT_HTML), GuardResult::Left);
    EXPECT_EQ(filtered(on, CONTENT_SCRIPT | CONTENT_FILTERABLE), GuardResult::Left);
    GuardOptions noScript = on;
    noScript.script = std::make_shared<const std::string>();
    EXPECT_EQ(filtered(noScript, html), GuardResult::NoScript);
}

TEST(BodyFilter, TheStepAfterTheScanSeesTheTagsAndMayChangeTheBody) {
    std::string body = "<html>document.referrer<script>document.referrer</script>";
    std::vector<std::string> lines = {"HTTP/1.0 200 OK\r\n", "Content-Length: 5\r\n\r\n"};
    ResponseView view{body, lines, CONTENT_HTML | CONTENT_FILTERABLE};
    GuardOptions options;
    FilterBody(view, options, [](const TagScan& tags, std::string& text) {
        for (std::size_t at = text.find("document.r"); at != std::string::npos;
             at = text.find("document.r", at + 1)) {
            if (tags.IsInsideScript(at, CONTENT_HTML)) {
                text[at + 9] = 'R';
            }
        }
    });
    EXPECT_EQ(body, "<html>document.referrer<script>document.Referrer</script>");
    EXPECT_EQ(lines[1], "Content-Length: 5\r\n\r\n");
}

TEST(BodyFilter, ReadTagEndsAtTheNextCloseBracket) {
    std::string tag;
    EXPECT_EQ(ReadTag("ab<SCRIPT type=x>c", 2, tag), 17u);
    EXPECT_EQ(tag, "<script type=x>");
    EXPECT_EQ(ReadTag("<open", 0, tag), 0u);
}

namespace {

// Records what the codec sends to the browser and stands in for the body filter.
class RecordingSink final : public ResponseSink {
  public:
    bool BrowserOpen() const override { return true; }
    void SendToBrowser(std::string_view bytes) override { sent.append(bytes); }
    void FilterBody(ResponseView& response) override {
        response.body.insert(0, "JS");
        FixContentLength(response.headerLines, response.body.size());
    }
    void InterimResponse(int statusCode) override { interim.push_back(statusCode); }
    void Trace(TraceLevel, const std::string&, std::string_view) override {}

    std::string sent;
    std::vector<int> interim;
};

}  // namespace

TEST(ResponseCodec, HeldBodiesShareOneBoundPastWhichTheyStream) {
    const std::string kHead = "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: ";
    HeldBodyBudget budget(100);
    RecordingSink firstSink, secondSink;
    ResponseCodec first(firstSink, &budget), second(secondSink, &budget);
    for (ResponseCodec* codec : {&first, &second}) {
        codec->SetExchange("h", false);
        codec->ExpectResponse(false);
    }
    first.Feed(kHead + "95\r\n\r\n<html>" + std::string(84, 'a'));
    EXPECT_EQ(firstSink.sent, "");
    EXPECT_EQ(budget.Held(), 90u);
    // No room for the second page: what came of it goes out unfiltered, the rest streams.
    second.Feed(kHead + "30\r\n\r\n<html>" + std::string(14, 'b'));
    EXPECT_EQ(secondSink.sent, kHead + "30\r\n\r\n<html>" + std::string(14, 'b'));
    second.Feed(std::string(10, 'c'));
    EXPECT_EQ(secondSink.sent, kHead + "30\r\n\r\n<html>" + std::string(14, 'b') +
                                   std::string(10, 'c'));
    EXPECT_EQ(budget.Held(), 90u);
    first.Feed(std::string(5, 'a'));
    EXPECT_EQ(firstSink.sent, kHead + "97\r\n\r\nJS<html>" + std::string(89, 'a'));
    EXPECT_EQ(budget.Held(), 0u);
    // With the room given back, the next page is held and filtered again.
    second.ExpectResponse(false);
    secondSink.sent.clear();
    second.Feed(kHead + "6\r\n\r\n<html>");
    EXPECT_EQ(secondSink.sent, kHead + "8\r\n\r\nJS<html>");
}

TEST(ResponseCodec, GivesTheSameOutputHoweverTheBytesArePieced) {
    const std::string kHtml = "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\n";
    struct Case {
        const char* name;
        std::string input;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"held page with a length", kHtml + "Content-Length: 6\r\n\r\n<html>",
         kHtml + "Content-Length: 8\r\n\r\nJS<html>"},
        {"chunked page de-chunked",
         kHtml + "Transfer-Encoding: chunked\r\n\r\n3\r\n<ht\r\n3;x\r\nml>\r\n0\r\n\r\n",
         kHtml + "Content-Length: 8\r\n\r\nJS<html>"},
        {"streamed image",
         "HTTP/1.1 200 OK\r\nContent-Type: image/gif\r\nContent-Length: 3\r\n\r\nGIF",
         "HTTP/1.1 200 OK\r\nContent-Type: image/gif\r\nContent-Length: 3\r\n\r\nGIF"},
        {"interim, then the page", "HTTP/1.1 100 Continue\r\n\r\n" + kHtml +
                                       "Content-Length: 1\r\n\r\nx",
         "HTTP/1.1 100 Continue\r\n\r\n" + kHtml + "Content-Length: 3\r\n\r\nJSx"},
    };
    for (const Case& c : cases) {
        for (std::size_t cut = 0; cut <= c.input.size(); ++cut) {
            RecordingSink sink;
            ResponseCodec codec(sink);
            codec.SetExchange("h", false);
            codec.ExpectResponse(false);
            codec.Feed(std::string_view(c.input).substr(0, cut));
            codec.Feed(std::string_view(c.input).substr(cut));
            EXPECT_TRUE(codec.Idle()) << c.name << " cut at " << cut;
            EXPECT_EQ(sink.sent, c.expected) << c.name << " cut at " << cut;
        }
    }
}

TEST(ResponseCodec, HeadResponsesHaveNoBodyAndSwitchingProtocolsMakesATunnel) {
    RecordingSink sink;
    ResponseCodec codec(sink);
    codec.ExpectResponse(true);
    codec.ExpectResponse(false);
    const std::string head =
        "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: 500\r\n\r\n";
    codec.Feed(head);
    EXPECT_EQ(sink.sent, head);
    EXPECT_TRUE(codec.Idle());
    codec.Feed("HTTP/1.1 101 Switching Protocols\r\n\r\nraw <html> bytes");
    EXPECT_TRUE(codec.Tunnel());
    EXPECT_EQ(sink.interim, std::vector<int>{101});
    EXPECT_EQ(sink.sent, head + "HTTP/1.1 101 Switching Protocols\r\n\r\nraw <html> bytes");
}

TEST(RequestBody, FindsWhereEachBodyEnds) {
    struct Case {
        const char* header;
        bool valid;
        RequestBody::Kind kind;
        const char* bytes;
        std::size_t taken;
    };
    const Case cases[] = {
        {"GET http://a/ HTTP/1.1\r\n", true, RequestBody::Kind::None, "next", 0},
        {"POST http://a/ HTTP/1.1\r\nContent-Length: 3\r\n", true, RequestBody::Kind::Length,
         "abcdef", 3},
        {"POST http://a/ HTTP/1.1\r\nTransfer-Encoding: chunked\r\n", true,
         RequestBody::Kind::Chunked, "1\r\nx\r\n0\r\n\r\nGET", 11},
        {"POST http://a/ HTTP/1.1\r\n", true, RequestBody::Kind::Untracked, "all of it", 9},
        {"POST http://a/ HTTP/1.1\r\nContent-Length: 0\r\n", true, RequestBody::Kind::None,
         "GET", 0},
        {"POST http://a/ HTTP/1.1\r\nContent-Length: 1\r\nContent-Length: 2\r\n", false,
         RequestBody::Kind::None, "", 0},
        {"POST http://a/ HTTP/1.1\r\nContent-Length: 1\r\nTransfer-Encoding: chunked\r\n",
         false, RequestBody::Kind::None, "", 0},
        {"POST http://a/ HTTP/1.1\r\nContent-Length: 99999999999999999999\r\n", false,
         RequestBody::Kind::None, "", 0},
    };
    for (const Case& c : cases) {
        std::string header = std::string(c.header) + "\r\n";
        std::vector<std::string> lines;
        ASSERT_TRUE(SplitHeader(header, lines, true));
        RequestBody body;
        EXPECT_EQ(body.Start(lines, lines[0], false), c.valid) << c.header;
        if (c.valid) {
            EXPECT_EQ(body.GetKind(), c.kind) << c.header;
            EXPECT_EQ(body.Take(c.bytes), c.taken) << c.header;
        }
    }
}
