// The connection record, its thread, the relay loop, sending and closing.
#include <algorithm>
#include <chrono>
#include <new>

#include "platform/clock.h"
#include "proxyengine/connection.h"

namespace proxyengine {

namespace net = platform::net;
namespace clock = platform::clock;

ProxyConnection::ProxyConnection(std::shared_ptr<ProxyEngine> engine,
                                 std::shared_ptr<ListenerLink> listener)
    : engine_(std::move(engine)), listener_(std::move(listener)), settings_(engine_->settings()) {
    engine_->live_.fetch_add(1);
}

ProxyConnection::~ProxyConnection() {
    try {
        CloseSockets();
    } catch (...) {
    }
    engine_->live_.fetch_sub(1);
    Trace(TRACE_CONNECTION, "Closing connection: " + host);
    engine_->hooks().OnConnectionStatus(kStatusRequestSent, 0);
}

void ProxyConnection::Trace(int level, const std::string& text, std::string_view data) {
    engine_->hooks().ProxyTrace(level, text, data);
}

void ProxyConnection::Run() {
    settings_ = engine_->settings();
    int size = 0;
    if (settings_.UseDefaultBufferSizes != 0) {
        size = std::max({engine_->defaultReceiveSize(), engine_->defaultSendSize(), 256});
    } else {
        size = std::max(settings_.BufferSize, 1);
    }
    size = std::min(size, kMaxConnectionBufferSize);
    sendSize = receiveSize = static_cast<std::size_t>(size);
    std::vector<char> buffer;
    try {
        buffer.resize(receiveSize);
    } catch (const std::bad_alloc&) {
        return;
    }
    RelayLoop(buffer);
    CloseSockets();
}

void ProxyConnection::RelayLoop(std::vector<char>& buffer) {
    auto& hooks = engine_->hooks();
    if (settings_.UseDefaultBufferSizes == 0) {
        browserSocket.setSendBufferSize(static_cast<int>(sendSize));
        browserSocket.setReceiveBufferSize(static_cast<int>(receiveSize));
    }
    if (!browserSocket.setNoDelay(true)) {
        hooks.NoteSocketError(browserSocket.handle());
    }
    ResetExchange();
    while (listener_->open.load()) {
        const int siteHandle = (siteSocket.valid() && siteSocket.handle() != browserSocket.handle())
                                   ? siteSocket.handle()
                                   : -1;
        const std::uint64_t serial = siteSerial_;
        int timeout = -1;
        if (settings_.UseDefaultTimeOut == 0) {
            int seconds = std::max(settings_.ConnectionTimeOut, 1);
            timeout = std::max(clock::scaledMillis(std::chrono::seconds(seconds)), 1);
        }
        const int handles[] = {browserSocket.handle(), siteHandle};
        net::WaitResult ready = net::waitReadable(handles, &listener_->wake, timeout);
        if (ready.woken) {
            continue;
        }
        if (ready.timedOut) {
            if (engine_->variant() == ProxyVariant::VeilProxy) {
                Trace(TRACE_CONNECTION, "Timeout");
                break;
            }
            continue;
        }
        if (ready.failed) {
            break;
        }
        if (ready.ready[0]) {
            long n = browserSocket.receive(buffer.data(), std::min(receiveSize, buffer.size()));
            if (n > 0) {
                AppendRequestData(buffer.data(), static_cast<std::size_t>(n));
            }
            if (OnBrowserData() == 0) {
                break;
            }
            if (n <= 0) {
                if (n < 0) {
                    hooks.NoteSocketError(browserSocket.handle());
                }
                CloseNoting(browserSocket);
                break;
            }
        }
        // The site socket may have been replaced while the browser's data was handled; its
        // readiness then belongs to the old one.
        if (ready.ready[1] && siteSocket.valid() && serial == siteSerial_) {
            long n = siteSocket.receive(buffer.data(), std::min(receiveSize, buffer.size()));
            if (requestState == 2 && requestBody_ == RequestBody::Untracked && !tunnel) {
                requestState = 1;
            }
            if (n > 0) {
                AppendResponseData(buffer.data(), static_cast<std::size_t>(n));
                hooks.OnConnectionStatus(kStatusSiteData, clock::tickCount());
            } else if (n < 0) {
                hooks.NoteSocketError(siteSocket.handle());
            }
            if (!siteInput_.empty()) {
                OnSiteData();
            }
            if (n <= 0) {
                break;
            }
        }
    }
}

std::size_t ProxyConnection::SendBuffer(net::Socket& socket, std::string& buffer) {
    if (!socket.valid() || buffer.empty()) {
        return 0;
    }
    std::size_t total = 0;
    const std::size_t piece = std::max<std::size_t>(sendSize, 1);
    while (total < buffer.size()) {
        long n = socket.send(buffer.data() + total, std::min(piece, buffer.size() - total),
                             &listener_->wake);
        if (n <= 0) {
            if (net::lastError() == net::kErrorNoBuffers) {
                engine_->LowerBufferSize();
            }
            break;
        }
        total += static_cast<std::size_t>(n);
    }
    buffer.erase(0, total);
    return total;
}

void ProxyConnection::CloseNoting(net::Socket& socket) {
    const int handle = socket.handle();
    if (socket.valid() && !socket.close()) {
        engine_->hooks().NoteSocketError(handle);
    }
}

void ProxyConnection::CloseSiteSocket() {
    CloseNoting(siteSocket);
    pendingHead_.clear();
}

void ProxyConnection::CloseSockets() {
    if (siteSocket.valid()) {
        FinishResponse();
    }
    CloseSiteSocket();
    CloseNoting(browserSocket);
}

void ProxyConnection::AppendRequestData(const char* data, std::size_t length) {
    requestBuffer.append(data, length);
}

void ProxyConnection::AppendResponseData(const char* data, std::size_t length) {
    siteInput_.append(data, length);
}

void ConnectionThreadProc(std::shared_ptr<ProxyEngine> engine,
                          std::shared_ptr<ListenerLink> listener, net::Socket browser) {
    try {
        auto connection = std::make_unique<ProxyConnection>(std::move(engine), std::move(listener));
        connection->browserSocket = std::move(browser);
        connection->Run();
    } catch (...) {
    }
}

}  // namespace proxyengine
