// The connection record, its thread, the relay loop, sending and closing.
#include "proxyengine/connection.h"

#include <algorithm>
#include <chrono>
#include <new>

#include "platform/clock.h"

namespace proxyengine {

namespace net = platform::net;
namespace clock = platform::clock;

ProxyConnection::ProxyConnection(std::shared_ptr<ProxyEngine> engine,
                                 std::shared_ptr<ListenerLink> listener, net::Socket browser)
    : live_(std::move(engine)),
      listener_(std::move(listener)),
      settings_(live_.engine().settings()),
      data_(live_.engine().hooks().NewConnectionData()),
      browserSocket_(std::move(browser)),
      response_(*this, &live_.engine().heldBodies()) {}

ProxyConnection::~ProxyConnection() {
    try {
        CloseSockets();
        Trace(TRACE_CONNECTION, "Closing connection: " + target_.host);
        engine().hooks().OnConnectionStatus(kStatusRequestSent, 0);
    } catch (...) {
    }
}

void ProxyConnection::Trace(int level, const std::string& text, std::string_view data) {
    engine().hooks().ProxyTrace(level, text, data);
}

void ProxyConnection::Run() {
    engine().RefreshSettings(settings_, settingsVersion_);
    int size = 0;
    if (settings_.UseDefaultBufferSizes != 0) {
        size = std::max({engine().defaultReceiveSize(), engine().defaultSendSize(), 256});
    } else {
        size = std::max(settings_.BufferSize, 1);
    }
    size = std::min(size, kMaxConnectionBufferSize);
    sendSize_ = receiveSize_ = static_cast<std::size_t>(size);
    std::vector<char> buffer;
    try {
        buffer.resize(std::min(receiveSize_, kInitialReceiveBytes));
    } catch (const std::bad_alloc&) {
        return;
    }
    RelayLoop(buffer);
    CloseSockets();
}

void ProxyConnection::RelayLoop(std::vector<char>& buffer) {
    auto& hooks = engine().hooks();
    if (settings_.UseDefaultBufferSizes == 0) {
        browserSocket_.setSendBufferSize(static_cast<int>(sendSize_));
        browserSocket_.setReceiveBufferSize(static_cast<int>(receiveSize_));
    }
    if (!browserSocket_.setNoDelay(true)) {
        hooks.NoteSocketError(browserSocket_.handle());
    }
    response_.Reset();
    IdleClock idleClock;
    while (listener_->open.load()) {
        const int siteHandle = siteSocket_.valid() ? siteSocket_.handle() : -1;
        const std::uint64_t serial = siteSerial_;
        int timeout = -1;
        if (settings_.UseDefaultTimeOut == 0) {
            int seconds = std::max(settings_.ConnectionTimeOut, 1);
            timeout = std::max(clock::scaledMillis(std::chrono::seconds(seconds)), 1);
        }
        // With nothing under way the wait for the browser's next request is bounded.
        const int idleLeft = idleClock.MillisLeft(WaitingForBrowser());
        if (idleLeft == 0) {
            break;
        }
        if (idleLeft > 0 && (timeout < 0 || idleLeft < timeout)) {
            timeout = idleLeft;
        }
        const int handles[] = {browserSocket_.handle(), siteHandle};
        net::WaitResult ready = net::waitReadable(handles, &listener_->wake, timeout);
        if (ready.woken) {
            continue;
        }
        if (ready.timedOut) {
            if (timeout == idleLeft) {
                continue;
            }
            if (engine().behaviour().idleTimeoutEndsConnection) {
                Trace(TRACE_CONNECTION, "Timeout");
                break;
            }
            continue;
        }
        if (ready.failed) {
            break;
        }
        if (ready.ready[0]) {
            idleClock.Restart();
            long n = Receive(browserSocket_, buffer);
            if (n > 0) {
                requestBuffer_.append(buffer.data(), static_cast<std::size_t>(n));
            }
            if (!OnBrowserData()) {
                break;
            }
            if (n <= 0) {
                if (n < 0) {
                    hooks.NoteSocketError(browserSocket_.handle());
                }
                CloseNoting(browserSocket_);
                break;
            }
        }
        // The site socket may have been replaced while the browser's data was handled; its
        // readiness then belongs to the old one.
        if (ready.ready[1] && siteSocket_.valid() && serial == siteSerial_) {
            if (RelayLargeBody()) {
                continue;
            }
            long n = Receive(siteSocket_, buffer);
            if (requestState_ == 2 && requestBody_.kind() == RequestBody::Kind::Untracked &&
                !response_.tunnel()) {
                // The site answers: what the browser sends next is a new request.
                requestState_ = 1;
            }
            if (n > 0) {
                hooks.OnConnectionStatus(kStatusSiteData, clock::tickCount());
                response_.Feed(std::string_view(buffer.data(), static_cast<std::size_t>(n)));
                FlushToBrowser();
            } else if (n < 0) {
                hooks.NoteSocketError(siteSocket_.handle());
            }
            if (n <= 0) {
                break;
            }
        }
    }
}

ProxyConnection::IdleClock::IdleClock()
    : limit_(std::max(clock::scaledMillis(kIdleClientTimeout), 1)),
      since_(std::chrono::steady_clock::now()) {}

int ProxyConnection::IdleClock::MillisLeft(bool idle) {
    const auto now = std::chrono::steady_clock::now();
    if (!idle) {
        since_ = now;
        return -1;
    }
    const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(now - since_);
    return static_cast<int>(std::max<long long>(limit_ - waited.count(), 0));
}

bool ProxyConnection::RelayLargeBody() {
    const std::uint64_t passable = browserOut_.empty() ? response_.PassThroughBytes() : 0;
    if (passable < kRelayMinBytes) {
        relay_.reset();
        return false;
    }
    if (!relay_) {
        relay_ = std::make_unique<net::Relay>(kRelayPipeBytes);
    }
    if (!relay_->valid()) {
        relay_.reset();
        return false;
    }
    if (requestState_ == 2 && requestBody_.kind() == RequestBody::Kind::Untracked) {
        // The site answers: what the browser sends next is a new request.
        requestState_ = 1;
    }
    const long n = relay_->Move(siteSocket_, browserSocket_,
                                static_cast<std::size_t>(std::min<std::uint64_t>(passable, kRelayPipeBytes)),
                                &listener_->wake);
    if (n > 0) {
        engine().hooks().OnConnectionStatus(kStatusSiteData, clock::tickCount());
        response_.PassedThrough(static_cast<std::size_t>(n));
        FlushToBrowser();
        return true;
    }
    // The site's end or a failure: the ordinary receive reports it.
    relay_.reset();
    return false;
}

bool ProxyConnection::WaitingForBrowser() const {
    return requestState_ == 1 && !response_.tunnel() && response_.Idle() &&
           !response_.AwaitingResponse();
}

long ProxyConnection::Receive(net::Socket& socket, std::vector<char>& buffer) {
    const long n = socket.receive(buffer.data(), buffer.size());
    // A read that fills the buffer asks for a larger one next time, up to the receive size.
    if (n > 0 && static_cast<std::size_t>(n) == buffer.size() && buffer.size() < receiveSize_) {
        try {
            buffer.resize(std::min(buffer.size() * 2, receiveSize_));
        } catch (const std::bad_alloc&) {
        }
    }
    return n;
}

std::size_t ProxyConnection::Send(net::Socket& socket, std::string_view bytes) {
    if (!socket.valid() || bytes.empty()) {
        return 0;
    }
    std::size_t total = 0;
    const std::size_t piece = std::max<std::size_t>(sendSize_, 1);
    while (total < bytes.size()) {
        long n = socket.send(bytes.data() + total, std::min(piece, bytes.size() - total),
                             &listener_->wake);
        if (n <= 0) {
            if (net::lastError() == net::kErrorNoBuffers) {
                engine().LowerBufferSize();
            }
            break;
        }
        total += static_cast<std::size_t>(n);
    }
    return total;
}

void ProxyConnection::SendToBrowser(std::string_view bytes) {
    // Small pieces (a header, a short body) wait to go out together with what follows them
    // in one send; large ones go out at once.
    if (browserOut_.size() + bytes.size() <= kCoalesceBytes &&
        (!browserOut_.empty() || bytes.size() < kCoalesceBytes / 8)) {
        browserOut_.append(bytes);
        return;
    }
    FlushToBrowser();
    Send(browserSocket_, bytes);
}

void ProxyConnection::FlushToBrowser() {
    if (!browserOut_.empty()) {
        Send(browserSocket_, browserOut_);
        browserOut_.clear();
        ReleaseIfLarge(browserOut_);
    }
}

void ProxyConnection::FilterBody(ResponseView& response) {
    engine().hooks().FilterResponseBody(*this, response);
}

void ProxyConnection::InterimResponse(int statusCode) {
    // After an informational response the browser goes on sending: the rest of a body whose
    // end is unknown, or (switching protocols) anything at all.
    if (statusCode == 101 || requestBody_.kind() == RequestBody::Kind::Untracked) {
        requestState_ = 2;
    }
}

void ProxyConnection::ReplyAndClose(std::string_view reply) {
    requestBuffer_.clear();
    SendToBrowser(reply);
    CloseSockets();
}

void ProxyConnection::CloseNoting(net::Socket& socket) {
    const int handle = socket.handle();
    if (socket.valid() && !socket.close()) {
        engine().hooks().NoteSocketError(handle);
    }
}

void ProxyConnection::CloseSiteSocket() {
    CloseNoting(siteSocket_);
    response_.ForgetPending();
}

void ProxyConnection::CloseSockets() {
    if (siteSocket_.valid()) {
        response_.Finish();
    }
    FlushToBrowser();
    CloseSiteSocket();
    CloseNoting(browserSocket_);
}

void ConnectionThreadProc(std::shared_ptr<ProxyEngine> engine,
                          std::shared_ptr<ListenerLink> listener, net::Socket browser) {
    try {
        ProxyConnection connection(std::move(engine), std::move(listener), std::move(browser));
        connection.Run();
    } catch (...) {
    }
}

}  // namespace proxyengine
