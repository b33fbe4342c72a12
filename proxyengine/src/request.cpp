// Request header processing: splitting, the request line, the outgoing request, and the
// browser side of the exchange.
#include <algorithm>

#include "platform/text.h"
#include "proxyengine/connection.h"

namespace proxyengine {

namespace {

// Drops the empty lines a browser may send between requests (after a request body).
void skipLeadingLineEnds(std::string& buffer) {
    std::size_t skip = 0;
    while (skip < buffer.size() && (buffer[skip] == '\r' || buffer[skip] == '\n')) {
        ++skip;
    }
    buffer.erase(0, skip);
}

std::optional<int> parsePort(std::string_view text) {
    if (text.empty() || text.size() > 5) {
        return std::nullopt;
    }
    int port = 0;
    for (char c : text) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        port = port * 10 + (c - '0');
    }
    if (port < 1 || port > 65535) {
        return std::nullopt;
    }
    return port;
}

}  // namespace

int ProxyConnection::SplitHeader(std::string& buffer, std::vector<std::string>& lines,
                                 bool response) {
    lines.clear();
    if (response) {
        contentClass = 0;
    }
    const std::size_t end = FindHeaderEnd(buffer);
    if (end == std::string::npos) {
        return 0;
    }
    std::size_t start = 0;
    while (start < end) {
        std::size_t lf = buffer.find('\n', start);
        std::size_t next = lf + 1;
        // The line that is followed by the blank line carries it.
        std::size_t probe = next;
        while (probe < end && buffer[probe] == '\r') {
            ++probe;
        }
        if (probe < end && buffer[probe] == '\n' && probe + 1 == end) {
            next = end;
        }
        std::string line = buffer.substr(start, next - start);
        std::string lowered = platform::text::toLower(line);
        if (response) {
            ClassifyResponseLine(lowered);
        }
        bool dropped = settings_.Disabled == 0 && !tunnel &&
                       lowered.find("accept-encoding:") != std::string::npos &&
                       lowered.find("gzip") != std::string::npos;
        if (!dropped) {
            lines.push_back(std::move(line));
        }
        start = next;
    }
    buffer.erase(0, end);
    if (response) {
        FinishClassification();
    }
    return 1;
}

bool ProxyConnection::ParseRequestLine(const std::string& line) {
    // Nothing of an earlier request carries over to this one, nor anything of a request
    // that cannot be served.
    auto clearFields = [this] {
        method.clear();
        url.clear();
        version.clear();
        hostPort.clear();
        path.clear();
        host.clear();
        port = 80;
        tunnel = false;
    };
    clearFields();
    requestLine = line;
    auto reject = [&clearFields] {
        clearFields();
        return false;
    };

    std::vector<std::string> tokens;
    if (SplitTokens(line, " \r\n", tokens) != 3) {
        return reject();
    }
    method = tokens[0];
    version = tokens[2];
    if (platform::text::equalNoCase(method, "connect")) {
        tunnel = true;
        hostPort = tokens[1];
    } else {
        url = tokens[1];
        // Only absolute "http://" URLs can be served: an origin-form path names no host, and
        // an "https://" URL would have to be fetched encrypted.
        if (!platform::text::startsWithNoCase(url, "http://")) {
            return reject();
        }
        url.erase(0, 7);
        std::size_t slash = url.find('/');
        if (slash == std::string::npos) {
            return reject();
        }
        path = url.substr(slash);
        hostPort = url.substr(0, slash);
    }
    if (hostPort.empty() || hostPort.front() == ':') {
        return reject();
    }
    std::vector<std::string> parts;
    SplitTokens(hostPort, ":", parts);
    if (parts.empty() || parts.size() > 2) {
        return reject();
    }
    if (parts.size() == 2) {
        auto parsed = parsePort(parts[1]);
        if (!parsed) {
            return reject();
        }
        port = *parsed;
    }
    host = parts[0];
    return true;
}

void ProxyConnection::ReplyInvalidHeader() {
    std::string reply(kInvalidHeaderReply);
    SendBuffer(browserSocket, reply);
}

bool ProxyConnection::DetermineRequestBody() {
    requestBody_ = RequestBody::None;
    requestRemaining_ = 0;
    requestChunks_.Reset();
    std::optional<std::int64_t> length;
    bool chunkedBody = false;
    for (const auto& line : requestHeaderLines) {
        std::string lowered = platform::text::toLower(line);
        if (IsField(lowered, "content-length")) {
            auto value = ParseContentLength(FieldValue(line));
            if (!value || (length && *length != *value)) {
                return false;
            }
            length = value;
        } else if (IsField(lowered, "transfer-encoding") &&
                   lowered.find("chunked") != std::string::npos) {
            chunkedBody = true;
        }
    }
    if (tunnel) {
        requestState = 2;
        return true;
    }
    if (chunkedBody && length) {
        // Two answers to where the body ends: a site could read it the other way.
        return false;
    }
    if (chunkedBody) {
        requestBody_ = RequestBody::Chunked;
    } else if (length) {
        if (*length > 0) {
            requestBody_ = RequestBody::Length;
            requestRemaining_ = static_cast<std::uint64_t>(*length);
        }
    } else if (!IsBodilessMethod(requestLine)) {
        // No length given: what the browser sends next goes to the site unparsed until the
        // site answers.
        requestBody_ = RequestBody::Untracked;
    }
    requestState = requestBody_ == RequestBody::None ? 1 : 2;
    return true;
}

