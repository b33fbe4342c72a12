// The unbound hooks.
#include "proxyengine/hooks.h"

#include "proxyengine/engine.h"

namespace proxyengine {

std::unique_ptr<ConnectionData> ProxyHooks::NewConnectionData() {
    return nullptr;
}
// True lets BuildOutgoingRequest carry on; false would end the request there.
bool ProxyHooks::ApplySitePolicy(ProxyExchange&) {
    return true;
}
UpstreamRoute ProxyHooks::GetUpstreamProxy(ProxyExchange&) {
    return UpstreamRoute::Direct();
}
// False says no reply was served here, so the request goes on to the site.
bool ProxyHooks::ServeBlockReply(ProxyExchange&) {
    return false;
}
void ProxyHooks::LogEvent(ProxyExchange&, ProxyEventType, const std::string&, const std::string&) {}
void ProxyHooks::StripRequestHeaders(ProxyExchange&) {}
void ProxyHooks::OnUpstreamFailed(ProxyExchange&) {}
// Unlike its neighbours this default does work: it hands the body to the engine's own filter.
void ProxyHooks::FilterResponseBody(ProxyExchange& exchange, ResponseView& response) {
    exchange.Engine().Filter().FilterResponseBody(exchange, response);
}

}  // namespace proxyengine
