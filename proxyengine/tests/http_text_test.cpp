#include "proxyengine/http_text.h"

#include <gtest/gtest.h>

#include "proxyengine/dns_cache.h"

using namespace proxyengine;

TEST(HttpText, HeaderEndNeedsTwoLineFeedsWithOnlyCarriageReturnsBetween) {
    struct Case {
        std::string_view bytes;
        std::size_t end;
    };
    constexpr auto npos = std::string_view::npos;
    for (const Case& c :
         {Case{"GET / HTTP/1.0\r\n\r\nbody", 18}, Case{"a\n\nb", 3}, Case{"a\n\r\r\nb", 5},
          Case{"a\r\n\r", npos}, Case{"a\r\nb\r\n", npos}, Case{"a\n \n", npos}, Case{"", npos}}) {
        EXPECT_EQ(FindHeaderEnd(c.bytes), c.end) << c.bytes;
        EXPECT_EQ(HasBlankLine(c.bytes), c.end != npos) << c.bytes;
    }
}

TEST(HttpText, AHeaderArrivingInPiecesEndsWhereTheWholeOneDoes) {
    for (const std::string header :
         {"GET / HTTP/1.0\r\n\r\n", "a\n\nrest", "a\r\n\r\r\n", "x\r\ny\r\n\r\nbody"}) {
        for (std::size_t piece = 1; piece <= 3; ++piece) {
            HeaderEndScanner scanner;
            std::string arrived;
            std::size_t end = std::string::npos;
            for (std::size_t at = 0; at < header.size() && end == std::string::npos; at += piece) {
                arrived += header.substr(at, piece);
                end = scanner.Find(arrived);
            }
            EXPECT_EQ(end, FindHeaderEnd(header)) << header << " in pieces of " << piece;
        }
    }
    // After the front was taken the search starts again.
    HeaderEndScanner scanner;
    EXPECT_EQ(scanner.Find("abc\r\n"), std::string::npos);
    scanner.Reset();
    EXPECT_EQ(scanner.Find("\n\n"), 2u);
}

TEST(HttpText, SplitTokensStopsAtLineEndAndSkipsEmptyPieces) {
    std::vector<std::string> tokens;
    EXPECT_EQ(SplitTokens("GET  http://a/ HTTP/1.0\r\nHost: a", " \r\n", tokens), 3);
    EXPECT_EQ(tokens, (std::vector<std::string>{"GET", "http://a/", "HTTP/1.0"}));
    EXPECT_EQ(SplitTokens(std::string_view("a:b\0:c", 6), ":", tokens), 2);
    EXPECT_EQ(SplitTokens("host::8080:", ":", tokens), 2);
    EXPECT_EQ(tokens, (std::vector<std::string>{"host", "8080"}));
    EXPECT_EQ(SplitTokens("", " ", tokens), 0);
}

TEST(HttpText, JoinAndTerminateHeader) {
    std::string text = JoinLines({"GET / HTTP/1.0\r\n", "Host: a\n\n\r"});
    EXPECT_EQ(text, "GET / HTTP/1.0\r\nHost: a\n\n\r");
    TerminateHeader(text);
    EXPECT_EQ(text, "GET / HTTP/1.0\r\nHost: a\r\n\r\n");
}

TEST(HttpText, BodilessMethodsAreFoundInTheFirstNineCharacters) {
    for (std::string_view line : {"GET http://a/ HTTP/1.0", "head http://a/ HTTP/1.0",
                                  "PUT http://a/", "DELETE http://a/", "XGETX a b"}) {
        EXPECT_TRUE(IsBodilessMethod(line)) << line;
    }
    for (std::string_view line : {"POST http://a/get HTTP/1.0", "CONNECT a:443 HTTP/1.0",
                                  "OPTIONS * HTTP/1.1", "12345678GET"}) {
        EXPECT_FALSE(IsBodilessMethod(line)) << line;
    }
}

TEST(HttpText, FieldNamesAndValues) {
    EXPECT_TRUE(IsField("content-length: 5\r\n", "content-length"));
    EXPECT_TRUE(IsField("content-length :5\r\n", "content-length"));
    EXPECT_FALSE(IsField("x-content-length: 5\r\n", "content-length"));
    EXPECT_FALSE(IsField("content-lengths: 5\r\n", "content-length"));
    EXPECT_EQ(FieldValue("Content-Length:  1234 \r\n"), "1234");
    EXPECT_EQ(FieldValue("Content-Length:1234\n"), "1234");
}

