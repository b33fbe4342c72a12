// Response processing: header parsing and classification, relayed and held bodies,
// de-chunking, and completing a response.
#include <algorithm>

#include "platform/text.h"
#include "proxyengine/connection.h"

namespace proxyengine {

namespace {

bool contains(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

}  // namespace

// Puts the exchange back to waiting for a header: state 1, a contentLength of -1 for "no usable
// length", and a contentClass of 0 for "no Content-Type seen". siteInput_ is left alone because it
// may already hold the start of the next response. rawRelay_, tunnel and pendingHead_ are left
// too, since they outlast a single response.
void ProxyConnection::ResetExchange() {
    responseState = 1;
    bodyBytes = 0;
    contentLength = -1;
    chunked = false;
    contentClass = 0;
    contentType.clear();
    tagTexts.clear();
    tagOffsets.clear();
    firstBlock = true;
    dechunkedBody.clear();
    heldHeaderLines.clear();
    framing_ = Framing::UntilClose;
    delivery_ = Delivery::Streamed;
    responseChunks_.Reset();
    encodedBody_ = false;
}

bool ProxyConnection::ResponseIdle() const {
    return responseState == 1 && siteInput_.empty() && responseBuffer.empty() && !rawRelay_;
}

// Expects a line already in lower case, as the field names and the searched words are lower case.
// Each call looks at one line and only records what it finds; FinishClassification combines the
// results, because the fields may come in any order.
void ProxyConnection::ClassifyResponseLine(const std::string& lowered) {
    if (IsField(lowered, "content-type")) {
        contentType = lowered;
        contentClass = CONTENT_OTHER;
        if (contains(lowered, "text/")) {
            contentClass = CONTENT_FILTERABLE;
            // Components and event streams are never held back.
            if (contains(lowered, "x-component") || contains(lowered, "event-stream")) {
                contentClass = CONTENT_OTHER;
            }
        }
        // The tests from here on override the earlier ones, so their order decides. For
        // "text/javascript" the class is first CONTENT_FILTERABLE and ends as CONTENT_SCRIPT;
        // "application/xhtml+xml" has no "text/" but still becomes CONTENT_HTML.
        if (contains(lowered, "html")) {
            contentClass = CONTENT_HTML;
        }
        if (contains(lowered, "image")) {
            contentClass = CONTENT_OTHER;
        }
        if (contains(lowered, "javascript") || contains(lowered, "jscript")) {
            contentClass = CONTENT_SCRIPT;
        }
    } else if (IsField(lowered, "content-length")) {
        auto value = ParseContentLength(FieldValue(lowered));
        // A length that cannot be read leaves the body to end with the connection.
        contentLength = value ? *value : -1;
    } else if (IsField(lowered, "transfer-encoding")) {
        // The search starts at the colon so that only the value counts. A list such as "gzip,
        // chunked" matches as well.
        if (contains(lowered.substr(lowered.find(':')), "chunked")) {
            chunked = true;
        }
    } else if (IsField(lowered, "content-encoding")) {
        std::string_view coding = FieldValue(lowered);
        encodedBody_ = !coding.empty() && coding != "identity";
    }
}

// The steps depend on their order. A response without a Content-Type counts as HTML, then HTML and
// script gain the filterable bit, and only then can the encoding check see that bit. A compressed
// "text/html" goes from CONTENT_HTML to HTML plus filterable and ends as CONTENT_OTHER.
void ProxyConnection::FinishClassification() {
    if (contentClass == 0) {
        contentClass = CONTENT_HTML;
    }
    if (contentClass & (CONTENT_HTML | CONTENT_SCRIPT)) {
        contentClass |= CONTENT_FILTERABLE;
    }
    // A compressed body cannot be filtered as text.
    if (encodedBody_ && (contentClass & CONTENT_FILTERABLE)) {
        contentClass = CONTENT_OTHER;
    }
}

// Returns 0 and leaves siteInput_ as it is while the blank line is missing. Once it returns 1 the
// header was split, but statusCode can still be 0 if the first line has no readable status. The
// body code reads siteInput_ from its start, so it relies on SplitHeader having taken the header
// out.
int ProxyConnection::ParseResponseHeader() {
    statusCode = 0;
    if (!HasBlankLine(siteInput_)) {
        return 0;
    }
    SplitHeader(siteInput_, responseHeaderLines, true);
    if (!responseHeaderLines.empty()) {
        std::string first = platform::text::toLower(responseHeaderLines.front());
        std::size_t version = first.find("http/");
        // The blank is looked for after "http/". In "http/1.1 200 ok" it is at index 8, the digits
        // start at 9, and statusCode grows 2, 20, 200 until the next blank ends the loop.
        std::size_t blank =
            version == std::string::npos ? std::string::npos : first.find(' ', version);
        if (blank != std::string::npos) {
            std::size_t i = blank;
            while (i < first.size() && first[i] == ' ') {
                ++i;
            }
            // Nine digits at most give 999999999, which still fits a 32-bit int, so a long run of
            // digits cannot overflow statusCode.
            for (int digits = 0; i < first.size() && digits < 9; ++i, ++digits) {
                if (first[i] < '0' || first[i] > '9') {
                    break;
                }
                statusCode = statusCode * 10 + (first[i] - '0');
            }
        }
    }
    return 1;
}

// Clearing the lines after sending makes a second call do nothing. FinishResponse depends on this:
// it calls here for every response it completes, including those whose header went out before the
// body.
void ProxyConnection::SendResponseHeader() {
    if (responseHeaderLines.empty()) {
        return;
    }
    std::string text = JoinLines(responseHeaderLines);
    TerminateHeader(text);
    Trace(TRACE_RESPONSE_DATA, "HTTP Response header from " + host);
    SendBuffer(browserSocket, text);
    responseHeaderLines.clear();
}

void ProxyConnection::SendChunk(std::string_view data) {
    // In chunked coding a chunk of size zero marks the end of the body, so empty data must not be
    // sent as a chunk.
    if (data.empty()) {
        return;
    }
    std::string chunk = FormatChunk(data);
    SendBuffer(browserSocket, chunk);
}

// Gives up on de-chunking: the held header still announces chunked coding, so the data collected
// so far follows as one chunk. No end mark is written here, because more data may follow or the
// body may have been cut short.
void ProxyConnection::SendHeldAsChunked() {
    responseHeaderLines = std::move(heldHeaderLines);
    heldHeaderLines.clear();
    SendResponseHeader();
    SendChunk(dechunkedBody);
    dechunkedBody.clear();
    chunked = false;
}

// The pending bytes were taken from siteInput_ but not yet sent, so they go back in front to keep
// the order. ResetExchange does not clear rawRelay_; from here on OnSiteData passes everything
// through without parsing.
void ProxyConnection::StartRawRelay(std::string_view pending) {
    rawRelay_ = true;
    chunked = false;
    siteInput_.insert(0, pending);
}

// Returns false when more bytes are needed and true when the state has moved on and the loop in
// OnSiteData should go round again.
bool ProxyConnection::TakeResponseHeader() {
    std::size_t skip = 0;
    // Line ends left over in front of a status line are skipped, so that they are not taken for an
    // empty header.
    while (skip < siteInput_.size() && (siteInput_[skip] == '\r' || siteInput_[skip] == '\n')) {
        ++skip;
    }
    siteInput_.erase(0, skip);
    if (siteInput_.empty()) {
        return false;
    }
    const std::size_t end = FindHeaderEnd(siteInput_);
    if (end == std::string::npos && siteInput_.size() <= kMaxHeaderBytes) {
        return false;
    }
    if (end == std::string::npos || end > kMaxHeaderBytes) {
        // No header of a sane size: the site's bytes pass as they are.
        StartRawRelay({});
        return true;
    }
    ParseResponseHeader();
    responseState = 2;
    // An interim response is passed on and the exchange reset, so that the final response to the
    // same request is read as a new header. pendingHead_ is not popped on this path: after a 100
    // and then a 200, the entry is used up by the 200.
    if (statusCode >= 100 && statusCode < 200) {
        SendResponseHeader();
        if (statusCode == 101) {
            // Switching protocols: from now on both directions pass unparsed.
            tunnel = true;
            requestState = 2;
            return true;
        }
        if (requestBody_ == RequestBody::Untracked) {
            requestState = 2;
        }
        ResetExchange();
        return true;
    }
    bool head = false;
    // Responses come in the order of their requests, so each final response takes one entry from
    // the front. With nothing queued the response is treated as one that may have a body.
    if (!pendingHead_.empty()) {
        head = pendingHead_.front();
        pendingHead_.pop_front();
    }
    const bool noBody = head || statusCode == 204 || statusCode == 304;
    // The absence of a body is tested first because the answer to a HEAD request may still carry
    // Content-Length or chunked coding. Waiting for those bytes would swallow the next response.
    // Chunked then wins over a length, as HTTP requires.
    if (noBody) {
        framing_ = Framing::None;
    } else if (chunked) {
        framing_ = Framing::Chunked;
    } else if (contentLength >= 0) {
        framing_ = Framing::Length;
    } else {
        framing_ = Framing::UntilClose;
    }
    // From here on the chunked flag means "hold and de-chunk", not "the site sent chunks".
    // Clearing it leaves framing_ at Chunked, so the decoder still finds where the body ends.
    if (chunked && (!(contentClass & CONTENT_FILTERABLE) || statusCode >= 300 || noBody)) {
        // Relayed chunked as it comes.
        chunked = false;
        contentClass = CONTENT_OTHER;
    }
    if (chunked) {
        // The header waits with the body, since its Transfer-Encoding line can only be turned into
        // a length when the whole body is known.
        heldHeaderLines = std::move(responseHeaderLines);
        responseHeaderLines.clear();
    } else {
        if (statusCode == 204 || statusCode >= 300) {
            contentClass = CONTENT_OTHER;
        }
        if (!(contentClass & CONTENT_FILTERABLE)) {
            SendResponseHeader();
        }
    }
    delivery_ = (contentClass & CONTENT_FILTERABLE) ? Delivery::Held : Delivery::Streamed;
    return true;
}

bool ProxyConnection::TakeResponseBody() {
    // Checked before looking for input: a response with "Content-Length: 0" or no body at all is
    // complete now and must not wait for bytes that may never come.
    if (framing_ == Framing::None || (framing_ == Framing::Length && bodyBytes >= contentLength)) {
        FinishResponse();
        return true;
    }
    if (siteInput_.empty()) {
        return false;
    }
    bool done = false;
    if (framing_ == Framing::Chunked) {
        std::string decoded;
        const bool keepData = delivery_ != Delivery::Streamed;
        // When streaming, the decoder only follows the framing to find the end, and the raw bytes
        // are relayed. It can stop before the end of siteInput_; what lies behind the last chunk
        // belongs to the next response.
        std::size_t used = responseChunks_.Feed(siteInput_, keepData ? &decoded : nullptr);
        std::string raw = siteInput_.substr(0, used);
        siteInput_.erase(0, used);
        DeliverBody(raw, decoded);
        if (responseChunks_.status() == ChunkedDecoder::Status::Failed) {
            // The framing is broken: pass on what was taken so far, then the rest unchanged.
            if (delivery_ == Delivery::Held) {
                SendHeldAsChunked();
            }
            // A streamed body has already passed on its raw bytes, a partial size line included.
            // In the other modes that partial line was consumed but never sent, so it has to go in
            // front of the rest.
            StartRawRelay(delivery_ == Delivery::Streamed ? std::string()
                                                          : responseChunks_.pendingLine());
            return true;
        }
        done = responseChunks_.status() == ChunkedDecoder::Status::Done;
        // SendChunk skips empty data, so the end mark is written here. Without it the browser
        // would go on waiting. A streamed body carries the site's own mark, and a held one is
        // given a length instead.
        if (done && delivery_ == Delivery::Rechunked) {
            std::string last = "0\r\n\r\n";
            SendBuffer(browserSocket, last);
        }
    } else {
        std::size_t take = siteInput_.size();
        if (framing_ == Framing::Length) {
            // With a contentLength of 1000, 900 bytes counted and 300 waiting, 100 are taken; the
            // other 200 stay for the next response.
            take = static_cast<std::size_t>(
                std::min<std::int64_t>(contentLength - bodyBytes, static_cast<std::int64_t>(take)));
        }
        std::string raw = siteInput_.substr(0, take);
        siteInput_.erase(0, take);
        bodyBytes += static_cast<std::int64_t>(take);
        DeliverBody(raw, raw);
        // A body that ends with the connection never becomes done here; its bytes are delivered as
        // they come and FinishResponse has to be called from outside this loop.
        done = framing_ == Framing::Length && bodyBytes >= contentLength;
    }
    if (done) {
        FinishResponse();
        return true;
    }
    return !siteInput_.empty();
}

// raw is what the site sent, decoded the same data without chunk framing. For bodies that are not
// chunked the caller passes the same string for both.
void ProxyConnection::DeliverBody(std::string_view raw, std::string& decoded) {
    switch (delivery_) {
        case Delivery::Streamed:
            if (!raw.empty()) {
                std::string piece(raw);
                SendBuffer(browserSocket, piece);
            }
            return;
        case Delivery::Rechunked:
            SendChunk(decoded);
            return;
        case Delivery::Held:
            // Chunked data collects apart from responseBuffer, and its first-block check waits
            // until CompleteDechunk.
            if (framing_ == Framing::Chunked) {
                dechunkedBody += decoded;
                if (dechunkedBody.size() > kMaxHeldBodyBytes) {
                    StopHolding();
                }
                return;
            }
            responseBuffer.append(raw);
            if (firstBlock && !responseBuffer.empty()) {
                CheckFirstBlock();
                if (!(contentClass & CONTENT_FILTERABLE)) {
                    SendResponseHeader();
                    SendBuffer(browserSocket, responseBuffer);
                    delivery_ = Delivery::Streamed;
                    return;
                }
            }
            if (responseBuffer.size() > kMaxHeldBodyBytes) {
                StopHolding();
            }
            return;
    }
}

// Judges by at most the first 32 bytes whether a body said to be text really is. Tab, line ends
// and UTF-8 letters pass; a zero byte or 255 does not. The check runs once, so a first piece of
// five bytes is judged by those five alone.
void ProxyConnection::CheckFirstBlock() {
    firstBlock = false;
    if (!(contentClass & CONTENT_FILTERABLE)) {
        return;
    }
    std::size_t n = std::min<std::size_t>(32, responseBuffer.size());
    for (std::size_t i = 0; i < n; ++i) {
        auto byte = static_cast<unsigned char>(responseBuffer[i]);
        if (byte < 9 || byte > 250) {
            contentClass = CONTENT_OTHER;
            return;
        }
    }
}

void ProxyConnection::StopHolding() {
    // Past the limit the held part goes out unfiltered and the rest streams.
    contentClass = CONTENT_OTHER;
    // The header sent here already promises chunked coding, so later data must be framed as chunks
    // again. In the other case the unchanged bytes still match the site's own header and can
    // simply stream.
    if (framing_ == Framing::Chunked) {
        SendHeldAsChunked();
        delivery_ = Delivery::Rechunked;
    } else {
        SendResponseHeader();
        SendBuffer(browserSocket, responseBuffer);
        delivery_ = Delivery::Streamed;
    }
}

// Turns a held chunked response into one with a length. Chunks of 10 and 5 bytes give
// "Content-Length: 15", put where the first Transfer-Encoding line stood, while any Content-Length
// lines from the site are dropped so that they cannot contradict it.
void ProxyConnection::CompleteDechunk() {
    responseBuffer += dechunkedBody;
    dechunkedBody.clear();
    chunked = false;
    const std::string length = "Content-Length: " + std::to_string(responseBuffer.size()) + "\n";
    bool replaced = false;
    std::vector<std::string> lines;
    for (auto& line : heldHeaderLines) {
        std::string lowered = platform::text::toLower(line);
        if (!replaced && IsField(lowered, "transfer-encoding")) {
            lines.push_back(length);
            replaced = true;
        } else if (!IsField(lowered, "content-length")) {
            lines.push_back(std::move(line));
        }
    }
    heldHeaderLines.clear();
    responseHeaderLines = std::move(lines);
    contentLength = bodyBytes = static_cast<std::int64_t>(responseBuffer.size());
    if (firstBlock) {
        CheckFirstBlock();
    }
}

void ProxyConnection::FinishResponse() {
    if (!browserSocket.valid()) {
        return;
    }
    if (tunnel || rawRelay_) {
        SendBuffer(browserSocket, siteInput_);
        siteInput_.clear();
        return;
    }
    // Bytes are left although no full header was found. If they contain "HTTP/1.", the added line
    // end may supply the missing blank line of a header that was cut off; otherwise everything is
    // treated as body.
    if (responseState == 1 && !siteInput_.empty()) {
        bool headerless = siteInput_.find("HTTP/1.") == std::string::npos;
        if (!headerless) {
            siteInput_ += "\r\n";
            headerless = ParseResponseHeader() == 0;
            if (!headerless && chunked) {
                // The body is still chunk-framed: it passes as it is.
                chunked = false;
                contentClass = CONTENT_OTHER;
            }
        }
        if (headerless) {
            std::size_t i = 0;
            // Skips white space and bytes of 128 and above, such as a UTF-8 byte order mark, to
            // see whether the first real character opens a tag. The filterable bit must be set by
            // hand because no header classification sets it on this path.
            while (i < siteInput_.size() && (static_cast<unsigned char>(siteInput_[i]) <= 32 ||
                                             static_cast<unsigned char>(siteInput_[i]) >= 128)) {
                ++i;
            }
            if (i < siteInput_.size() && siteInput_[i] == '<') {
                contentClass = CONTENT_HTML | CONTENT_FILTERABLE;
            }
        }
        responseBuffer += siteInput_;
        siteInput_.clear();
    } else if (responseState == 2 && delivery_ == Delivery::Held && framing_ == Framing::Chunked) {
        if (responseChunks_.lastChunkSeen()) {
            CompleteDechunk();
        } else {
            // Cut off before the last chunk: pass on what came, still chunked, so the browser
            // sees that the body is incomplete.
            SendHeldAsChunked();
            ResetExchange();
            return;
        }
    }
    if (!responseBuffer.empty()) {
        if ((contentClass & CONTENT_FILTERABLE) && settings_.Disabled == 0) {
            engine_->hooks().FilterResponseBody(*this);
        }
        SendResponseHeader();
        Trace(TRACE_RESPONSE_DATA, "HTTP Response data from " + host + ".  " + contentType);
        SendBuffer(browserSocket, responseBuffer);
        responseBuffer.clear();
    } else {
        // A held response with an empty body still has its header waiting, so it is sent here.
        SendResponseHeader();
    }
    ResetExchange();
}

// One read can hold the end of one response and the start of the next, so the loop runs until a
// step needs more bytes. The browser socket and the relay flags are looked at again on each pass,
// since a step can change them.
void ProxyConnection::OnSiteData() {
    for (;;) {
        if (!browserSocket.valid()) {
            siteInput_.clear();
            return;
        }
        if (tunnel || rawRelay_) {
            if (!siteInput_.empty()) {
                if (tunnel) {
                    Trace(TRACE_RESPONSE_DATA, "Received from " + host + " (secure connection)");
                }
                SendBuffer(browserSocket, siteInput_);
                siteInput_.clear();
            }
            return;
        }
        if (responseState == 1) {
            if (!TakeResponseHeader()) {
                return;
            }
            continue;
        }
        if (responseState != 2 || !TakeResponseBody()) {
            return;
        }
    }
}

}  // namespace proxyengine
