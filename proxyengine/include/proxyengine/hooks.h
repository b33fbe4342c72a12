// The hook points through which each program binds its behaviour to the engine.
//
// A program derives from ProxyHooks and overrides what it binds; every default is the
// behaviour of an unbound hook. Every hook except ReportListenerError, GetSocketErrorText and
// ShowListenerMessage runs on a connection thread, several at once: a hook that shares data
// with the user interface or with other connections locks it itself.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace proxyengine {

class ProxyConnection;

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

// Per-request options a site policy fills in (the anonymous surfer's; the engine only
// carries them).
struct SitePolicy {
    int RouteViaHub = 0;
    int BlockWholeSite = 0;
    int BlockImages = 0;
    int BlockPopups = 0;
    int DropCookies = 0;
    int DropCrossSiteReferer = 0;
    int DropUserAgent = 0;
};

class ProxyHooks {
  public:
    virtual ~ProxyHooks() = default;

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
    // The anonymous surfer's message box when the listen socket cannot be created.
    virtual void ShowListenerMessage(const std::string& text, const std::string& caption);

    // Right after the request line was parsed: true to go on, false to end the connection
    // without a reply. May fill the connection's SitePolicy.
    virtual bool ApplySitePolicy(ProxyConnection& connection);
    // Whether this request goes to an upstream proxy, and which. Asked once per request.
    virtual std::optional<UpstreamProxy> GetUpstreamProxy(ProxyConnection& connection);
    // After the request line was rewritten: true when the hook answered the browser itself
    // and closed the sockets.
    virtual bool ServeBlockReply(ProxyConnection& connection);
    virtual void LogEvent(ProxyConnection& connection, ProxyEventType type,
                          const std::string& before, const std::string& after);
    // For requests that are not tunnels, while Disabled is 0: may remove header lines.
    virtual void StripRequestHeaders(ProxyConnection& connection);
    // No site socket could be opened for the request.
    virtual void OnUpstreamFailed(ProxyConnection& connection);
    // A complete filterable body, while Disabled is 0: may change the body and the header
    // lines, keeping them consistent (unbound: body unchanged). StandardFilterResponseBody is
    // the engine's standard filter.
    virtual void FilterResponseBody(ProxyConnection& connection);
    // The popup-guard switch: whether the page script goes into this page (unbound: no).
    virtual bool PopupGuardEnabled(ProxyConnection& connection);
    // The sound switch: whether the sound element goes in with the page script.
    virtual bool SoundEnabled(ProxyConnection& connection);
    // Whether the user holds down Ctrl at this moment (no page script then).
    virtual bool IsControlKeyDown();
};

}  // namespace proxyengine
