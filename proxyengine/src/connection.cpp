// The connection record, its thread, the relay loop, sending and closing.
#include "proxyengine/connection.h"

#include <algorithm>
#include <chrono>
#include <new>

#include "platform/clock.h"

namespace proxyengine {

namespace net = platform::net;
namespace clock = platform::clock;

namespace {
// Reads of the site's bytes without a wait after one that filled the buffer.
constexpr int kReadsWithoutWait = 4;
}  // namespace

ProxyConnection::ProxyConnection(std::shared_ptr<ProxyEngine> engine,
                                 std::shared_ptr<ListenerLink> listener, net::Socket browser)
    : live_(std::move(engine)),
      listener_(std::move(listener)),
      settings_(live_.Engine().Settings()),
      data_(live_.Engine().Hooks().NewConnectionData()),
      browserSocket_(std::move(browser)),
      waitingNote_(browserSocket_),
      response_(*this, &live_.Engine().HeldBodies()) {}

ProxyConnection::~ProxyConnection() {
    try {
        CloseSockets();
        Trace(TraceLevel::TRACE_CONNECTION, "Closing connection: " + target_.host);
        Engine().Diagnostics().OnConnectionStatus(ConnectionStatus::RequestSent, 0);
    } catch (...) {
    }
}

void ProxyConnection::Trace(TraceLevel level, const std::string& text, std::string_view data) {
    Engine().Diagnostics().ProxyTrace(level, text, data);
}

void ProxyConnection::Run() {
    Engine().RefreshSettings(settings_, settingsVersion_);
    int size = 0;
    if (settings_.UseDefaultBufferSizes != 0) {
        size = std::max({Engine().DefaultReceiveSize(), Engine().DefaultSendSize(), 256});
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
    ProxyDiagnostics& diagnostics = Engine().Diagnostics();
    if (settings_.UseDefaultBufferSizes == 0) {
        browserSocket_.setSendBufferSize(static_cast<int>(sendSize_));
        browserSocket_.setReceiveBufferSize(static_cast<int>(receiveSize_));
    }
    if (!browserSocket_.setNoDelay(true)) {
        diagnostics.NoteSocketError(browserSocket_.handle());
    }
    response_.Reset();
    Deadline idleClock(kIdleClientTimeout);
    Deadline headerClock(kRequestHeaderTimeout);
    while (listener_->IsOpen()) {
        if (browserEnded_ && (browserSendFailed_ || WaitingForBrowser())) {
            // The browser will send nothing more, and what it asked for is answered (or it
            // can no longer take the answer).
            break;
        }
        const int siteHandle = siteSocket_.valid() ? siteSocket_.handle() : -1;
        const std::uint64_t serial = siteSerial_;
        int timeout = -1;
        if (settings_.UseDefaultTimeOut == 0) {
            int seconds = std::max(settings_.ConnectionTimeOut, 1);
            timeout = std::max(clock::scaledMillis(std::chrono::seconds(seconds)), 1);
        }
        // With nothing under way the wait for the browser's next request is bounded, and so
        // is the time a request header may take once it has begun. Once the browser has
        // ended its side, the site has as long between its bytes as a browser between its
        // requests: such a browser may have left for good, which its socket only tells by a
        // failure or a reset.
        const bool waiting = WaitingForBrowser() && !browserEnded_;
        const int idleLeft = idleClock.MillisLeft(waiting || browserEnded_);
        const int headerLeft = headerClock.MillisLeft(waiting && !requestBuffer_.empty());
        if (idleLeft == 0 || headerLeft == 0) {
            break;
        }
        NoteWaiting(waiting || browserEnded_, idleClock.Since());
        bool ownLimit = false;
        for (int left : {idleLeft, headerLeft}) {
            if (left > 0 && (timeout < 0 || left <= timeout)) {
                timeout = left;
                ownLimit = true;
            }
        }
        const int handles[] = {browserEnded_ ? -1 : browserSocket_.handle(), siteHandle};
        net::WaitResult ready =
            net::waitReadable(handles, &listener_->Wake(), timeout,
                              browserEnded_ ? browserSocket_.handle() : -1);
        if (ready.woken) {
            continue;
        }
        if (ready.watchedFailed) {
            // The browser that ended its side is gone (or was ended to make room).
            break;
        }
        if (ready.timedOut) {
            if (ownLimit) {
                continue;
            }
            if (Engine().Behaviour().idleTimeoutEndsConnection) {
                Trace(TraceLevel::TRACE_CONNECTION, "Timeout");
                break;
            }
            continue;
        }
        if (ready.failed) {
            break;
        }
        if (ready.ready[0]) {
            idleClock.Restart();
            long n = Receive(browserSocket_, buffer, true);
            if (n > 0) {
                if (requestBuffer_.empty()) {
                    // A request header may begin here: its time runs from its first byte.
                    headerClock.Restart();
                }
                requestBuffer_.append(buffer.data(), static_cast<std::size_t>(n));
            }
            if (!OnBrowserData()) {
                break;
            }
            if (n < 0 || (n == 0 && !BrowserInputEnded())) {
                if (n < 0) {
                    diagnostics.NoteSocketError(browserSocket_.handle());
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
            std::size_t asked = buffer.size();
            long n = Receive(siteSocket_, buffer, true);
            // A read that filled the buffer most likely left more behind, which is read
            // without a wait first (a few reads at most before the browser and the listener
            // are looked at again).
            for (int more = 0;; ++more) {
                if (requestState_ == RequestState::Forwarding &&
                    requestBody_.GetKind() == RequestBody::Kind::Untracked &&
                    !response_.Tunnel()) {
                    // The site answers: what the browser sends next is a new request.
                    requestState_ = RequestState::Header;
                }
                if (n > 0) {
                    if (browserEnded_) {
                        idleClock.Restart();
                    }
                    diagnostics.OnConnectionStatus(ConnectionStatus::SiteData,
                                                   clock::tickCount());
                    response_.Feed(std::string_view(buffer.data(), static_cast<std::size_t>(n)));
                    FlushToBrowser();
                } else if (n < 0) {
                    diagnostics.NoteSocketError(siteSocket_.handle());
                }
                if (n <= 0) {
                    return;
                }
                if (static_cast<std::size_t>(n) < asked || more == kReadsWithoutWait ||
                    !siteSocket_.valid() || serial != siteSerial_ ||
                    response_.PassThroughBytes() >= kRelayMinBytes) {
                    break;
                }
                asked = buffer.size();
                n = Receive(siteSocket_, buffer, false);
                if (n < 0 && net::lastError() == net::kErrorWouldBlock) {
                    break;
                }
            }
        }
    }
}

ProxyConnection::Deadline::Deadline(std::chrono::milliseconds limit)
    : limit_(std::max(clock::scaledMillis(limit), static_cast<int>(kBrowserWaitFloor.count()))),
      since_(std::chrono::steady_clock::now()) {}

int ProxyConnection::Deadline::MillisLeft(bool running) {
    const auto now = std::chrono::steady_clock::now();
    if (!running) {
        since_ = now;
        return -1;
    }
    const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(now - since_);
    return static_cast<int>(std::max<long long>(limit_ - waited.count(), 0));
}

bool ProxyConnection::BrowserInputEnded() {
    browserEnded_ = true;
    if (!siteSocket_.valid()) {
        return false;
    }
    if (response_.Tunnel() || (requestState_ == RequestState::Forwarding &&
                               requestBody_.GetKind() == RequestBody::Kind::Untracked)) {
        // What the browser sends ends here; the site learns it the same way.
        siteSocket_.shutdownSend();
        return true;
    }
    // A request body cut short can never be complete; otherwise a response still due is
    // waited for.
    return requestState_ == RequestState::Header && !WaitingForBrowser();
}

void ProxyConnection::NoteWaiting(bool waiting, std::chrono::steady_clock::time_point since) {
    if (waiting && noted_ && browserEnded_ && since != notedSince_) {
        // A wait for the site starts again with each of its bytes.
        waitingNote_.Renew(notedSince_, since);
        notedSince_ = since;
        return;
    }
    if (waiting == noted_) {
        return;
    }
    noted_ = waiting;
    notedSince_ = since;
    if (waiting) {
        if (!entered_) {
            listener_->Enter(waitingNote_);
            entered_ = true;
        }
        waitingNote_.Raise(since);
    } else {
        waitingNote_.Lower();
    }
}

bool ProxyConnection::RelayLargeBody() {
    // Once the browser has ended its side, only a send tells whether it still takes bytes.
    const std::uint64_t passable =
        browserOut_.empty() && !browserEnded_ ? response_.PassThroughBytes() : 0;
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
    if (requestState_ == RequestState::Forwarding &&
        requestBody_.GetKind() == RequestBody::Kind::Untracked) {
        // The site answers: what the browser sends next is a new request.
        requestState_ = RequestState::Header;
    }
    const long n =
        relay_->move(siteSocket_, browserSocket_,
                     static_cast<std::size_t>(std::min<std::uint64_t>(passable, kRelayPipeBytes)),
                     &listener_->Wake());
    if (n > 0) {
        Engine().Diagnostics().OnConnectionStatus(ConnectionStatus::SiteData, clock::tickCount());
        response_.PassedThrough(static_cast<std::size_t>(n));
        FlushToBrowser();
        return true;
    }
    // The site's end or a failure: the ordinary receive reports it.
    relay_.reset();
    return false;
}

bool ProxyConnection::WaitingForBrowser() const {
    return requestState_ == RequestState::Header && !response_.Tunnel() && response_.Idle() &&
           !response_.AwaitingResponse();
}

long ProxyConnection::Receive(net::Socket& socket, std::vector<char>& buffer, bool wait) {
    const long n = wait ? socket.receive(buffer.data(), buffer.size())
                        : socket.receiveArrived(buffer.data(), buffer.size());
    // A read that fills the buffer asks for a larger one next time, up to the receive size.
    if (n > 0 && static_cast<std::size_t>(n) == buffer.size() && buffer.size() < receiveSize_) {
        try {
            buffer.resize(std::min(buffer.size() * 2, receiveSize_));
        } catch (const std::bad_alloc&) {
        }
    }
    return n;
}

std::size_t ProxyConnection::Send(net::Socket& socket, std::string_view bytes, bool awaited) {
    return Send(socket, bytes, {}, awaited);
}

std::size_t ProxyConnection::Send(net::Socket& socket, std::string_view first,
                                  std::string_view second, bool awaited) {
    const std::size_t size = first.size() + second.size();
    std::size_t total = 0;
    if (socket.valid()) {
        const std::size_t piece = std::max<std::size_t>(sendSize_, 1);
        while (total < size) {
            // The next `piece` bytes at most, across both parts, in one vectored write.
            const std::string_view a =
                total < first.size() ? first.substr(total, piece) : std::string_view();
            const std::string_view b =
                second.substr(total > first.size() ? total - first.size() : 0, piece - a.size());
            const std::string_view parts[] = {a, b};
            long n = socket.send(parts, &listener_->Wake());
            if (n <= 0) {
                if (net::lastError() == net::kErrorNoBuffers) {
                    Engine().LowerBufferSize();
                }
                if (&socket == &browserSocket_) {
                    browserSendFailed_ = true;
                }
                break;
            }
            total += static_cast<std::size_t>(n);
            if (awaited) {
                Engine().NoteLeftForBrowser(static_cast<std::size_t>(n));
            }
        }
    }
    if (awaited) {
        Engine().NoteLeftForBrowser(size - total);
    }
    return total;
}

void ProxyConnection::SendToBrowser(std::string_view bytes) {
    Engine().NoteAwaitingBrowser(bytes.size());
    // Small pieces (a header, a short body) wait to go out together with what follows them
    // in one send; large ones go out at once.
    if (browserOut_.size() + bytes.size() <= kCoalesceBytes &&
        (!browserOut_.empty() || bytes.size() < kCoalesceBytes / 8)) {
        browserOut_.append(bytes);
        return;
    }
    // What waits goes out in front of this piece, in the same vectored write.
    Send(browserSocket_, browserOut_, bytes, true);
    browserOut_.clear();
    ReleaseIfLarge(browserOut_);
}

void ProxyConnection::FlushToBrowser() {
    if (!browserOut_.empty()) {
        Send(browserSocket_, browserOut_, true);
        browserOut_.clear();
        ReleaseIfLarge(browserOut_);
    }
}

void ProxyConnection::FilterBody(ResponseView& response) {
    Engine().Hooks().FilterResponseBody(*this, response);
}

void ProxyConnection::InterimResponse(int statusCode) {
    // After an informational response the browser goes on sending: the rest of a body whose
    // end is unknown, or (switching protocols) anything at all.
    if (statusCode == 101 || requestBody_.GetKind() == RequestBody::Kind::Untracked) {
        requestState_ = RequestState::Forwarding;
    }
}

void ProxyConnection::ReplyAndClose(std::string_view reply) {
    requestBuffer_.clear();
    SendToBrowser(reply);
    CloseSockets();
}

void ProxyConnection::CloseNoting(net::Socket& socket) {
    if (&socket == &browserSocket_) {
        // No longer to be ended by the listener once the socket is gone.
        NoteWaiting(false, {});
        if (entered_) {
            listener_->Leave(waitingNote_);
            entered_ = false;
        }
    }
    const int handle = socket.handle();
    if (socket.valid() && !socket.close()) {
        Engine().Diagnostics().NoteSocketError(handle);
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
