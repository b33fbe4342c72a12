// Site connection: where a request goes, the site socket, tunnels and failed connections.
#include "proxyengine/connection.h"

namespace proxyengine {

namespace net = platform::net;

namespace {

// Resolves and connects. `noteErrors` passes a failed resolution to NoteSocketError.
net::Socket openSocket(ProxyEngine& engine, const ProxySettings& settings, const std::string& name,
                       int port, int sendSize, int receiveSize, const net::WakeSignal* wake,
                       bool noteErrors) {
    if (port < 1 || port > 65535) {
        net::setLastError(net::kErrorInvalid);
        return net::Socket();
    }
    std::uint32_t address = 0;
    if (auto dotted = net::parseDottedAddress(name)) {
        address = *dotted;
    } else {
        address = engine.dnsCache().Lookup(name, settings);
        if (address == 0) {
            auto resolved = net::resolveIpv4(name);
            if (!resolved) {
                if (noteErrors) {
                    engine.hooks().NoteSocketError(-1);
                }
                return net::Socket();
            }
            address = *resolved;
            engine.dnsCache().Insert(name, address, settings);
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
    if (!socket.connect({address, static_cast<std::uint16_t>(port)}, wake)) {
        return net::Socket();
    }
    return socket;
}

}  // namespace

net::Socket ProxyConnection::OpenSiteSocket(const std::string& name, int targetPort) {
    return openSocket(*engine_, settings_, name, targetPort, static_cast<int>(sendSize),
                      static_cast<int>(receiveSize), &listener_->wake, true);
}

net::Socket OpenSocketTo(ProxyEngine& engine, const std::string& name, int port) {
    ProxySettings settings = engine.settings();
    return openSocket(engine, settings, name, port, engine.defaultSendSize(),
                      engine.defaultReceiveSize(), nullptr, false);
}

int ProxyConnection::ConnectSite() {
    auto& hooks = engine_->hooks();
    std::string target = host;
    int targetPort = port;
    if (upstream_) {
        target = upstream_->host;
        targetPort = upstream_->port;
    }
    // A new site, port or upstream proxy needs a new socket; a response still held for the
    // old one is completed first.
    bool otherSite = (!lastHost.empty() && lastHost != host) || lastPort != port;
    bool otherTarget = target != lastTarget_ || targetPort != lastTargetPort_;
    if (siteSocket.valid() && (otherSite || otherTarget)) {
        FinishResponse();
        CloseSiteSocket();
    }
    lastHost = host;
    lastPort = port;
    lastTarget_ = target;
    lastTargetPort_ = targetPort;
    port = targetPort;

    if (tunnel) {
        responseState = 2;
    }
    const bool ownTunnel = tunnel && !upstream_;
    if (!ownTunnel) {
        if (settings_.Disabled == 0 && !tunnel) {
            hooks.StripRequestHeaders(*this);
        }
        std::string header = JoinLines(requestHeaderLines);
        TerminateHeader(header);
        requestBuffer.insert(0, header);
    }

    Trace(TRACE_CONNECTION, "Connecting to '" + target + "' port = " + std::to_string(port));
    if (!siteSocket.valid()) {
        siteSocket = OpenSiteSocket(target, targetPort);
        ++siteSerial_;
    } else {
        Trace(TRACE_SOCKET_REUSE, "Reusing socket", target);
    }
    if (!siteSocket.valid()) {
        hooks.OnUpstreamFailed(*this);
        responseBuffer.assign(kConnectFailedReply);
        SendBuffer(browserSocket, responseBuffer);
        CloseSockets();
        return 0;
    }
    if (ownTunnel) {
        // The site is reached: now the browser learns that the tunnel is open. Whatever it
        // sent after its CONNECT header stays in the request buffer for the site.
        std::string reply(kTunnelOpenedReply);
        SendBuffer(browserSocket, reply);
        requestHeaderLines.clear();
    }
    return 1;
}

}  // namespace proxyengine
