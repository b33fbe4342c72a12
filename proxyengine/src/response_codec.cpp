// Response processing: header parsing and classification, relayed and held bodies,
// de-chunking, and completing a response.
#include "proxyengine/response_codec.h"

#include <algorithm>

#include "platform/text.h"
#include "proxyengine/request_codec.h"

namespace proxyengine {

namespace {

bool Contains(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

void ClassifyLine(std::string_view lowered, ResponseHead& head) {
    if (IsField(lowered, "content-type")) {
        // The text is copied because lowered views a buffer that the next line overwrites.
        head.contentType.assign(lowered);
        head.contentClass = CONTENT_OTHER;
        if (Contains(lowered, "text/")) {
            head.contentClass = CONTENT_FILTERABLE;
            // Components and event streams are never held back.
            if (Contains(lowered, "x-component") || Contains(lowered, "event-stream")) {
                head.contentClass = CONTENT_OTHER;
            }
        }
        // A later match replaces an earlier one. "image/svg+xml" ends as CONTENT_OTHER, and
        // "text/html" starts as filterable text and becomes CONTENT_HTML.
        if (Contains(lowered, "html")) {
            head.contentClass = CONTENT_HTML;
        }
        if (Contains(lowered, "image")) {
            head.contentClass = CONTENT_OTHER;
        }
        if (Contains(lowered, "javascript") || Contains(lowered, "jscript")) {
            head.contentClass = CONTENT_SCRIPT;
        }
    } else if (IsField(lowered, "content-length")) {
        auto value = ParseContentLength(FieldValue(lowered));
        // A length that cannot be read leaves the body to end with the connection.
        head.contentLength = value ? *value : -1;
    } else if (IsField(lowered, "transfer-encoding")) {
        if (Contains(std::string_view(lowered).substr(lowered.find(':')), "chunked")) {
            head.chunked = true;
        }
    } else if (IsField(lowered, "content-encoding")) {
        std::string_view coding = FieldValue(lowered);
        // The value is compared as a whole, so only an absent coding or exactly "identity" counts
        // as plain. If the field is repeated, the last line decides.
        head.encoded = !coding.empty() && coding != "identity";
    }
}

// A head as a new one, its content type keeping its storage.
void ClearHead(ResponseHead& head) {
    std::string type = std::move(head.contentType);
    type.clear();
    head = ResponseHead();
    head.contentType = std::move(type);
}

// Returns 0 when the line has no "http/", no blank after it or no digits there. "HTTP/1.1 404 Not
// Found" gives 4, 40, 404 and stops at the blank.
int ReadStatus(const std::string& statusLine) {
    // Kept per thread so that its storage is reused from one response to the next. The view in
    // first depends on it, so it must not be changed while first is in use.
    thread_local std::string lowered;
    const std::string_view first = LowerInto(lowered, statusLine);
    const std::size_t version = first.find("http/");
    const std::size_t blank =
        version == std::string::npos ? std::string::npos : first.find(' ', version);
    int status = 0;
    if (blank != std::string::npos) {
        std::size_t i = blank;
        while (i < first.size() && first[i] == ' ') {
            ++i;
        }
        for (int digits = 0; i < first.size() && digits < 9; ++i, ++digits) {
            if (first[i] < '0' || first[i] > '9') {
                break;
            }
            status = status * 10 + (first[i] - '0');
        }
    }
    return status;
}

}  // namespace

ResponseHead ReadResponseHead(const std::vector<std::string>& lines) {
    ResponseHead head;
    ReadResponseHead(lines, head);
    return head;
}

// Refills a head that may have been used before, so it is cleared first. The class is settled only
// after all lines are read, since Content-Encoding may stand before Content-Type. With no lines at
// all the result is filterable HTML with status 0.
void ReadResponseHead(const std::vector<std::string>& lines, ResponseHead& head) {
    ClearHead(head);
    thread_local std::string lowered;
    for (const auto& line : lines) {
        ClassifyLine(LowerInto(lowered, line), head);
    }
    if (head.contentClass == 0) {
        head.contentClass = CONTENT_HTML;
    }
    // Sets the bit that the rest of the codec tests. It must come before the check for compressed
    // bodies, which would otherwise miss HTML and script.
    if (head.contentClass & (CONTENT_HTML | CONTENT_SCRIPT)) {
        head.contentClass |= CONTENT_FILTERABLE;
    }
    // A compressed body cannot be filtered as text.
    if (head.encoded && (head.contentClass & CONTENT_FILTERABLE)) {
        head.contentClass = CONTENT_OTHER;
    }
    if (!lines.empty()) {
        head.statusCode = ReadStatus(lines.front());
    }
}

// An empty body counts as text. The bytes are compared as unsigned, because a plain char may be
// negative above 127 and UTF-8 text would then fail the lower bound.
bool FirstBlockIsText(std::string_view body) {
    const std::size_t n = std::min<std::size_t>(32, body.size());
    for (std::size_t i = 0; i < n; ++i) {
        auto byte = static_cast<unsigned char>(body[i]);
        if (byte < 9 || byte > 250) {
            return false;
        }
    }
    return true;
}

ResponseCodec::ResponseCodec(ResponseSink& sink, HeldBodyBudget* budget)
    : sink_(sink), held_(budget) {}

// host_ is used for trace texts only. disabled_ makes Finish skip the filter, but a filterable
// body is still held until it is complete.
void ResponseCodec::SetExchange(const std::string& host, bool disabled) {
    host_ = host;
    disabled_ = disabled;
}

// Makes the codec ready for the next header. tunnel_, rawRelay_ and pendingHead_ are not touched:
// the first two hold for the rest of the connection, and the queue still has entries for later
// responses.
void ResponseCodec::Reset() {
    stage_ = Stage::Header;
    headerScan_.Reset();
    ClearHead(head_);
    bodyBytes_ = 0;
    firstBlock_ = true;
    dechunkedBody_.clear();
    held_.Release();
    ReleaseIfLarge(body_);
    ReleaseIfLarge(dechunkedBody_);
    ReleaseIfLarge(input_);
    heldHeaderLines_.clear();
    framing_ = Framing::UntilClose;
    delivery_ = Delivery::Streamed;
    chunks_.Reset();
}

bool ResponseCodec::Idle() const {
    return stage_ == Stage::Header && input_.empty() && body_.empty() && !rawRelay_;
}

// Returns false without touching the input when there is no blank line. On true, headerLines_ and
// head_ describe the new response.
bool ResponseCodec::ParseHeader() {
    head_.statusCode = 0;
    if (!HasBlankLine(input_)) {
        return false;
    }
    // The lines sent last come back only for their storage, so SplitHeader must replace their
    // content.
    if (headerLines_.empty()) {
        headerLines_.swap(sentLines_);
    }
    SplitHeader(input_, headerLines_, !disabled_ && !tunnel_);
    ReadResponseHead(headerLines_, head_);
    return true;
}

void ResponseCodec::SendHeader() {
    if (headerLines_.empty()) {
        return;
    }
    JoinLines(headerLines_, headerText_);
    TerminateHeader(headerText_);
    traceText_.assign("HTTP Response header from ").append(host_);
    sink_.Trace(TraceLevel::TRACE_RESPONSE_DATA, traceText_);
    sink_.SendToBrowser(headerText_);
    // The swap keeps the sent lines for ParseHeader to reuse. It also brings older strings into
    // headerLines_, and without the clear the next call would send those again. An empty
    // headerLines_ is the sign that the header is out.
    sentLines_.swap(headerLines_);
    headerLines_.clear();
}

void ResponseCodec::TraceTunnelData() {
    traceText_.assign("Received from ").append(host_).append(" (secure connection)");
    sink_.Trace(TraceLevel::TRACE_RESPONSE_DATA, traceText_);
}

void ResponseCodec::SendChunk(std::string_view data) {
    if (!data.empty()) {
        // The data goes out from where it is, between its framing: a large held part is not
        // copied while it waits for the browser.
        sink_.SendToBrowser(ChunkSizeLine(data.size()));
        sink_.SendToBrowser(data);
        sink_.SendToBrowser("\r\n");
    }
}

// The end mark is left to the caller. After StopHolding more chunks follow; after a body that was
// cut off the mark must stay out, or the browser would take the body for complete.
void ResponseCodec::SendHeldAsChunked() {
    headerLines_ = std::move(heldHeaderLines_);
    heldHeaderLines_.clear();
    SendHeader();
    SendChunk(dechunkedBody_);
    dechunkedBody_.clear();
    head_.chunked = false;
}

void ResponseCodec::StartRawRelay(std::string_view pending) {
    rawRelay_ = true;
    head_.chunked = false;
    input_.insert(0, pending);
}

// Tries the cheapest way first: relay untouched, then stream body bytes straight from the caller's
// memory, and only then buffer and parse. The first two need an empty input_, because older bytes
// waiting there have to go out before the new ones.
void ResponseCodec::Feed(std::string_view bytes) {
    if (bytes.empty()) {
        return;
    }
    if ((tunnel_ || rawRelay_) && input_.empty() && sink_.BrowserOpen()) {
        // Nothing is parsed: the bytes pass without a copy.
        if (tunnel_) {
            TraceTunnelData();
        }
        sink_.SendToBrowser(bytes);
        return;
    }
    if (input_.empty()) {
        // StreamBody may complete the response and leave a rest. With 100 body bytes missing and
        // 300 given, 100 are sent, and the other 200 are buffered and parsed as the next header.
        bytes.remove_prefix(StreamBody(bytes));
        if (bytes.empty()) {
            return;
        }
    }
    input_.append(bytes);
    Process();
}

// Says how many of the next body bytes the caller may move to the browser itself, reporting them
// through PassedThrough afterwards. 0 means they must go through Feed. Chunked bodies always give
// 0, as the decoder has to see the bytes to find their end; UINT64_MAX stands for a body that ends
// with the connection.
std::uint64_t ResponseCodec::PassThroughBytes() const {
    if (stage_ != Stage::Body || delivery_ != Delivery::Streamed || tunnel_ || rawRelay_ ||
        !input_.empty()) {
        return 0;
    }
    if (framing_ == Framing::Length) {
        // The lower bound of 0 keeps a negative difference from turning into a huge unsigned
        // number.
        return static_cast<std::uint64_t>(std::max<std::int64_t>(head_.contentLength - bodyBytes_, 0));
    }
    return framing_ == Framing::UntilClose ? UINT64_MAX : 0;
}

// The bytes are already on their way, so they are only counted. The count must not exceed what
// PassThroughBytes allowed, or part of the next response would be taken for body.
void ResponseCodec::PassedThrough(std::size_t count) {
    bodyBytes_ += static_cast<std::int64_t>(count);
    if (framing_ == Framing::Length && bodyBytes_ >= head_.contentLength) {
        Finish();
    }
}

// Returns how many bytes it sent; the caller keeps the rest. Held and chunked bodies give 0 and
// take the buffered way through Process.
std::size_t ResponseCodec::StreamBody(std::string_view bytes) {
    if (stage_ != Stage::Body || delivery_ != Delivery::Streamed || tunnel_ || rawRelay_ ||
        !sink_.BrowserOpen() || (framing_ != Framing::Length && framing_ != Framing::UntilClose)) {
        return 0;
    }
    std::size_t take = bytes.size();
    if (framing_ == Framing::Length) {
        take = static_cast<std::size_t>(std::min<std::int64_t>(
            std::max<std::int64_t>(head_.contentLength - bodyBytes_, 0),
            static_cast<std::int64_t>(take)));
    }
    bodyBytes_ += static_cast<std::int64_t>(take);
    if (take > 0) {
        sink_.SendToBrowser(bytes.substr(0, take));
    }
    // Finishing at once puts the stage back to Header, so that the bytes left over in Feed are
    // parsed as a new response.
    if (framing_ == Framing::Length && bodyBytes_ >= head_.contentLength) {
        Finish();
    }
    return take;
}

void ResponseCodec::Process() {
    for (;;) {
        if (!sink_.BrowserOpen()) {
            input_.clear();
            // The scan state refers to the bytes just thrown away, so it has to start again with
            // them.
            headerScan_.Reset();
            return;
        }
        if (tunnel_ || rawRelay_) {
            if (!input_.empty()) {
                if (tunnel_) {
                    TraceTunnelData();
                }
                sink_.SendToBrowser(input_);
                input_.clear();
            }
            return;
        }
        if (stage_ == Stage::Header) {
            if (!TakeHeader()) {
                return;
            }
            continue;
        }
        if (stage_ != Stage::Body || !TakeBody()) {
            return;
        }
    }
}

bool ResponseCodec::TakeHeader() {
    std::size_t skip = 0;
    while (skip < input_.size() && (input_[skip] == '\r' || input_[skip] == '\n')) {
        ++skip;
    }
    if (skip > 0) {
        input_.erase(0, skip);
        // headerScan_ carries its state from call to call, which is valid only while input_ grows
        // at its end. Removing bytes at the front shifts all positions.
        headerScan_.Reset();
    }
    if (input_.empty()) {
        return false;
    }
    const std::size_t end = headerScan_.Find(input_);
    // Up to the limit an unfinished header just waits for more bytes. Beyond it, or with an end
    // that lies too far back, the codec stops trying to parse.
    if (end == std::string::npos && input_.size() <= kMaxHeaderBytes) {
        return false;
    }
    headerScan_.Reset();
    if (end == std::string::npos || end > kMaxHeaderBytes) {
        // No header of a sane size: the site's bytes pass as they are.
        StartRawRelay({});
        return true;
    }
    ParseHeader();
    stage_ = Stage::Body;
    const int status = head_.statusCode;
    if (status >= 100 && status < 200) {
        SendHeader();
        // The request side is not kept here, so the sink is told of the interim status. The Reset
        // below then makes the codec wait for the final response; pendingHead_ keeps its entry for
        // that one.
        sink_.InterimResponse(status);
        if (status == 101) {
            // Switching protocols: from now on both directions pass unparsed.
            tunnel_ = true;
            return true;
        }
        Reset();
        return true;
    }
    bool head = false;
    // One entry is used for each final response, in request order. A wrong count would shift the
    // answers: a HEAD reply would wait for a body, or a body would be parsed as a header.
    if (!pendingHead_.empty()) {
        head = pendingHead_.front();
        pendingHead_.pop_front();
    }
    const bool noBody = head || status == 204 || status == 304;
    if (noBody) {
        framing_ = Framing::None;
    } else if (head_.chunked) {
        framing_ = Framing::Chunked;
    } else if (head_.contentLength >= 0) {
        framing_ = Framing::Length;
    } else {
        framing_ = Framing::UntilClose;
    }
    // Only chunked bodies that will be filtered are de-chunked. For the others the flag is dropped
    // but framing_ stays Chunked, so their end is still recognised while the raw bytes pass.
    if (head_.chunked &&
        (!(head_.contentClass & CONTENT_FILTERABLE) || status >= 300 || noBody)) {
        // Relayed chunked as it comes.
        head_.chunked = false;
        head_.contentClass = CONTENT_OTHER;
    }
    if (head_.chunked) {
        heldHeaderLines_ = std::move(headerLines_);
        headerLines_.clear();
    } else {
        if (status == 204 || status >= 300) {
            head_.contentClass = CONTENT_OTHER;
        }
        // A response that will not be filtered sends its header right away. A filterable one keeps
        // it back, because the first block, the size limit or the filter may still decide how it
        // goes out.
        if (!(head_.contentClass & CONTENT_FILTERABLE)) {
            SendHeader();
        }
    }
    delivery_ = (head_.contentClass & CONTENT_FILTERABLE) ? Delivery::Held : Delivery::Streamed;
    // Only a length within the holding limit is reserved for, so an announced size cannot claim
    // more than that limit plus the script room. A longer body would be let go by StopHolding
    // anyway.
    if (delivery_ == Delivery::Held && framing_ == Framing::Length && body_.empty() &&
        head_.contentLength <= static_cast<std::int64_t>(kMaxHeldBodyBytes)) {
        // Room for the whole body and for a page script put in front of it, so that neither
        // the body's growth nor the script moves it to new memory. Pages are touched only as
        // the body fills them.
        body_.reserve(static_cast<std::size_t>(head_.contentLength) + kScriptRoomBytes);
    }
    return true;
}

// Returns true when Process should go round again, either because the response ended or because
// input is left. The first check lets a response of length zero finish without waiting for input.
bool ResponseCodec::TakeBody() {
    if (framing_ == Framing::None ||
        (framing_ == Framing::Length && bodyBytes_ >= head_.contentLength)) {
        Finish();
        return true;
    }
    if (input_.empty()) {
        return false;
    }
    bool done = false;
    if (framing_ == Framing::Chunked) {
        std::string decoded;
        const bool keepData = delivery_ != Delivery::Streamed;
        const std::size_t used = chunks_.Feed(input_, keepData ? &decoded : nullptr);
        // The view points into input_, so the delivery has to come before the erase. The same
        // holds for the branch without chunks below.
        DeliverBody(std::string_view(input_).substr(0, used), decoded);
        input_.erase(0, used);
        if (chunks_.GetStatus() == ChunkedDecoder::Status::Failed) {
            // The framing is broken: pass on what was taken so far, then the rest unchanged.
            if (delivery_ == Delivery::Held) {
                SendHeldAsChunked();
                ReleaseHeld();
            }
            // Held and rechunked data left out the size line the decoder was still reading, so it
            // is put back in front of the rest. A streamed body has already sent those bytes.
            StartRawRelay(delivery_ == Delivery::Streamed ? std::string() : chunks_.PendingLine());
            return true;
        }
        done = chunks_.GetStatus() == ChunkedDecoder::Status::Done;
        if (done && delivery_ == Delivery::Rechunked) {
            sink_.SendToBrowser("0\r\n\r\n");
        }
    } else {
        std::size_t take = input_.size();
        if (framing_ == Framing::Length) {
            take = static_cast<std::size_t>(std::min<std::int64_t>(
                head_.contentLength - bodyBytes_, static_cast<std::int64_t>(take)));
        }
        bodyBytes_ += static_cast<std::int64_t>(take);
        const std::string_view raw = std::string_view(input_).substr(0, take);
        DeliverBody(raw, raw);
        input_.erase(0, take);
        // Only a known length can end the body here. Without one, the body stays open until Finish
        // is called from elsewhere.
        done = framing_ == Framing::Length && bodyBytes_ >= head_.contentLength;
    }
    if (done) {
        Finish();
        return true;
    }
    return !input_.empty();
}

void ResponseCodec::DeliverBody(std::string_view raw, std::string_view decoded) {
    switch (delivery_) {
        case Delivery::Streamed:
            if (!raw.empty()) {
                sink_.SendToBrowser(raw);
            }
            return;
        case Delivery::Rechunked:
            SendChunk(decoded);
            return;
        case Delivery::Held:
            if (framing_ == Framing::Chunked) {
                dechunkedBody_ += decoded;
                // Two bounds apply: the limit for a single body and the room that held_ can still
                // cover. Cover is given the whole size held so far, not the size of the new piece.
                if (dechunkedBody_.size() > kMaxHeldBodyBytes ||
                    !held_.Cover(dechunkedBody_.size())) {
                    StopHolding();
                }
                return;
            }
            body_.append(raw);
            if (firstBlock_ && !body_.empty()) {
                CheckFirstBlock();
                if (!(head_.contentClass & CONTENT_FILTERABLE)) {
                    SendHeader();
                    sink_.SendToBrowser(body_);
                    // Finish sends whatever is in body_, so it must be empty once these bytes are
                    // out; otherwise they would go out twice.
                    body_.clear();
                    delivery_ = Delivery::Streamed;
                    return;
                }
            }
            if (body_.size() > kMaxHeldBodyBytes || !held_.Cover(body_.size())) {
                StopHolding();
            }
            return;
    }
}

void ResponseCodec::CheckFirstBlock() {
    firstBlock_ = false;
    // Looks at what has arrived so far, once per response. If it is not text, the changed class
    // tells the caller to stop holding, or tells Finish to skip the filter.
    if ((head_.contentClass & CONTENT_FILTERABLE) && !FirstBlockIsText(body_)) {
        head_.contentClass = CONTENT_OTHER;
    }
}

void ResponseCodec::StopHolding() {
    // Past the limit the held part goes out unfiltered and the rest streams.
    head_.contentClass = CONTENT_OTHER;
    if (framing_ == Framing::Chunked) {
        SendHeldAsChunked();
        delivery_ = Delivery::Rechunked;
    } else {
        SendHeader();
        sink_.SendToBrowser(body_);
        body_.clear();
        delivery_ = Delivery::Streamed;
    }
    // Comes after the sends above, since the room may only be given back once the held bytes have
    // left. The storage is let go next, because the rest of this body is not collected any more.
    ReleaseHeld();
    ReleaseIfLarge(body_);
    ReleaseIfLarge(dechunkedBody_);
}

void ResponseCodec::ReleaseHeld() {
    // Only once the held bytes have left for the browser is their room given back: a
    // browser that does not read keeps it taken, so the bound holds.
    sink_.FlushToBrowser();
    held_.Release();
}

void ResponseCodec::CompleteDechunk() {
    // Usually nothing else is in body_, and the swap then saves copying the whole page.
    if (body_.empty()) {
        body_.swap(dechunkedBody_);
    } else {
        body_ += dechunkedBody_;
    }
    dechunkedBody_.clear();
    head_.chunked = false;
    // The length is taken after joining and before filtering: pieces of 4096 and 904 bytes give
    // "Content-Length: 5000". It replaces the first Transfer-Encoding line, and the site's own
    // Content-Length lines are left out.
    const std::string length = "Content-Length: " + std::to_string(body_.size()) + "\n";
    bool replaced = false;
    std::vector<std::string> lines;
    for (auto& line : heldHeaderLines_) {
        std::string lowered = platform::text::toLower(line);
        if (!replaced && IsField(lowered, "transfer-encoding")) {
            lines.push_back(length);
            replaced = true;
        } else if (!IsField(lowered, "content-length")) {
            lines.push_back(std::move(line));
        }
    }
    heldHeaderLines_.clear();
    headerLines_ = std::move(lines);
    head_.contentLength = bodyBytes_ = static_cast<std::int64_t>(body_.size());
    // While chunked data was collected no first-block check took place, so it is made up for here,
    // before Finish decides on the filter.
    if (firstBlock_) {
        CheckFirstBlock();
    }
}

// Ends the response in whatever state it is: a complete body, a header that never became complete,
// or a chunked body that was cut off. With the browser gone it returns without a reset, and the
// next pass of Process drops the input.
void ResponseCodec::Finish() {
    if (!sink_.BrowserOpen()) {
        return;
    }
    if (tunnel_ || rawRelay_) {
        sink_.SendToBrowser(input_);
        input_.clear();
        return;
    }
    if (stage_ == Stage::Header && !input_.empty()) {
        bool headerless = input_.find("HTTP/1.") == std::string::npos;
        if (!headerless) {
            // An added line end can complete a header that stopped just before its blank line. If
            // it does not, the whole input is taken as body without a header.
            input_ += "\r\n";
            headerless = !ParseHeader();
            if (!headerless && head_.chunked) {
                // The body is still chunk-framed: it passes as it is.
                head_.chunked = false;
                head_.contentClass = CONTENT_OTHER;
            }
        }
        if (headerless) {
            std::size_t i = 0;
            // White space and bytes from 128 up, a byte order mark for instance, are passed over.
            // Only when a "<" follows is the text treated as HTML and filtered; otherwise it goes
            // out as it came.
            while (i < input_.size() && (static_cast<unsigned char>(input_[i]) <= 32 ||
                                         static_cast<unsigned char>(input_[i]) >= 128)) {
                ++i;
            }
            if (i < input_.size() && input_[i] == '<') {
                head_.contentClass = CONTENT_HTML | CONTENT_FILTERABLE;
            }
        }
        body_ += input_;
        input_.clear();
    } else if (stage_ == Stage::Body && delivery_ == Delivery::Held &&
               framing_ == Framing::Chunked) {
        if (chunks_.LastChunkSeen()) {
            CompleteDechunk();
        } else {
            // Cut off before the last chunk: pass on what came, still chunked, so the browser
            // sees that the body is incomplete.
            SendHeldAsChunked();
            ReleaseHeld();
            Reset();
            return;
        }
    }
    if (!body_.empty()) {
        if ((head_.contentClass & CONTENT_FILTERABLE) && !disabled_) {
            ResponseView view{body_, headerLines_, head_.contentClass};
            // The filter runs while the header is still unsent, since a changed body may need
            // changed header lines.
            sink_.FilterBody(view);
        }
        SendHeader();
        traceText_.assign("HTTP Response data from ").append(host_).append(".  ");
        traceText_.append(head_.contentType);
        sink_.Trace(TraceLevel::TRACE_RESPONSE_DATA, traceText_);
        sink_.SendToBrowser(body_);
        body_.clear();
        // Only held bodies take room from held_, so only they need the flush and the release.
        if (delivery_ == Delivery::Held) {
            ReleaseHeld();
        }
    } else {
        // Sends the header of a held response whose body turned out empty. For a streamed response
        // it is already gone and the call does nothing.
        SendHeader();
    }
    Reset();
}

}  // namespace proxyengine
