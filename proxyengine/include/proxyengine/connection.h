// One browser connection from accept to close, on a thread of its own: the driver that owns
// the browser socket, at most one site socket at a time and the bytes in between, and moves
// them with one wait loop. Parsing is the codec's (request_codec.h, response_codec.h); the
// hooks see the connection only as a ProxyExchange.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/net.h"
#include "proxyengine/engine.h"
#include "proxyengine/exchange.h"
#include "proxyengine/hooks.h"
#include "proxyengine/listener_link.h"
#include "proxyengine/request_codec.h"
#include "proxyengine/response_codec.h"
#include "proxyengine/settings.h"

namespace proxyengine {

class ProxyConnection final : private ProxyExchange, private ResponseSink {
    // What the connection does with what the browser sends.
    enum class RequestState {
        // A request header is expected: browser data collects until its blank line.
        Header,
        // Browser data goes to the site as it comes (a request body, a tunnel).
        Forwarding,
    };

  public:
    ProxyConnection(std::shared_ptr<ProxyEngine> engine, std::shared_ptr<ListenerLink> listener,
                    platform::net::Socket browser);
    // Closes both sockets (completing a held response), then tells the hooks.
    ~ProxyConnection();
    ProxyConnection(const ProxyConnection&) = delete;
    ProxyConnection& operator=(const ProxyConnection&) = delete;

    // Sizes the buffers, relays until the connection ends, closes both sockets.
    void Run();

  private:
    // ProxyExchange
    const std::string& Host() const override { return target_.host; }
    int Port() const override { return target_.port; }
    const std::string& Method() const override { return target_.method; }
    const std::string& RequestLine() const override { return requestLine_; }
    bool Tunnel() const override { return response_.Tunnel(); }
    std::vector<std::string>& RequestHeaderLines() override { return requestHeaderLines_; }
    bool ViaUpstream() const override { return upstream_.has_value(); }
    const ProxySettings& Settings() const override { return settings_; }
    ProxyEngine& Engine() const override { return live_.Engine(); }
    ConnectionData* Data() const override { return data_.get(); }
    void ReplyAndClose(std::string_view reply) override;
    void Trace(TraceLevel level, const std::string& text, std::string_view data = {}) override;

    // ResponseSink
    bool BrowserOpen() const override { return browserSocket_.valid(); }
    void SendToBrowser(std::string_view bytes) override;
    void FlushToBrowser() override;
    void FilterBody(ResponseView& response) override;
    void InterimResponse(int statusCode) override;

    // How long something has lasted against a limit scaled like every prescribed wait (but
    // not below kBrowserWaitFloor): a connection with nothing under way, or one whose browser
    // has ended its side waiting for the site (kIdleClientTimeout); a request header on its
    // way (kRequestHeaderTimeout).
    class Deadline {
      public:
        explicit Deadline(std::chrono::milliseconds limit);
        // While `running`, the milliseconds left (0: the time is over); otherwise -1, and the
        // time starts again.
        int MillisLeft(bool running);
        // The time starts again.
        void Restart() { since_ = std::chrono::steady_clock::now(); }
        std::chrono::steady_clock::time_point Since() const { return since_; }

      private:
        const int limit_;
        std::chrono::steady_clock::time_point since_;
    };

