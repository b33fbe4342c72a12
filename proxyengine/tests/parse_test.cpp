// Header splitting, the request line, response classification and the body filter, on a
// connection record without sockets.
#include <gtest/gtest.h>

#include "proxyengine/body_filter.h"
#include "proxyengine/connection.h"
#include "proxyengine/testing/support.h"

using namespace proxyengine;

namespace {

struct Record {
    explicit Record(ProxySettings settings = {}, ProxyVariant variant = ProxyVariant::AdSentry)
        : hooks(std::make_shared<testsupport::RecordingHooks>()),
          engine(std::make_shared<ProxyEngine>(variant, hooks)) {
        engine->setSettings(settings);
        connection = std::make_unique<ProxyConnection>(engine, std::make_shared<ListenerLink>());
    }
    std::shared_ptr<testsupport::RecordingHooks> hooks;
    std::shared_ptr<ProxyEngine> engine;
    std::unique_ptr<ProxyConnection> connection;
};

}  // namespace

TEST(SplitHeader, SplitsLinesKeepsTheirEndsAndDropsGzipOffers) {
    Record r;
    std::string buffer =
        "GET http://a.example/ HTTP/1.1\r\nAccept-Encoding: gzip, deflate\r\n"
        "accept-encoding: deflate\r\nHost: a.example\r\n\r\nBODY";
    std::vector<std::string> lines;
    ASSERT_EQ(r.connection->SplitHeader(buffer, lines, false), 1);
    EXPECT_EQ(lines, (std::vector<std::string>{"GET http://a.example/ HTTP/1.1\r\n",
                                               "accept-encoding: deflate\r\n",
                                               "Host: a.example\r\n\r\n"}));
    EXPECT_EQ(buffer, "BODY");

    std::string lfOnly = "GET http://a/ HTTP/1.0\nAccept-Encoding: x-gzip\nX: 1\n\n";
    ASSERT_EQ(r.connection->SplitHeader(lfOnly, lines, false), 1);
    EXPECT_EQ(lines, (std::vector<std::string>{"GET http://a/ HTTP/1.0\n", "X: 1\n\n"}));
    EXPECT_EQ(lfOnly, "");

    std::string incomplete = "GET http://a/ HTTP/1.0\r\nHost: a\r\n";
    EXPECT_EQ(r.connection->SplitHeader(incomplete, lines, false), 0);
    EXPECT_EQ(incomplete, "GET http://a/ HTTP/1.0\r\nHost: a\r\n");
}

TEST(SplitHeader, KeepsEverythingWhenDisabledOrTunnelling) {
    ProxySettings disabled;
    disabled.Disabled = 1;
    Record r(disabled);
    std::string buffer = "GET http://a/ HTTP/1.0\r\nAccept-Encoding: gzip\r\n\r\n";
    std::vector<std::string> lines;
    r.connection->SplitHeader(buffer, lines, false);
    EXPECT_EQ(lines.size(), 2u);

    Record t;
    t.connection->tunnel = true;
    buffer = "X\r\nAccept-Encoding: gzip\r\n\r\n";
    t.connection->SplitHeader(buffer, lines, false);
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
    Record r;
    for (const Case& c : cases) {
        EXPECT_EQ(r.connection->ParseRequestLine(c.line), c.valid) << c.line;
        EXPECT_EQ(r.connection->host, c.host) << c.line;
        EXPECT_EQ(r.connection->port, c.port) << c.line;
        EXPECT_EQ(r.connection->path, c.path) << c.line;
        EXPECT_EQ(r.connection->tunnel, c.tunnel) << c.line;
    }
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
        Record r;
        std::string bytes = std::string(c.header) + "body";
        r.connection->AppendResponseData(bytes.data(), bytes.size());
        ASSERT_EQ(r.connection->ParseResponseHeader(), 1) << c.header;
        EXPECT_EQ(r.connection->statusCode, c.status) << c.header;
        EXPECT_EQ(r.connection->contentClass, c.contentClass) << c.header;
        EXPECT_EQ(r.connection->contentLength, c.length) << c.header;
        EXPECT_EQ(r.connection->chunked, c.chunked) << c.header;
    }
    Record partial;
    partial.connection->AppendResponseData("HTTP/1.1 200 OK\r\n", 17);
    EXPECT_EQ(partial.connection->ParseResponseHeader(), 0);
}

