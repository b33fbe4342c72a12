// One browser connection from accept to close, on a thread of its own.
//
// The connection owns the browser socket and at most one site socket at a time, the request
// and response buffers and the parse state of the exchange under way, and drives both
// directions from one wait loop. Several request/response exchanges can follow each other;
// a new site socket is opened only when the host, port or upstream proxy changes. Hooks may
// read and change the public fields.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/net.h"
#include "proxyengine/engine.h"
#include "proxyengine/hooks.h"
#include "proxyengine/http_text.h"
#include "proxyengine/settings.h"

namespace proxyengine {

// What a connection needs of the listener that accepted it: whether the listen socket is
// still open, and the signal that wakes every wait once it is closed.
struct ListenerLink {
    std::atomic<bool> open{true};
    platform::net::WakeSignal wake;

    void Close() {
        open.store(false);
        wake.raise();
    }
};

class ProxyConnection {
  public:
    ProxyConnection(std::shared_ptr<ProxyEngine> engine, std::shared_ptr<ListenerLink> listener);
    virtual ~ProxyConnection();
    ProxyConnection(const ProxyConnection&) = delete;
    ProxyConnection& operator=(const ProxyConnection&) = delete;

    // Sizes the buffers, relays until the connection ends, closes both sockets.
    void Run();
    void RelayLoop(std::vector<char>& buffer);
    // Handles what the browser sent; 0 ends the connection.
    int OnBrowserData();
    // Ready for the next response.
    void ResetExchange();
    // Sends the buffer in pieces of at most the send size and removes what was sent; the
    // unsent rest stays. Returns the number of bytes sent.
    std::size_t SendBuffer(platform::net::Socket& socket, std::string& buffer);
    // Completes a held response (while the site socket is open), then closes both sockets.
    void CloseSockets();
    void AppendRequestData(const char* data, std::size_t length);
    void AppendResponseData(const char* data, std::size_t length);

    // Request side.
    // Moves one complete header from the front of `buffer` into `lines`, one element per
    // line with its own line end (the last also carries the blank line). Returns 1 when a
    // complete header was taken.
    int SplitHeader(std::string& buffer, std::vector<std::string>& lines, bool response);
    // Parses the request line into method, URL, host, port and path; false when the request
    // cannot be served (not three tokens, not an absolute "http://" URL or CONNECT target,
    // no host, a bad port).
    bool ParseRequestLine(const std::string& line);
    // Splits and parses the request header, asks the hooks, rewrites the request line; 1 to
    // connect and send, 0 to end the connection.
    int BuildOutgoingRequest();

    // Site side.
    // Decides where the request goes, keeps or replaces the site socket, answers a CONNECT
    // it tunnels itself, and assembles the outgoing request in the request buffer. 0 ends
    // the connection (the browser got the connection-failed reply).
    int ConnectSite();
    platform::net::Socket OpenSiteSocket(const std::string& name, int port);

    // Response side.
    void OnSiteData();
    int ParseResponseHeader();
    void FinishResponse();
    void SendResponseHeader();

    // Body filter.
    void ScanTags(std::string_view lowered);
    std::size_t FindScriptEnd(std::string_view text, std::size_t start);
    bool IsInsideScript(std::size_t offset) const;
    bool InjectPopupGuard(std::string& body, std::string_view lowered);

    // The settings snapshot of the current request.
    const ProxySettings& settings() const { return settings_; }
    ProxyEngine& engine() const { return *engine_; }
    // The upstream proxy the current request goes to, if any.
    const std::optional<UpstreamProxy>& upstream() const { return upstream_; }
    void Trace(int level, const std::string& text, std::string_view data = {});

    // Bytes on their way to the browser (the held body, the connection-failed reply).
    std::string responseBuffer;
    // Bytes from the browser on their way to the site.
    std::string requestBuffer;
    std::vector<std::string> requestHeaderLines;
    std::vector<std::string> responseHeaderLines;
    std::string requestLine;
    bool tunnel = false;
    std::string method;
    std::string url;
    std::string version;
    std::string hostPort;
    std::string path;
    int port = 80;
    std::string host;
    // 1: response header expected; 2: body (or tunnel data).
    int responseState = 1;
    // 1: request header expected; 2: browser data forwarded as it comes.
    int requestState = 1;
    ContentClass contentClass = 0;
    platform::net::Socket siteSocket;
    platform::net::Socket browserSocket;
    std::vector<std::string> tagTexts;
    std::vector<std::size_t> tagOffsets;
    bool refererRemoved = false;
    int statusCode = 0;
    // -1: no length given.
    std::int64_t contentLength = -1;
    std::int64_t bodyBytes = 0;
    // The current response is being de-chunked.
    bool chunked = false;
    std::string dechunkedBody;
    std::vector<std::string> heldHeaderLines;
    std::size_t sendSize = 8192;
    std::size_t receiveSize = 8192;
    // The lower-cased Content-Type line of the current response.
    std::string contentType;
    std::string lastHost;
    int lastPort = 0;
    bool firstBlock = true;
    SitePolicy sitePolicy;

  private:
    // How the body of the current request ends.
    enum class RequestBody { None, Length, Chunked, Untracked };
    // How the body of the current response ends, and what happens to it.
    enum class Framing { None, Length, Chunked, UntilClose };
    enum class Delivery { Held, Streamed, Rechunked };

    bool DetermineRequestBody();
    std::size_t TakeRequestBody();
    void ReplyInvalidHeader();
    void CloseSiteSocket();
    // Closes a socket; a failing close goes to NoteSocketError.
    void CloseNoting(platform::net::Socket& socket);

    void ClassifyResponseLine(const std::string& lowered);
    void FinishClassification();
    bool TakeResponseHeader();
    bool TakeResponseBody();
    void DeliverBody(std::string_view raw, std::string& decoded);
    void CheckFirstBlock();
    void StopHolding();
    void CompleteDechunk();
    void SendChunk(std::string_view data);
    // Sends the held header as it came (still chunked) and what was de-chunked so far as
    // one chunk.
    void SendHeldAsChunked();
    void StartRawRelay(std::string_view pending);
    bool ResponseIdle() const;

    std::shared_ptr<ProxyEngine> engine_;
    std::shared_ptr<ListenerLink> listener_;
    ProxySettings settings_;
    std::optional<UpstreamProxy> upstream_;

    RequestBody requestBody_ = RequestBody::None;
    std::uint64_t requestRemaining_ = 0;
    ChunkedDecoder requestChunks_;
    bool requestIsHead_ = false;

    // Bytes from the site not yet taken by the response parser.
    std::string siteInput_;
    Framing framing_ = Framing::UntilClose;
    Delivery delivery_ = Delivery::Streamed;
    ChunkedDecoder responseChunks_;
    bool encodedBody_ = false;
    // After a response that cannot be parsed, everything from the site passes unchanged.
    bool rawRelay_ = false;
    // One entry per request sent on the site socket whose response is still to come: whether
    // it was a HEAD request (its response has no body).
    std::deque<bool> pendingHead_;
    std::string lastTarget_;
    int lastTargetPort_ = 0;
    std::uint64_t siteSerial_ = 0;
};

// Thread body of one accepted browser connection.
void ConnectionThreadProc(std::shared_ptr<ProxyEngine> engine,
                          std::shared_ptr<ListenerLink> listener, platform::net::Socket browser);

// A connected socket to a host name or dotted address, with the engine's default buffer
// sizes and without error notes (the hub probe); invalid when it cannot be opened.
platform::net::Socket OpenSocketTo(ProxyEngine& engine, const std::string& name, int port);

}  // namespace proxyengine
