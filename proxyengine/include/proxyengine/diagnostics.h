// What the engine tells about itself: traces, the progress of a connection, socket errors and
// a listener that cannot start. A program binds what it wants to see by deriving from
// ProxyDiagnostics; every default discards the report (the socket error text is empty).
// Nothing the engine does depends on what a sink does with a report.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace proxyengine {

// Levels of ProxyTrace.
enum class TraceLevel : int {
    TRACE_REQUEST_DATA = 2,
    TRACE_RESPONSE_DATA = 16,
    TRACE_CONNECTION = 32,
    TRACE_SOCKET_REUSE = 4096,
};

// Kinds of OnConnectionStatus.
enum class ConnectionStatus : int {
    // A request header was forwarded, or the connection closes (value 0).
    RequestSent = 0,
    // Bytes came from the site (value: a start tick).
    SiteData = 2,
};

// Why a listener could not start, or refused a connection.
enum class ListenerFailure {
    // No listen socket could be made ("Unable to create listen socket.").
    SocketNotCreated,
    // The socket could not be bound or set listening ("Error creating blocking socket." or
    // "Error creating listen socket.").
    NotListening,
    // An accepted connection got no thread and was closed (kThreadStartFailedText).
    ThreadNotStarted,
};

class ProxyDiagnostics {
  public:
    virtual ~ProxyDiagnostics() = default;

    // Trace output: level, text and optional data bytes. On connection threads.
    virtual void ProxyTrace(TraceLevel level, const std::string& text, std::string_view data);
    // On connection threads.
    virtual void OnConnectionStatus(ConnectionStatus kind, std::uint32_t value);
    // The formatted text of a listener that could not start (on the thread that started it),
    // or of a connection that got no thread (on the accept thread).
    virtual void ReportListenerError(const std::string& text, ListenerFailure failure);
    // Fills `text` with the text of the last socket error (unbound: empty), for the text of a
    // failed listener start.
    virtual void GetSocketErrorText(std::string& text);
    // After a failing socket call; `socket` is -1 for a failed name resolution.
    virtual void NoteSocketError(int socket);
};

}  // namespace proxyengine
