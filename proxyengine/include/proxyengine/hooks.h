// The hook points through which each program binds its behaviour to the engine.
//
// A program derives from ProxyHooks and overrides what it binds; every default is the
// behaviour of an unbound hook. Every hook except ReportListenerError, GetSocketErrorText and
// ShowListenerMessage runs on a connection thread, several at once: a hook that shares data
// with the user interface or with other connections locks it itself. No hook runs once the
// listener's Stop (or destructor) has returned.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "proxyengine/exchange.h"
#include "proxyengine/http_text.h"

namespace proxyengine {

// Trace levels of ProxyTrace.
enum TraceLevel : int {
    TRACE_REQUEST_DATA = 2,
    TRACE_RESPONSE_DATA = 16,
    TRACE_CONNECTION = 32,
    TRACE_SOCKET_REUSE = 4096,
};

// Event types passed to LogEvent. The engine itself logs the first two.
enum ProxyEventType : int {
    EVENT_CONNECTED = 0,
    EVENT_CONNECTED_HUB = 1,
    EVENT_SITE_BLOCKED = 2,
    EVENT_IMAGE_BLOCKED = 3,
    EVENT_USER_INFO_BLOCKED = 4,
};

// Kinds of OnConnectionStatus.
inline constexpr int kStatusRequestSent = 0;  // also: connection closed
inline constexpr int kStatusSiteData = 2;     // value: a start tick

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

// A complete response body on its way to the browser, with its header lines; a filter may
// change both, keeping them consistent.
struct ResponseView {
    std::string& body;
    std::vector<std::string>& headerLines;
    ContentClass contentClass;
};

class ProxyHooks {
  public:
    virtual ~ProxyHooks() = default;

    // The program's data for a new connection (unbound: none).
    virtual std::unique_ptr<ConnectionData> NewConnectionData();

    // Trace output: level, text and optional data bytes.
    virtual void ProxyTrace(int level, const std::string& text, std::string_view data);
    // kStatusRequestSent after a request header was forwarded and when a connection closes;
    // kStatusSiteData after each read from the site.
    virtual void OnConnectionStatus(int kind, std::uint32_t value);
    // The formatted text of a failed listener start.
    virtual void ReportListenerError(const std::string& text);
    // Fills `text` with the text of the last socket error (unbound: empty).
    virtual void GetSocketErrorText(std::string& text);
    // After a failing socket call; `socket` is -1 for a failed name resolution.
    virtual void NoteSocketError(int socket);
    // Shows the text of a listen socket that cannot be created (EngineBehaviour).
    virtual void ShowListenerMessage(const std::string& text, const std::string& caption);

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
    // A complete filterable body, while Disabled is 0 (unbound: body unchanged).
    // StandardFilterResponseBody is the engine's standard filter.
    virtual void FilterResponseBody(ProxyExchange& exchange, ResponseView& response);
    // The popup-guard switch: whether the page script goes into this page (unbound: no).
    virtual bool PopupGuardEnabled(ProxyExchange& exchange);
    // The sound switch: whether the sound element goes in with the page script.
    virtual bool SoundEnabled(ProxyExchange& exchange);
    // Whether the user holds down Ctrl at this moment (no page script then).
    virtual bool IsControlKeyDown();
};

}  // namespace proxyengine
