// Site connection: where a request goes, the site socket, tunnels and failed connections.
#include "proxyengine/connection.h"

#include <algorithm>

#include "platform/clock.h"

namespace proxyengine {

namespace net = platform::net;

namespace {

// Resolves and connects, for at most kSiteConnectTimeout, and only while the browser on the
// socket `browser` (-1: none) is there: the connect ends as soon as that socket fails or is
// reset (kErrorConnectionAborted). A browser that only ends its sending side meanwhile still
// waits for its answer. `noteErrors` passes a failed resolution to NoteSocketError.
net::Socket OpenSocket(ProxyEngine& engine, const ProxySettings& settings, const std::string& name,
                       int port, int sendSize, int receiveSize, const net::WakeSignal* wake,
                       int browser, bool noteErrors) {
    if (port < 1 || port > 65535) {
        net::setLastError(net::kErrorInvalid);
        return net::Socket();
    }
    std::uint32_t address = 0;
    if (auto dotted = net::parseDottedAddress(name)) {
        address = *dotted;
    } else {
        address = engine.Dns().Lookup(name, settings);
        if (address == 0) {
            auto resolved = net::resolveIpv4(name);
            if (!resolved) {
                if (noteErrors) {
                    engine.Diagnostics().NoteSocketError(-1);
                }
                return net::Socket();
            }
            address = *resolved;
            engine.Dns().Insert(name, address, settings);
        }
    }
    net::Socket socket = net::Socket::createTcp();
    if (!socket.valid()) {
        return socket;
    }
    if (settings.UseDefaultBufferSizes == 0) {
        socket.setSendBufferSize(sendSize);
        socket.setReceiveBufferSize(receiveSize);
    }
    const int limit = std::max(platform::clock::scaledMillis(kSiteConnectTimeout),
                               static_cast<int>(kSiteConnectFloor.count()));
    if (!socket.connect({address, static_cast<std::uint16_t>(port)}, wake, limit, browser)) {
        return net::Socket();
    }
    socket.setNoDelay(true);
    return socket;
}

}  // namespace

net::Socket ProxyConnection::OpenSiteSocket(const std::string& name, int targetPort) {
    auto open = [&] {
        return OpenSocket(Engine(), settings_, name, targetPort, static_cast<int>(sendSize_),
                          static_cast<int>(receiveSize_), &listener_->Wake(),
                          browserSocket_.handle(), true);
    };
    net::Socket socket = open();
    // At the process's open-file limit the listener makes room, and the site is tried again
    // (a few times: other connections may take the room first).
    for (int attempt = 0; attempt < 3 && !socket.valid() &&
                          net::lastError() == net::kErrorTooManyFiles && listener_->MakeRoom();
         ++attempt) {
        socket = open();
    }
    return socket;
}

net::Socket OpenSocketTo(ProxyEngine& engine, const std::string& name, int port) {
    ProxySettings settings = engine.Settings();
    return OpenSocket(engine, settings, name, port, engine.DefaultSendSize(),
                      engine.DefaultReceiveSize(), nullptr, -1, false);
}

bool ProxyConnection::ConnectSite() {
    auto& hooks = Engine().Hooks();
    const bool tunnel = target_.tunnel;
    const bool via = upstream_.has_value();
    const std::string& target = via ? upstream_->host : target_.host;
    const int targetPort = via ? upstream_->port : target_.port;
    // The open site socket serves this request only when it goes the same way (through the
    // upstream proxy or direct) to the same site and port; otherwise a new one is opened,
    // after a response still held for the old one is completed.
    const bool otherSite = (!lastHost_.empty() && lastHost_ != target_.host) ||
                           lastPort_ != target_.port;
    const bool otherTarget =
        target != lastTarget_ || targetPort != lastTargetPort_ || via != lastViaUpstream_;
    if (siteSocket_.valid() && (otherSite || otherTarget)) {
        response_.Finish();
        FlushToBrowser();
        CloseSiteSocket();
    }
    lastHost_ = target_.host;
    lastPort_ = target_.port;
    lastTarget_ = target;
    lastTargetPort_ = targetPort;
    lastViaUpstream_ = via;

    const bool ownTunnel = tunnel && !via;
    if (!ownTunnel) {
        if (settings_.Disabled == 0 && !tunnel) {
            hooks.StripRequestHeaders(*this);
        }
        JoinLines(requestHeaderLines_, outgoingHeader_);
        TerminateHeader(outgoingHeader_);
        requestBuffer_.insert(0, outgoingHeader_);
    }

    traceText_.assign("Connecting to '").append(target).append("' port = ");
    traceText_.append(std::to_string(targetPort));
    Trace(TraceLevel::TRACE_CONNECTION, traceText_);
    if (!siteSocket_.valid()) {
        siteSocket_ = OpenSiteSocket(target, targetPort);
        ++siteSerial_;
    } else {
        static const std::string kReusing = "Reusing socket";
        Trace(TraceLevel::TRACE_SOCKET_REUSE, kReusing, target);
    }
    if (!siteSocket_.valid() && net::lastError() == net::kErrorConnectionAborted) {
        // The browser is gone: nobody is left to answer, and the site is not to blame.
        CloseSockets();
        return false;
    }
    if (!siteSocket_.valid()) {
        hooks.OnUpstreamFailed(*this);
        SendToBrowser(kConnectFailedReply);
        CloseSockets();
        return false;
    }
    if (ownTunnel) {
        // The site is reached: now the browser learns that the tunnel is open. Whatever it
        // sent after its CONNECT header stays in the request buffer for the site.
        SendToBrowser(kTunnelOpenedReply);
        FlushToBrowser();
        requestHeaderLines_.clear();
    }
    return true;
}

}  // namespace proxyengine
