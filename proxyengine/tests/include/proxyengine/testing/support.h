// Test support: a scripted origin server on 127.0.0.1, client helpers with time limits,
// hooks and diagnostics that record what the engine tells them, and a runner for curl.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/net.h"
#include "proxyengine/connection.h"
#include "proxyengine/diagnostics.h"
#include "proxyengine/engine.h"
#include "proxyengine/hooks.h"
#include "proxyengine/listener_link.h"

namespace testsupport {

namespace net = platform::net;
using namespace std::chrono_literals;

// How long a test waits for something that should happen at once.
inline constexpr auto kPatience = 10s;

// Sends everything; false when the peer is gone.
bool SendAll(net::Socket& socket, std::string_view bytes);
// Reads until `done` says the bytes are complete, the peer closes, or `limit` passes.
std::string ReadUntil(net::Socket& socket, const std::function<bool(const std::string&)>& done,
                      std::chrono::milliseconds limit = kPatience);
// Reads a header up to and including its blank line.
std::string ReadHeader(net::Socket& socket);
// Reads `count` bytes.
std::string ReadExactly(net::Socket& socket, std::size_t count);
// Reads until the peer closes.
std::string ReadToEnd(net::Socket& socket);
// Whether the peer closes (or resets) the connection within `limit`, reading nothing else.
bool ClosedWithin(net::Socket& socket, std::chrono::milliseconds limit = kPatience);
// Connects to 127.0.0.1 at `port`.
net::Socket ConnectTo(std::uint16_t port);
// Closes the socket with a reset (no lingering), as a client killed with bytes unread does.
void CloseWithReset(net::Socket& socket);
// A connected pair of TCP sockets on 127.0.0.1.
std::pair<net::Socket, net::Socket> SocketPair();
// A port on 127.0.0.1 that nothing listens on.
std::uint16_t ClosedPort();

// A server on 127.0.0.1 with a free port; every accepted connection runs `handler` on a
// thread of its own. Stopping closes the listen socket and joins every thread.
class LoopbackServer {
  public:
    using Handler = std::function<void(LoopbackServer&, net::Socket&)>;
    explicit LoopbackServer(Handler handler);
    ~LoopbackServer();
    std::uint16_t Port() const { return port_; }
    int Connections() const { return connections_.load(); }
    // Every request header received, in order of arrival.
    std::vector<std::string> Requests() const;
    void Record(const std::string& request);
    void Stop();

  private:
    Handler handler_;
    net::Socket listen_;
    net::WakeSignal wake_;
    std::uint16_t port_ = 0;
    std::atomic<int> connections_{0};
    std::thread acceptor_;
    mutable std::mutex mutex_;
    std::vector<std::thread> workers_;
    std::vector<std::string> requests_;
};

// An origin that answers each request header with the next of `replies`, recording the
// headers. With `keepAlive` a connection stays open for the next request until the last
// reply is sent; without, each connection answers one request and closes.
std::unique_ptr<LoopbackServer> ScriptedOrigin(std::vector<std::string> replies,
                                               bool keepAlive = true);

// An origin that reads each request with its body (Content-Length or chunked), answering
// "Expect: 100-continue" first; records header and body and answers "ok" with the
// connection kept open.
std::unique_ptr<LoopbackServer> BodyReadingOrigin();

// The behaviour that differs from the defaults in every setting: the largest backlog, a
// failed bind told with listen, idle time-outs that end a connection and the missing-script
// trace.
proxyengine::EngineBehaviour StrictBehaviour();

// Hooks that record the events and failed upstream connections, with an upstream proxy to
// set.
class RecordingHooks : public proxyengine::ProxyHooks {
  public:
    struct Event {
        proxyengine::ProxyEventType type;
        std::string host;
    };

    proxyengine::UpstreamRoute GetUpstreamProxy(proxyengine::ProxyExchange& exchange) override;
    void LogEvent(proxyengine::ProxyExchange& exchange, proxyengine::ProxyEventType type,
                  const std::string& before, const std::string& after) override;
    void OnUpstreamFailed(proxyengine::ProxyExchange& exchange) override;

    std::vector<Event> Events() const;
    int UpstreamFailures() const { return upstreamFailures_.load(); }

    // Upstream proxy for every request while set (the popup blocker's gateway).
    void SetUpstream(std::optional<proxyengine::UpstreamProxy> upstream);

  private:
    mutable std::mutex mutex_;
    std::vector<Event> events_;
    std::optional<proxyengine::UpstreamProxy> upstream_;
    std::atomic<int> upstreamFailures_{0};
};

// Diagnostics that record the traces and the listener's errors; a socket error's text is
// "error <code>".
class RecordingDiagnostics : public proxyengine::ProxyDiagnostics {
  public:
    struct ListenerError {
        std::string text;
        proxyengine::ListenerFailure failure;
    };

    void ProxyTrace(proxyengine::TraceLevel level, const std::string& text,
                    std::string_view data) override;
    void ReportListenerError(const std::string& text,
                             proxyengine::ListenerFailure failure) override;
    void GetSocketErrorText(std::string& text) override;

    std::vector<std::string> Traces() const;
    bool Traced(const std::string& text) const;
    std::vector<ListenerError> ListenerErrors() const;

  private:
    mutable std::mutex mutex_;
    std::vector<std::string> traces_;
    std::vector<ListenerError> listenerErrors_;
};

// An engine bound to `hooks` and `diagnostics`, with the popup guard and the sound switch on
// (and Ctrl never down).
std::shared_ptr<proxyengine::ProxyEngine> RecordingEngine(
    proxyengine::EngineBehaviour behaviour, std::shared_ptr<RecordingHooks> hooks,
    std::shared_ptr<proxyengine::ProxyDiagnostics> diagnostics);

// Waits until the engine has no live connection (false when it still has after kPatience).
bool WaitForNoConnections(const proxyengine::ProxyEngine& engine);

// Runs a connection on one end of a socket pair; the test is the browser on the other.
class ConnectionHarness {
  public:
    explicit ConnectionHarness(std::shared_ptr<proxyengine::ProxyEngine> engine);
    ~ConnectionHarness();
    net::Socket browser;
    std::shared_ptr<proxyengine::ListenerLink> link;
    // Closes the listener side: the connection ends at its next wake-up.
    void CloseListener() { link->Close(); }
    // Waits for the connection thread to end.
    void Join();

  private:
    std::shared_ptr<proxyengine::ProxyEngine> engine_;
    std::thread thread_;
};

struct CurlResult {
    int exitCode = -1;
    std::string body;
    std::string headers;
};
// Runs curl (never through a shell) with `arguments` after its own quiet and output options.
CurlResult RunCurl(const std::vector<std::string>& arguments);

struct ProgramResult {
    int exitCode = -1;
    std::string output;
};
// Runs a program of the PATH (never through a shell) with `input` as its standard input and
// collects its standard output; a program still running after kPatience * 3 is killed.
ProgramResult RunProgram(const std::vector<std::string>& arguments, const std::string& input);

}  // namespace testsupport