TEST(HttpText, ContentLengthValues) {
    struct Case {
        std::string_view text;
        std::optional<std::int64_t> value;
    };
    for (const Case& c :
         {Case{"1234", 1234}, Case{" 1234\r\n", 1234}, Case{"0", 0},
          Case{"9223372036854775807", INT64_MAX}, Case{"9223372036854775808", std::nullopt},
          Case{"99999999999999999999999", std::nullopt}, Case{"-1", std::nullopt},
          Case{"12a", std::nullopt}, Case{"1 2", std::nullopt}, Case{"", std::nullopt},
          Case{"0x10", std::nullopt}}) {
        EXPECT_EQ(ParseContentLength(c.text), c.value) << c.text;
    }
}

TEST(HttpText, ChunkSizeLines) {
    struct Case {
        std::string_view line;
        std::optional<std::uint64_t> size;
    };
    for (const Case& c :
         {Case{"1a\r", 0x1a}, Case{"FF;name=value\r", 0xff}, Case{"0\r", 0}, Case{"10 \r", 16},
          Case{"ffffffffffffffff", UINT64_MAX}, Case{"10000000000000000\r", std::nullopt},
          Case{"zz\r", std::nullopt}, Case{"\r", std::nullopt}, Case{"-5\r", std::nullopt},
          Case{"5x\r", std::nullopt}}) {
        EXPECT_EQ(ReadChunkSize(c.line), c.size) << c.line;
    }
}

TEST(HttpText, FormatChunk) {
    EXPECT_EQ(FormatChunk("hello"), "5\r\nhello\r\n");
    EXPECT_EQ(FormatChunk(std::string(300, 'x')), "12c\r\n" + std::string(300, 'x') + "\r\n");
    EXPECT_EQ(FormatChunk(""), "0\r\n\r\n");
}

TEST(HttpText, FixContentLengthReplacesTheFirstLengthLineOnly) {
    std::vector<std::string> lines = {"HTTP/1.1 200 OK\r\n", "Content-length:10\r\n",
                                      "Content-Length: 10\r\n\r\n"};
    FixContentLength(lines, 4321);
    EXPECT_EQ(lines[1], "Content-Length: 4321\n");
    EXPECT_EQ(lines[2], "Content-Length: 10\r\n\r\n");
    std::vector<std::string> none = {"HTTP/1.1 200 OK\r\n", "X-Content-Length: 3\r\n\r\n"};
    FixContentLength(none, 7);
    EXPECT_EQ(none[1], "X-Content-Length: 3\r\n\r\n");
}

namespace {

struct DecodeCase {
    std::string input;
    std::string data;
    std::size_t consumed;
    ChunkedDecoder::Status status;
};

std::vector<DecodeCase> DecodeCases() {
    using S = ChunkedDecoder::Status;
    return {
        {"5\r\nhello\r\n0\r\n\r\nNEXT", "hello", 15, S::Done},
        {"5\r\nhello\r\n6;ext=1\r\n world\r\n0\r\nTrailer: x\r\nMore: y\r\n\r\n", "hello world", 53,
         S::Done},
        {"3\nabc\n0\n\nHTTP/1.1", "abc", 9, S::Done},
        {"  A \r\n0123456789\r\n0\r\n\r\n", "0123456789", 23, S::Done},
        {"5\r\nhel", "hel", 6, S::InProgress},
        {"5\r\nhello\r\n0\r\n", "hello", 13, S::InProgress},
        {"zz\r\nhello", "", 3, S::Failed},
        {"5\r\nhello\r\n10000000000000000\r\n", "hello", 28, S::Failed},
        {std::string("5\r\nhello\r\n\0", 11), "hello", 10, S::Failed},
    };
}

}  // namespace

TEST(ChunkedDecoder, DecodesWholeInputs) {
    for (const auto& c : DecodeCases()) {
        ChunkedDecoder decoder;
        std::string data;
        EXPECT_EQ(decoder.Feed(c.input, &data), c.consumed) << c.input;
        EXPECT_EQ(data, c.data) << c.input;
        EXPECT_EQ(decoder.GetStatus(), c.status) << c.input;
    }
}