    void RelayLoop(std::vector<char>& buffer);
    // The browser has ended its sending side. What it asked for is still answered, and a
    // tunnel's other direction (or a request body that ends with the browser's stream) goes
    // on, the site told that nothing more comes; false when nothing is under way.
    bool BrowserInputEnded();
    // Tells the listener whether this connection waits with nothing to lose, so that it can
    // be ended when descriptors run out: for the browser's next request (since the wait
    // began), or, once the browser has ended its side, for the site (since its last byte).
    void NoteWaiting(bool waiting, std::chrono::steady_clock::time_point since);
    // Moves what the site sent straight to the browser, socket to socket, while the rest of a
    // large streamed body is due; false when the bytes must be received and fed instead.
    bool RelayLargeBody();
    // Nothing is under way: no request being received or forwarded, no response due.
    bool WaitingForBrowser() const;
    // Receives into `buffer`, which grows while reads fill it; without `wait`, only what has
    // arrived (-1 and kErrorWouldBlock when nothing has).
    long Receive(platform::net::Socket& socket, std::vector<char>& buffer, bool wait);
    // Handles what the browser sent; false ends the connection.
    bool OnBrowserData();
    // Splits and parses the request header, asks the hooks, rewrites the request line;
    // false ends the connection.
    bool BuildOutgoingRequest();
    // Decides where the request goes, keeps or replaces the site socket, answers a CONNECT
    // it tunnels itself, and puts the outgoing header in front of the request buffer. False
    // ends the connection (the browser got the connection-failed reply).
    bool ConnectSite();
    platform::net::Socket OpenSiteSocket(const std::string& name, int port);
    // How much of the front of the request buffer belongs to the current request's body;
    // back to expecting a header once the body is complete.
    std::size_t TakeRequestBody();
    // Sends all of `bytes` in pieces of at most the send size; the number sent. With
    // `awaited`, the bytes count among those awaiting the browser: each piece is taken off
    // the count as it leaves, and what is left when the send fails.
    std::size_t Send(platform::net::Socket& socket, std::string_view bytes, bool awaited = false);
    // Sends `first`, then `second`, as Send does.
    std::size_t Send(platform::net::Socket& socket, std::string_view first,
                     std::string_view second, bool awaited);
    void ReplyInvalidHeader();
    void CloseSiteSocket();
    // Completes a held response (while the site socket is open), then closes both sockets.
    void CloseSockets();
    // Closes a socket; a failing close goes to NoteSocketError.
    void CloseNoting(platform::net::Socket& socket);

    // Declared first so that it is released last: the connection counts as live until
    // everything else, its data and every hook call included, is gone.
    LiveConnection live_;
    std::shared_ptr<ListenerLink> listener_;
    ProxySettings settings_;
    std::uint64_t settingsVersion_ = 0;
    std::unique_ptr<ConnectionData> data_;
    platform::net::Socket browserSocket_;
    // The browser has ended its sending side (BrowserInputEnded), and a send to it failed.
    bool browserEnded_ = false;
    bool browserSendFailed_ = false;
    // Waiting (NoteWaiting) and since when, told through the note entered with the listener.
    bool noted_ = false;
    std::chrono::steady_clock::time_point notedSince_;
    ListenerLink::WaitingNote waitingNote_;
    bool entered_ = false;
    // Bytes for the browser kept back to go out together (SendToBrowser).
    std::string browserOut_;
    platform::net::Socket siteSocket_;
    // The pipe RelayLargeBody moves bytes through, kept while a large body passes.
    std::unique_ptr<platform::net::Relay> relay_;
    // Raised each time a new site socket is opened.
    std::uint64_t siteSerial_ = 0;
    std::size_t sendSize_ = 8192;
    std::size_t receiveSize_ = 8192;

    // The request under way; what the browser sent after it; the header it goes to the site
    // with; the text of a trace (each keeps its storage from request to request).
    std::string requestBuffer_;
    std::string restBuffer_;
    std::string outgoingHeader_;
    std::string traceText_;
    // How far the request buffer was searched for the end of a header.
    HeaderEndScanner headerScan_;
    std::vector<std::string> requestHeaderLines_;
    std::string requestLine_;
    RequestTarget target_;
    RequestBody requestBody_;
    bool requestIsHead_ = false;
    RequestState requestState_ = RequestState::Header;
    std::optional<UpstreamProxy> upstream_;

    // Where the open site socket leads: the site, and the socket's own target (the site or
    // the upstream proxy).
    std::string lastHost_;
    int lastPort_ = 0;
    std::string lastTarget_;
    int lastTargetPort_ = 0;
    bool lastViaUpstream_ = false;

    ResponseCodec response_;
};

// Thread body of one accepted browser connection.
void ConnectionThreadProc(std::shared_ptr<ProxyEngine> engine,
                          std::shared_ptr<ListenerLink> listener, platform::net::Socket browser);

// A connected socket to a host name or dotted address, with the engine's default buffer
// sizes and without error notes (the hub probe); invalid when it cannot be opened.
platform::net::Socket OpenSocketTo(ProxyEngine& engine, const std::string& name, int port);

}  // namespace proxyengine
