// Feeds arbitrary bytes to the engine's parsers: request and response headers, the request
// line, chunked framing (split where the first byte says), the tag scan and the page-script
// injection. Nothing may crash, read out of bounds or loop.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "proxyengine/body_filter.h"
#include "proxyengine/connection.h"
#include "proxyengine/http_text.h"

using namespace proxyengine;

namespace {

class FuzzHooks : public ProxyHooks {
  public:
    bool PopupGuardEnabled(ProxyConnection&) override { return true; }
    bool SoundEnabled(ProxyConnection&) override { return true; }
};

std::shared_ptr<ProxyEngine> engine() {
    static auto shared = [] {
        auto e =
            std::make_shared<ProxyEngine>(ProxyVariant::AdSentry, std::make_shared<FuzzHooks>());
        e->setPopupGuardScript("<script>guard()</script>");
        return e;
    }();
    return shared;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);
    const std::size_t cut = input.empty() ? 0 : data[0] % (input.size() + 1);

    ChunkedDecoder decoder;
    std::string decoded;
    std::size_t used = decoder.Feed(input.substr(0, cut), &decoded);
    if (decoder.status() == ChunkedDecoder::Status::InProgress) {
        used += decoder.Feed(input.substr(cut), &decoded);
    }
    if (used > input.size() || decoded.size() > input.size()) {
        __builtin_trap();
    }
    ParseContentLength(input);
    ReadChunkSize(input);

    ProxyConnection request(engine(), std::make_shared<ListenerLink>());
    std::string buffer(input);
    std::vector<std::string> lines;
    if (request.SplitHeader(buffer, lines, false) == 1 && !lines.empty()) {
        request.ParseRequestLine(lines[0]);
    }

    ProxyConnection response(engine(), std::make_shared<ListenerLink>());
    response.AppendResponseData(input.data(), input.size());
    response.ParseResponseHeader();

    ProxyConnection page(engine(), std::make_shared<ListenerLink>());
    page.contentClass = CONTENT_HTML | CONTENT_FILTERABLE;
    page.responseBuffer.assign(input);
    page.responseHeaderLines = {"HTTP/1.1 200 OK\r\n", "Content-Length: 1\r\n\r\n"};
    StandardFilterResponseBody(page);
    for (std::size_t offset = 0; offset < input.size(); offset += 7) {
        page.IsInsideScript(offset);
    }
    return 0;
}