TEST(BodyFilter, ScriptOffsetsFollowTheTagScan) {
    Record r;
    std::string page = "a<script>x</script>b";
    r.connection->ScanTags(page);
    EXPECT_EQ(r.connection->tagTexts, (std::vector<std::string>{"<script>", "</script>"}));
    EXPECT_EQ(r.connection->tagOffsets, (std::vector<std::size_t>{9, 10}));
    EXPECT_FALSE(r.connection->IsInsideScript(page.find('a')));
    EXPECT_TRUE(r.connection->IsInsideScript(page.find('x')));
    EXPECT_FALSE(r.connection->IsInsideScript(page.find('b')));

    Record x;
    std::string shown = "<xmp><script>y</script></xmp>z<pre>q</pre><script>w";
    x.connection->ScanTags(shown);
    EXPECT_FALSE(x.connection->IsInsideScript(shown.find('y')));
    EXPECT_FALSE(x.connection->IsInsideScript(shown.find('z')));
    EXPECT_TRUE(x.connection->IsInsideScript(shown.find('w')));

    // Tags inside a script are passed over; the scan stops at a NUL byte.
    Record s;
    std::string skipped = std::string("<script>if(a<b)document.write('<pre>')</script><pre>") +
                          std::string(1, '\0') + "<xmp>";
    s.connection->ScanTags(skipped);
    EXPECT_EQ(s.connection->tagTexts, (std::vector<std::string>{"<script>", "</script>", "<pre>"}));

    Record js;
    js.connection->contentClass = CONTENT_SCRIPT | CONTENT_FILTERABLE;
    EXPECT_TRUE(js.connection->IsInsideScript(0));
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
        {"  <body onload=x()>", false, "JS  <body onload=x()>"},
        {"x<script src=a.js></script>", false, "JSx<script src=a.js></script>"},
        {"document.write('<script src=a.js>')", false, nullptr},
        {"document.write(\"<SCRIPT>\")", false, nullptr},
        {"<script>only</script>", false, nullptr},
        {"plain text without markup", false, nullptr},
    };
    for (const Case& c : cases) {
        ProxySettings s;
        s.PlayWave = c.sound ? 1 : 0;
        Record r(s);
        r.engine->setPopupGuardScript("JS");
        r.connection->contentClass = CONTENT_HTML | CONTENT_FILTERABLE;
        r.connection->responseBuffer = c.body;
        r.connection->responseHeaderLines = {"HTTP/1.1 200 OK\r\n", "Content-Length: 1\r\n\r\n"};
        StandardFilterResponseBody(*r.connection);
        std::string expected = c.expected ? c.expected : c.body;
        EXPECT_EQ(r.connection->responseBuffer, expected) << c.body;
        EXPECT_EQ(r.connection->responseHeaderLines[1],
                  c.expected ? "Content-Length: " + std::to_string(expected.size()) + "\n"
                             : "Content-Length: 1\r\n\r\n")
            << c.body;
    }
}

TEST(BodyFilter, LeavesPagesAloneWhenAnySwitchSaysSo) {
    auto filtered = [](ProxySettings s, ContentClass contentClass, bool control, std::string script,
                       ProxyVariant variant) {
        Record r(s, variant);
        r.engine->setPopupGuardScript(std::move(script));
        r.hooks->controlDown = control;
        r.connection->contentClass = contentClass;
        r.connection->responseBuffer = "<html><body>";
        StandardFilterResponseBody(*r.connection);
        bool traced = r.hooks->traced("Pop-up javascript file not found.");
        return std::make_pair(r.connection->responseBuffer != "<html><body>", traced);
    };
    const ContentClass html = CONTENT_HTML | CONTENT_FILTERABLE;
    const auto adsentry = ProxyVariant::AdSentry;
    ProxySettings on;
    EXPECT_TRUE(filtered(on, html, false, "JS", adsentry).first);
    ProxySettings disabled;
    disabled.Disabled = 1;
    EXPECT_FALSE(filtered(disabled, html, false, "JS", adsentry).first);
    ProxySettings catchingOff;
    catchingOff.CatchingEnabled = 0;
    EXPECT_FALSE(filtered(catchingOff, html, false, "JS", adsentry).first);
    EXPECT_FALSE(filtered(on, html, true, "JS", adsentry).first);
    EXPECT_FALSE(filtered(on, CONTENT_HTML, false, "JS", adsentry).first);
    EXPECT_FALSE(filtered(on, CONTENT_SCRIPT | CONTENT_FILTERABLE, false, "JS", adsentry).first);
    EXPECT_EQ(filtered(on, html, false, "", adsentry), std::make_pair(false, false));
    EXPECT_EQ(filtered(on, html, false, "", ProxyVariant::VeilProxy), std::make_pair(false, true));
}

TEST(BodyFilter, ReadTagEndsAtTheNextCloseBracket) {
    std::string tag;
    EXPECT_EQ(ReadTag("ab<SCRIPT type=x>c", 2, tag), 17u);
    EXPECT_EQ(tag, "<script type=x>");
    EXPECT_EQ(ReadTag("<open", 0, tag), 0u);
}