std::size_t ProxyConnection::TakeRequestBody() {
    if (tunnel || requestBody_ == RequestBody::Untracked) {
        return requestBuffer.size();
    }
    std::size_t take = 0;
    if (requestBody_ == RequestBody::Length) {
        take = static_cast<std::size_t>(
            std::min<std::uint64_t>(requestRemaining_, requestBuffer.size()));
        requestRemaining_ -= take;
        if (requestRemaining_ == 0) {
            requestBody_ = RequestBody::None;
        }
    } else if (requestBody_ == RequestBody::Chunked) {
        take = requestChunks_.Feed(requestBuffer, nullptr);
        if (requestChunks_.status() == ChunkedDecoder::Status::Done) {
            requestBody_ = RequestBody::None;
        } else if (requestChunks_.status() == ChunkedDecoder::Status::Failed) {
            // The body's end cannot be found: pass the rest on as it comes.
            requestBody_ = RequestBody::Untracked;
            take = requestBuffer.size();
        }
    }
    if (requestBody_ == RequestBody::None) {
        requestState = 1;
    }
    return take;
}

int ProxyConnection::BuildOutgoingRequest() {
    auto& hooks = engine_->hooks();
    settings_ = engine_->settings();
    SplitHeader(requestBuffer, requestHeaderLines, false);
    bool valid = !requestHeaderLines.empty() && ParseRequestLine(requestHeaderLines[0]);
    if (valid) {
        valid = DetermineRequestBody();
    }
    if (!valid) {
        ReplyInvalidHeader();
        return 0;
    }
    requestIsHead_ = platform::text::equalNoCase(method, "head");
    if (!hooks.ApplySitePolicy(*this)) {
        return 0;
    }
    upstream_ = hooks.GetUpstreamProxy(*this);
    if (!upstream_ && !tunnel) {
        requestHeaderLines[0] = method + " " + path + " " + version + "\r\n";
    }
    if (hooks.ServeBlockReply(*this)) {
        Trace(TRACE_CONNECTION, "Site blocked: " + host);
        return 0;
    }
    hooks.LogEvent(*this, upstream_ ? EVENT_CONNECTED_HUB : EVENT_CONNECTED, "", "");
    return 1;
}

int ProxyConnection::OnBrowserData() {
    if (tunnel) {
        requestState = 2;
    }
    for (;;) {
        if (requestState == 2) {
            if (requestBuffer.empty()) {
                return 1;
            }
            Trace(TRACE_REQUEST_DATA, "Sending browser data", requestBuffer);
            // Forward this request's body; what follows it is the next request.
            std::size_t take = TakeRequestBody();
            std::string rest = requestBuffer.substr(take);
            requestBuffer.resize(take);
            SendBuffer(siteSocket, requestBuffer);
            requestBuffer += rest;
            if (requestState == 2 || requestBuffer.empty()) {
                return 1;
            }
            continue;
        }
        if (requestState != 1) {
            return 1;
        }
        skipLeadingLineEnds(requestBuffer);
        std::size_t end = FindHeaderEnd(requestBuffer);
        if (end == std::string::npos && requestBuffer.size() <= kMaxHeaderBytes) {
            return 1;
        }
        if (end == std::string::npos || end > kMaxHeaderBytes) {
            ReplyInvalidHeader();
            return 0;
        }
        if (BuildOutgoingRequest() == 0) {
            Trace(TRACE_CONNECTION, "Invalid HTTP request");
            return 0;
        }
        if (ResponseIdle()) {
            ResetExchange();
        }
        std::size_t take = TakeRequestBody();
        std::string rest = requestBuffer.substr(take);
        requestBuffer.resize(take);
        if (ConnectSite() == 0) {
            return 0;
        }
        Trace(TRACE_REQUEST_DATA, "HTTP Request header received from browser", requestBuffer);
        engine_->hooks().OnConnectionStatus(kStatusRequestSent, 0);
        SendBuffer(siteSocket, requestBuffer);
        if (!tunnel) {
            pendingHead_.push_back(requestIsHead_);
        }
        requestBuffer += rest;
        if (requestBuffer.empty()) {
            return 1;
        }
    }
}

}  // namespace proxyengine