TEST(ChunkedDecoder, GivesTheSameResultSplitAtEveryPosition) {
    for (const auto& c : DecodeCases()) {
        for (std::size_t cut = 0; cut <= c.input.size(); ++cut) {
            ChunkedDecoder decoder;
            std::string data;
            std::string_view input(c.input);
            std::size_t consumed = decoder.Feed(input.substr(0, cut), &data);
            if (decoder.GetStatus() == ChunkedDecoder::Status::InProgress) {
                ASSERT_EQ(consumed, cut) << c.input << " cut " << cut;
                consumed += decoder.Feed(input.substr(cut), &data);
            }
            EXPECT_EQ(consumed, c.consumed) << c.input << " cut " << cut;
            EXPECT_EQ(data, c.data) << c.input << " cut " << cut;
            EXPECT_EQ(decoder.GetStatus(), c.status) << c.input << " cut " << cut;
        }
    }
}

TEST(ChunkedDecoder, KeepsTheBrokenLineAndBoundsLinesAndTrailers) {
    ChunkedDecoder decoder;
    EXPECT_EQ(decoder.Feed("5\r\nhello\r\n7x\r\nabcdefg", nullptr), 13u);
    EXPECT_EQ(decoder.GetStatus(), ChunkedDecoder::Status::Failed);
    EXPECT_EQ(decoder.PendingLine(), "7x\r");

    ChunkedDecoder endless;
    std::string extension = "5;" + std::string(ChunkedDecoder::kMaxLineBytes, 'x');
    endless.Feed(extension, nullptr);
    EXPECT_EQ(endless.GetStatus(), ChunkedDecoder::Status::Failed);

    ChunkedDecoder trailers;
    std::string many = "0\r\n";
    while (many.size() < ChunkedDecoder::kMaxTrailerBytes + 100) {
        many += "X-Trailer: 0123456789\r\n";
    }
    trailers.Feed(many, nullptr);
    EXPECT_EQ(trailers.GetStatus(), ChunkedDecoder::Status::Failed);
    EXPECT_TRUE(trailers.LastChunkSeen());

    // Chunk sizes whose sum no longer fits fail instead of wrapping.
    ChunkedDecoder huge;
    std::string data;
    huge.Feed("ffffffffffffffff\r\nab", &data);
    EXPECT_EQ(huge.GetStatus(), ChunkedDecoder::Status::InProgress);
    EXPECT_EQ(data, "ab");
    EXPECT_EQ(huge.BodySize(), UINT64_MAX);
}

TEST(DnsCache, ReplacesInTurnOnceFull) {
    DnsCache cache;
    ProxySettings s;
    s.DNSCacheDisable = 0;
    s.DNSCacheSize = 2;
    cache.Insert("a", 1, s);
    cache.Insert("b", 2, s);
    cache.Insert("c", 3, s);
    EXPECT_EQ(cache.SlotName(0), "c");
    EXPECT_EQ(cache.SlotName(1), "b");
    EXPECT_EQ(cache.Lookup("a", s), 0u);
    EXPECT_EQ(cache.Lookup("c", s), 3u);
    cache.Insert("d", 4, s);
    EXPECT_EQ(cache.SlotName(1), "d");
    // Names are compared exactly.
    EXPECT_EQ(cache.Lookup("C", s), 0u);
    cache.Insert("C", 5, s);
    EXPECT_EQ(cache.Lookup("C", s), 5u);
    EXPECT_EQ(cache.Lookup("c", s), 0u);
}

TEST(DnsCache, OffSizesAndLongNames) {
    DnsCache cache;
    ProxySettings off;  // DNSCacheDisable 1 by default
    cache.Insert("a", 1, off);
    EXPECT_EQ(cache.SlotName(0), "");
    ProxySettings on;
    on.DNSCacheDisable = 0;
    EXPECT_EQ(cache.Lookup("a", on), 0u);

    on.DNSCacheSize = 5000;
    EXPECT_EQ(DnsCache::SlotsInUse(on), DnsCache::kSlots);
    for (int i = 0; i < 150; ++i) {
        cache.Insert("host" + std::to_string(i), 100 + i, on);
    }
    EXPECT_EQ(cache.Lookup("host149", on), 249u);
    on.DNSCacheSize = -3;
    EXPECT_EQ(DnsCache::SlotsInUse(on), 0);
    EXPECT_EQ(cache.Lookup("host149", on), 0u);

    on.DNSCacheSize = 10;
    std::string longName(DnsCache::kNameField, 'n');
    cache.Insert(longName, 9, on);
    EXPECT_EQ(cache.Lookup(longName, on), 0u);
    longName.pop_back();
    cache.Insert(longName, 9, on);
    EXPECT_EQ(cache.Lookup(longName, on), 9u);
}
