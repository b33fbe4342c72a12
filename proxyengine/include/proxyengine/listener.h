// The listener: a socket on 127.0.0.1 at the configured port, an accept thread, and one
// connection thread for each accepted browser connection.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>

#include "platform/net.h"
#include "proxyengine/engine.h"
#include "proxyengine/listener_link.h"

namespace proxyengine {

// Told to ReportListenerError when an accepted connection gets no thread (and is closed).
inline constexpr char kThreadStartFailedText[] = "Unable to start a connection thread.";

class ProxyListener {
  public:
    explicit ProxyListener(std::shared_ptr<ProxyEngine> engine);
    // Closes the listen socket (with its pause), pauses again while connections were
    // accepted, then waits for the accept thread and every connection thread.
    virtual ~ProxyListener();
    ProxyListener(const ProxyListener&) = delete;
    ProxyListener& operator=(const ProxyListener&) = delete;

    // Opens the listen socket on 127.0.0.1 at PopupPort and starts the accept thread;
    // 1 on success, 0 on failure (the text went to ReportListenerError).
    int Start();
    // Stops accepting, ends every connection at its next wake-up and waits for the accept
    // thread and every connection thread, so no hook runs after it returns; always 1.
    int Stop();
    // Closes the listen socket if open, which ends every connection at its next wake-up,
    // then pauses 500 ms.
    void CloseListenSocket();

    // The listen socket, -1 while closed.
    int ListenSocket() const { return handle_.load(); }
    // The port the listen socket is bound to (0 before a successful Start).
    std::uint16_t BoundPort() const { return port_; }

    // What the accept thread shares with the listener.
    struct AcceptState;

  private:
    // Signals the accept thread to finish and waits for it and its connections.
    void JoinThreads();

    std::shared_ptr<ProxyEngine> engine_;
    std::thread acceptThread_;
    std::shared_ptr<AcceptState> acceptState_;
    std::shared_ptr<platform::net::Socket> socket_;
    std::shared_ptr<ListenerLink> link_;
    std::atomic<int> handle_{-1};
    std::uint16_t port_ = 0;
};

// The accept thread's body.
void AcceptThreadProc(std::shared_ptr<ProxyEngine> engine,
                      std::shared_ptr<ProxyListener::AcceptState> state,
                      std::shared_ptr<platform::net::Socket> socket,
                      std::shared_ptr<ListenerLink> link);

}  // namespace proxyengine
