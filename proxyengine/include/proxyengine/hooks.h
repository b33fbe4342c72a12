// The policy points through which each program decides what the engine does with a request
// and its response.
//
// A program derives from ProxyHooks and overrides what it binds; every default is the
// behaviour of an unbound hook. Every hook runs on a connection thread, several at once: a
// hook that shares data with the user interface or with other connections locks it itself.
// No hook runs once the listener's Stop (or destructor) has returned. What the engine only
// reports goes to its diagnostics (diagnostics.h); the body filter's switches are the filter's
// options (body_filter.h).
#pragma once

#include <memory>
#include <string>
#include <utility>

#include "proxyengine/exchange.h"
#include "proxyengine/response_view.h"

namespace proxyengine {

// Event types passed to LogEvent. The engine itself logs the first two.
enum class ProxyEventType : int {
    EVENT_CONNECTED = 0,
    EVENT_CONNECTED_HUB = 1,
    EVENT_SITE_BLOCKED = 2,
    EVENT_IMAGE_BLOCKED = 3,
    EVENT_USER_INFO_BLOCKED = 4,
};

// An upstream proxy a request goes to.
struct UpstreamProxy {
    std::string host;
    int port = 0;
};

// Where a request goes: to its site, to an upstream proxy, or nowhere (the connection ends
// without a reply, so a request that must not go direct never does).
struct UpstreamRoute {
    enum class Kind { Direct, Upstream, Refused };
    Kind kind = Kind::Direct;
    UpstreamProxy proxy;

    static UpstreamRoute Direct() { return {}; }
    static UpstreamRoute Via(UpstreamProxy proxy) { return {Kind::Upstream, std::move(proxy)}; }
    static UpstreamRoute Refuse() { return {Kind::Refused, {}}; }
};

class ProxyHooks {
  public:
    virtual ~ProxyHooks() = default;

    // The program's data for a new connection (unbound: none).
    virtual std::unique_ptr<ConnectionData> NewConnectionData();

    // Right after the request line was parsed: true to go on, false to end the connection
    // without a reply.
    virtual bool ApplySitePolicy(ProxyExchange& exchange);
    // Whether this request goes to an upstream proxy, and which. Asked once per request.
    virtual UpstreamRoute GetUpstreamProxy(ProxyExchange& exchange);
    // After the request line was rewritten: true when the hook answered the browser itself
    // (ProxyExchange::ReplyAndClose).
    virtual bool ServeBlockReply(ProxyExchange& exchange);
    virtual void LogEvent(ProxyExchange& exchange, ProxyEventType type, const std::string& before,
                          const std::string& after);
    // For requests that are not tunnels, while Disabled is 0: may remove header lines.
    virtual void StripRequestHeaders(ProxyExchange& exchange);
    // No site socket could be opened for the request.
    virtual void OnUpstreamFailed(ProxyExchange& exchange);
    // A complete filterable body, while Disabled is 0. Unbound: the engine's standard body
    // filter with its options (BodyFilter), which leaves the body unchanged until a program
    // switches the popup guard on.
    virtual void FilterResponseBody(ProxyExchange& exchange, ResponseView& response);
};

}  // namespace proxyengine
