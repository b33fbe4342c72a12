// The browser side of a connection: the request header, the hooks that decide about the
// request, and the request body on its way to the site.
#include "platform/text.h"
#include "proxyengine/connection.h"

namespace proxyengine {

namespace {

// Drops the empty lines a browser may send between requests (after a request body); true
// when there were any.
bool SkipLeadingLineEnds(std::string& buffer) {
    std::size_t skip = 0;
    while (skip < buffer.size() && (buffer[skip] == '\r' || buffer[skip] == '\n')) {
        ++skip;
    }
    buffer.erase(0, skip);
    return skip > 0;
}

}  // namespace

void ProxyConnection::ReplyInvalidHeader() {
    SendToBrowser(kInvalidHeaderReply);
    FlushToBrowser();
}

bool ProxyConnection::BuildOutgoingRequest() {
    auto& hooks = Engine().Hooks();
    Engine().RefreshSettings(settings_, settingsVersion_);
    SplitHeader(requestBuffer_, requestHeaderLines_,
                settings_.Disabled == 0 && !response_.Tunnel());
    requestLine_.clear();
    if (!requestHeaderLines_.empty()) {
        requestLine_ = requestHeaderLines_.front();
    }
    // Nothing of an earlier request carries over to this one, nor anything of a request
    // that cannot be served (the target is then a default one).
    const bool parsed = ParseRequestLine(requestLine_, target_);
    upstream_.reset();
    if (!parsed || !requestBody_.Start(requestHeaderLines_, requestLine_, target_.tunnel)) {
        ReplyInvalidHeader();
        return false;
    }
    response_.SetTunnel(target_.tunnel);
    requestState_ = (target_.tunnel || requestBody_.Pending()) ? RequestState::Forwarding
                                                               : RequestState::Header;
    requestIsHead_ = platform::text::equalNoCase(target_.method, "head");
    response_.SetExchange(target_.host, settings_.Disabled != 0);

    if (!hooks.ApplySitePolicy(*this)) {
        return false;
    }
    const UpstreamRoute route = hooks.GetUpstreamProxy(*this);
    if (route.kind == UpstreamRoute::Kind::Refused) {
        return false;
    }
    if (route.kind == UpstreamRoute::Kind::Upstream) {
        upstream_ = route.proxy;
    }
    if (!upstream_ && !target_.tunnel) {
        OriginFormLine(target_, requestHeaderLines_[0]);
    }
    if (hooks.ServeBlockReply(*this)) {
        Trace(TraceLevel::TRACE_CONNECTION, "Site blocked: " + target_.host);
        return false;
    }
    hooks.LogEvent(
        *this, upstream_ ? ProxyEventType::EVENT_CONNECTED_HUB : ProxyEventType::EVENT_CONNECTED,
        "", "");
    return true;
}

std::size_t ProxyConnection::TakeRequestBody() {
    if (response_.Tunnel()) {
        return requestBuffer_.size();
    }
    const std::size_t take = requestBody_.Take(requestBuffer_);
    if (!requestBody_.Pending()) {
        requestState_ = RequestState::Header;
    }
    return take;
}

bool ProxyConnection::OnBrowserData() {
    if (response_.Tunnel()) {
        requestState_ = RequestState::Forwarding;
    }
    for (;;) {
        if (requestState_ == RequestState::Forwarding) {
            if (requestBuffer_.empty()) {
                return true;
            }
            static const std::string kSending = "Sending browser data";
            Trace(TraceLevel::TRACE_REQUEST_DATA, kSending, requestBuffer_);
            // Forward this request's body; what follows it is the next request.
            const std::size_t take = TakeRequestBody();
            Send(siteSocket_, std::string_view(requestBuffer_).substr(0, take));
            requestBuffer_.erase(0, take);
            if (requestState_ == RequestState::Forwarding || requestBuffer_.empty()) {
                ReleaseIfLarge(requestBuffer_);
                return true;
            }
            continue;
        }
        if (SkipLeadingLineEnds(requestBuffer_)) {
            headerScan_.Reset();
        }
        const std::size_t end = headerScan_.Find(requestBuffer_);
        if (end == std::string::npos && requestBuffer_.size() <= kMaxHeaderBytes) {
            return true;
        }
        headerScan_.Reset();
        if (end == std::string::npos || end > kMaxHeaderBytes) {
            ReplyInvalidHeader();
            return false;
        }
        if (!BuildOutgoingRequest()) {
            Trace(TraceLevel::TRACE_CONNECTION, "Invalid HTTP request");
            return false;
        }
        if (response_.Idle()) {
            response_.Reset();
        }
        // The header goes out with as much of the body as is here; what follows the body is
        // the next request.
        const std::size_t take = TakeRequestBody();
        // What follows waits in a buffer of its own (both keep their storage).
        restBuffer_.assign(requestBuffer_, take);
        requestBuffer_.resize(take);
        if (!ConnectSite()) {
            return false;
        }
        static const std::string kHeaderReceived = "HTTP Request header received from browser";
        Trace(TraceLevel::TRACE_REQUEST_DATA, kHeaderReceived, requestBuffer_);
        Engine().Diagnostics().OnConnectionStatus(ConnectionStatus::RequestSent, 0);
        Send(siteSocket_, requestBuffer_);
        if (!response_.Tunnel()) {
            response_.ExpectResponse(requestIsHead_);
        }
        requestBuffer_.swap(restBuffer_);
        restBuffer_.clear();
        ReleaseIfLarge(restBuffer_);
        if (requestBuffer_.empty()) {
            ReleaseIfLarge(requestBuffer_);
            return true;
        }
    }
}

}  // namespace proxyengine
