// Feeds arbitrary bytes to the engine's codec, without sockets: the request header (split,
// request line, body framing), the response codec (in two pieces, split where the first byte
// says, and in one), the chunked decoder, the end of a header found in pieces, and the body
// filter with its tag scan and page-script injection, with and without the lowered copy.
// Nothing may crash, read out of bounds or loop.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "proxyengine/body_filter.h"
#include "proxyengine/http_text.h"
#include "proxyengine/request_codec.h"
#include "proxyengine/response_codec.h"

using namespace proxyengine;

namespace {

class CollectingSink : public ResponseSink {
  public:
    bool BrowserOpen() const override { return true; }
    void SendToBrowser(std::string_view bytes) override { sent.append(bytes); }
    void FilterBody(ResponseView& response) override {
        GuardOptions options;
        options.enabled = true;
        options.sound = true;
        options.script = std::make_shared<const std::string>("<script>guard()</script>");
        proxyengine::FilterBody(response, options);
    }
    void InterimResponse(int) override {}
    void Trace(TraceLevel, const std::string&, std::string_view) override {}
    std::string sent;
};

std::string RunResponse(std::string_view first, std::string_view second) {
    CollectingSink sink;
    ResponseCodec codec(sink);
    codec.SetExchange("fuzz", false);
    codec.ExpectResponse(false);
    codec.Feed(first);
    codec.Feed(second);
    codec.Finish();
    return sink.sent;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);
    const std::size_t cut = input.empty() ? 0 : data[0] % (input.size() + 1);

    // De-chunker, in two pieces.
    ChunkedDecoder decoder;
    std::string decoded;
    std::size_t used = decoder.Feed(input.substr(0, cut), &decoded);
    if (decoder.GetStatus() == ChunkedDecoder::Status::InProgress) {
        used += decoder.Feed(input.substr(cut), &decoded);
    }
    if (used > input.size() || decoded.size() > input.size()) {
        __builtin_trap();
    }
    ParseContentLength(input);
    ReadChunkSize(input);

    // The end of a header found in two pieces is where it is in one.
    HeaderEndScanner scanner;
    std::size_t end = scanner.Find(input.substr(0, cut));
    if (end == std::string_view::npos) {
        end = scanner.Find(input);
    }
    if (end != FindHeaderEnd(input)) {
        __builtin_trap();
    }

    // Request header.
    std::string buffer(input);
    std::vector<std::string> lines;
    if (SplitHeader(buffer, lines, true) && !lines.empty()) {
        if (auto target = ParseRequestLine(lines[0])) {
            OriginFormLine(*target);
            RequestBody body;
            if (body.Start(lines, lines[0], target->tunnel)) {
                body.Take(buffer);
            }
        }
    }

    // Response codec, in two pieces and in one (the first block decides whether a body is
    // text, so the two may differ).
    RunResponse(input.substr(0, cut), input.substr(cut));
    RunResponse(input, {});

    // Body filter on the bytes as a page.
    std::string page(input);
    std::vector<std::string> header = {"HTTP/1.1 200 OK\r\n", "Content-Length: 1\r\n\r\n"};
    ResponseView view{page, header, CONTENT_HTML | CONTENT_FILTERABLE};
    GuardOptions options;
    options.enabled = true;
    options.sound = true;
    options.script = std::make_shared<const std::string>("<script>guard()</script>");
    std::string unscanned = page;
    std::vector<std::string> unscannedHeader = header;
    FilterBody(view, options, [](const TagScan& tags, std::string& body) {
        for (std::size_t offset = 0; offset < body.size(); offset += 7) {
            tags.IsInsideScript(offset, CONTENT_HTML);
        }
    });
    // Searched ignoring case or in the lowered copy, a page gets the same.
    ResponseView plain{unscanned, unscannedHeader, CONTENT_HTML | CONTENT_FILTERABLE};
    FilterBody(plain, options);
    if (unscanned != page) {
        __builtin_trap();
    }
    return 0;
}
