// Response processing on bytes: the response header and its classification, relayed and
// held bodies, de-chunking, and completing a response. The codec takes what the site sends
// and hands what goes to the browser to its sink; it knows no sockets.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "proxyengine/diagnostics.h"
#include "proxyengine/held_budget.h"
#include "proxyengine/http_text.h"
#include "proxyengine/response_view.h"

namespace proxyengine {

// What a response header says about its body.
struct ResponseHead {
    int statusCode = 0;
    ContentClass contentClass = 0;
    // -1: no length given (or one that cannot be read).
    std::int64_t contentLength = -1;
    bool chunked = false;
    // A Content-Encoding other than identity.
    bool encoded = false;
    // The lower-cased Content-Type line.
    std::string contentType;
};

// Classifies the lines of a response header (the first being the status line).
ResponseHead ReadResponseHead(const std::vector<std::string>& lines);
// As above, into `head`, whose content type keeps its storage.
void ReadResponseHead(const std::vector<std::string>& lines, ResponseHead& head);

// Whether the first block of a body is text: no byte below 9 or above 250 among its first
// 32 bytes.
bool FirstBlockIsText(std::string_view body);

// Where the codec's output goes.
class ResponseSink {
  public:
    virtual bool BrowserOpen() const = 0;
    // Sends the bytes, or keeps small ones back to go out together with what follows.
    virtual void SendToBrowser(std::string_view bytes) = 0;
    // Sends what SendToBrowser kept back: when it returns, every byte handed over has left
    // (or could not be sent).
    virtual void FlushToBrowser() {}
    // A complete filterable body, while the exchange is not Disabled.
    virtual void FilterBody(ResponseView& response) = 0;
    // An informational (1xx) response was passed on; 101 makes the connection a tunnel.
    virtual void InterimResponse(int statusCode) = 0;
    virtual void Trace(TraceLevel level, const std::string& text, std::string_view data = {}) = 0;

  protected:
    ~ResponseSink() = default;
};

class ResponseCodec {
  public:
    // Held bodies take their room from `budget` (none: only the limit of one body applies).
    explicit ResponseCodec(ResponseSink& sink, HeldBodyBudget* budget = nullptr);

    // The exchange under way: its host (for traces) and whether it is relayed unchanged.
    void SetExchange(const std::string& host, bool disabled);
    // In a tunnel everything from the site passes unparsed.
    void SetTunnel(bool tunnel) { tunnel_ = tunnel; }
    bool Tunnel() const { return tunnel_; }
    // A request was sent on the site socket; `head` when it was a HEAD request (its response
    // has no body).
    void ExpectResponse(bool head) { pendingHead_.push_back(head); }
    // The site socket was closed: no more responses are due on it.
    void ForgetPending() { pendingHead_.clear(); }

    // Takes bytes from the site and passes on what can go to the browser.
    void Feed(std::string_view bytes);
    // How many of the next bytes from the site would pass to the browser untouched (the rest
    // of a streamed body whose end is known, or all of one that ends with the connection), so
    // that they may go straight from socket to socket; 0 when they must come through Feed.
    std::uint64_t PassThroughBytes() const;
    // `count` such bytes went to the browser without coming through Feed.
    void PassedThrough(std::size_t count);
    // The site is done with this response (closed, or another site comes next): a held
    // response is completed and sent.
    void Finish();
    // Ready for the next response.
    void Reset();
    // Nothing of a response is under way.
    bool Idle() const;
    // A request was sent whose response has not begun.
    bool AwaitingResponse() const { return !pendingHead_.empty(); }

    // The current response's header, for inspection.
    const ResponseHead& Head() const { return head_; }

  private:
    // What comes from the site next: a response header, or the body (or tunnel data).
    enum class Stage { Header, Body };
    // How the body of the current response ends, and what happens to it.
    enum class Framing { None, Length, Chunked, UntilClose };
    enum class Delivery { Held, Streamed, Rechunked };

    void Process();
    // Passes on the part of `bytes` that belongs to a streamed body without copying it;
    // returns how much it took.
    std::size_t StreamBody(std::string_view bytes);
    bool ParseHeader();
    bool TakeHeader();
    bool TakeBody();
    void DeliverBody(std::string_view raw, std::string_view decoded);
    void CheckFirstBlock();
    void StopHolding();
    // Gives the held body's room back once everything handed to the sink has left for the
    // browser.
    void ReleaseHeld();
    void CompleteDechunk();
    void SendHeader();
    void SendChunk(std::string_view data);
    // Traces bytes of a tunnel from the site.
    void TraceTunnelData();
    // Sends the held header as it came (still chunked) and what was de-chunked so far as
    // one chunk.
    void SendHeldAsChunked();
    void StartRawRelay(std::string_view pending);

    ResponseSink& sink_;
    std::string host_;
    bool disabled_ = false;
    bool tunnel_ = false;

    Stage stage_ = Stage::Header;
    ResponseHead head_;
    std::int64_t bodyBytes_ = 0;
    bool firstBlock_ = true;
    // The header on its way to the browser, and the held body.
    std::vector<std::string> headerLines_;
    // The lines of the last header sent, whose strings the next header's lines reuse; the
    // text it was sent as, and the text of its trace.
    std::vector<std::string> sentLines_;
    std::string headerText_;
    std::string traceText_;
    std::string body_;
    // The held body's share of the process's room for held bodies.
    HeldBytes held_;
    // A chunked response being de-chunked: its header and the chunk data so far.
    std::vector<std::string> heldHeaderLines_;
    std::string dechunkedBody_;
    // Bytes from the site not yet taken.
    std::string input_;
    // How far input_ was searched for the end of a response header.
    HeaderEndScanner headerScan_;
    Framing framing_ = Framing::UntilClose;
    Delivery delivery_ = Delivery::Streamed;
    ChunkedDecoder chunks_;
    // After a response that cannot be parsed, everything from the site passes unchanged.
    bool rawRelay_ = false;
    // One entry per request sent whose response is still to come: whether it was a HEAD.
    std::deque<bool> pendingHead_;
};

}  // namespace proxyengine
