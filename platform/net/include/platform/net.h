// TCP sockets over IPv4, as the programs use them.
//
// Every wait can be woken: a WakeSignal given to accept, connect, send or waitReadable makes
// the call return at once when the signal is raised, so closing a listener ends the accept
// thread and every connection thread together (closing a descriptor does not wake a thread
// blocked on it). Sends never raise SIGPIPE, interrupted calls are retried, names resolve
// through the machine's hosts file (platform/hosts.h) and then the system resolver, and a
// listening socket only ever listens on the loopback address it was bound to.
//
// Failures set a per-thread error code in the numbering the desktop socket layer used
// (10000 and up), which callers read with lastError().
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace platform::net {

// Error codes reported by lastError().
inline constexpr int kErrorInterrupted = 10004;
inline constexpr int kErrorBadHandle = 10009;
inline constexpr int kErrorAccess = 10013;
inline constexpr int kErrorFault = 10014;
inline constexpr int kErrorInvalid = 10022;
inline constexpr int kErrorTooManyFiles = 10024;
inline constexpr int kErrorWouldBlock = 10035;
inline constexpr int kErrorInProgress = 10036;
inline constexpr int kErrorAlready = 10037;
inline constexpr int kErrorNotSocket = 10038;
inline constexpr int kErrorMessageSize = 10040;
inline constexpr int kErrorNotSupported = 10045;
inline constexpr int kErrorAddressInUse = 10048;
inline constexpr int kErrorAddressNotAvailable = 10049;
inline constexpr int kErrorNetworkDown = 10050;
inline constexpr int kErrorNetworkUnreachable = 10051;
inline constexpr int kErrorNetworkReset = 10052;
inline constexpr int kErrorConnectionAborted = 10053;
inline constexpr int kErrorConnectionReset = 10054;
inline constexpr int kErrorNoBuffers = 10055;
inline constexpr int kErrorIsConnected = 10056;
inline constexpr int kErrorNotConnected = 10057;
inline constexpr int kErrorShutDown = 10058;
inline constexpr int kErrorTimedOut = 10060;
inline constexpr int kErrorConnectionRefused = 10061;
inline constexpr int kErrorHostDown = 10064;
inline constexpr int kErrorHostUnreachable = 10065;
inline constexpr int kErrorHostNotFound = 11001;
inline constexpr int kErrorTryAgain = 11002;
inline constexpr int kErrorNoRecovery = 11003;
inline constexpr int kErrorNoData = 11004;

// The last socket error of the calling thread; 0 when none has occurred since clearLastError.
int lastError();
void setLastError(int code);
void clearLastError();
// The code for a host errno value (unknown values map to 10000 + errno).
int errorFromErrno(int err);

// A listen backlog that asks for the system's maximum: the system caps any larger backlog at
// its own limit (on Linux net.core.somaxconn, 4096 by default).
inline constexpr int kMaxBacklog = 65535;

// 127.0.0.1 in host byte order.
inline constexpr std::uint32_t kLoopbackAddress = 0x7f000001;

// An IPv4 address and port, both in host byte order.
struct Endpoint {
    std::uint32_t address = 0;
    std::uint16_t port = 0;
};

// A one-way latch on an event descriptor: once raised it stays raised, and every wait that
// was given it returns.
class WakeSignal {
  public:
    WakeSignal();
    ~WakeSignal();
    WakeSignal(const WakeSignal&) = delete;
    WakeSignal& operator=(const WakeSignal&) = delete;

    void raise();
    bool raised() const;
    // The descriptor to poll for readability; -1 when it could not be created (the signal
    // then only works through raised()).
    int handle() const { return fd_; }

  private:
    int fd_ = -1;
    std::atomic<bool> raised_{false};
};

// An owned TCP socket; closed when destroyed. Blocking unless set otherwise.
class Socket {
  public:
    Socket() = default;
    explicit Socket(int handle) : fd_(handle) {}
    ~Socket() { close(); }
    Socket(Socket&& other) noexcept : fd_(other.release()) {}
    Socket& operator=(Socket&& other) noexcept;
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;

    // A new IPv4 stream socket; an invalid one (and lastError) on failure.
    static Socket createTcp();

    bool valid() const { return fd_ >= 0; }
    int handle() const { return fd_; }
    int release();
    // Closes the socket if open; false (and lastError) when the close reported an error.
    // The socket is invalid afterwards either way.
    bool close();
    // Ends both directions; a thread waiting on the socket sees end of stream.
    void shutdownBoth();
    // Ends the sending direction: the peer reads end of stream after what was sent, and may
    // still send.
    void shutdownSend();

    bool setBlocking(bool blocking);
    bool setNoDelay(bool on);
    bool setReuseAddress(bool on);
    bool setSendBufferSize(int bytes);
    bool setReceiveBufferSize(int bytes);
    std::optional<int> sendBufferSize() const;
    std::optional<int> receiveBufferSize() const;

    bool bind(const Endpoint& endpoint);
    // Listens with the given backlog. Refused (kErrorInvalid) unless the socket is bound to
    // the loopback address: the system would otherwise bind it to every interface.
    bool listen(int backlog);
    // Waits for a connection; an invalid socket when the wait failed or `wake` was raised.
    // The accepted socket is blocking.
    Socket accept(const WakeSignal* wake);
    // Connects, waiting until the connection is made, refused, or `wake` is raised. The socket
    // is left blocking.
    bool connect(const Endpoint& endpoint, const WakeSignal* wake);
    // Connects as above, but gives up after `timeoutMillis` (-1: no limit; kErrorTimedOut)
    // and as soon as the connected socket `watched` fails or is reset (-1: none watched;
    // kErrorConnectionAborted), so a client that is gone does not wait for a site that drops
    // its packets. The end of what `watched` receives does not count: a client that has
    // sent all it will send may still wait for its answer.
    bool connect(const Endpoint& endpoint, const WakeSignal* wake, int timeoutMillis,
                 int watched);

    // Sends up to `size` bytes, waiting while the send buffer is full; returns the number
    // sent (> 0), or -1 on failure or when `wake` was raised while waiting.
    long send(const char* data, std::size_t size, const WakeSignal* wake);
    // Sends the pieces in order in one vectored write (at most kMaxPieces; empty pieces are
    // skipped), waiting as send does; the number of bytes sent, which may end within any
    // piece (> 0), or -1.
    static constexpr std::size_t kMaxPieces = 8;
    long send(std::span<const std::string_view> pieces, const WakeSignal* wake);
    // Receives up to `size` bytes: the number received, 0 at end of stream, -1 on failure.
    long receive(char* data, std::size_t size);
    // Receives what has arrived without waiting for more: as receive, and -1 with
    // kErrorWouldBlock when nothing has.
    long receiveArrived(char* data, std::size_t size);

    std::optional<Endpoint> localEndpoint() const;

  private:
    long receiveWith(char* data, std::size_t size, int flags);

    int fd_ = -1;
};

// Moves bytes from one socket to another through a kernel pipe, so that they are never
// copied into the process.
class Relay {
  public:
    // A pipe of `capacity` bytes where the system allows it (its default size otherwise);
    // invalid when no pipe could be made.
    explicit Relay(std::size_t capacity);
    ~Relay();
    Relay(const Relay&) = delete;
    Relay& operator=(const Relay&) = delete;
    bool valid() const { return pipe_[0] >= 0; }

    // Takes up to `max` bytes that `from` holds now (a pipe's worth at most) and sends them
    // all to `to`, waiting while `to` cannot take more, as Socket::send does. Returns the
    // number taken from `from` (> 0; those `to` failed to take are dropped, as after a failed
    // send), 0 at the end of `from`'s stream, -1 when taking from `from` failed (lastError).
    long move(Socket& from, Socket& to, std::size_t max, const WakeSignal* wake);

  private:
    // Empties the pipe after `to` failed.
    void drain();

    int pipe_[2] = {-1, -1};
};

// Result of waitReadable: which handles are readable (or closed or failed, which a receive
// then reports), whether the watched socket failed, whether the wake signal was raised,
// whether the time ran out.
struct WaitResult {
    static constexpr std::size_t kMaxHandles = 4;
    bool ready[kMaxHandles] = {};
    bool watchedFailed = false;
    bool woken = false;
    bool timedOut = false;
    bool failed = false;
};

// Waits until one of `handles` (at most kMaxHandles; -1 entries are skipped) is readable,
// the socket `watched` fails or is reset as connect's watched socket does (-1: none; what it
// receives and the end of it are not looked at), `wake` is raised, or `timeoutMillis`
// passes (-1: no limit).
WaitResult waitReadable(std::span<const int> handles, const WakeSignal* wake, int timeoutMillis,
                        int watched = -1);

// A dotted IPv4 address ("192.0.2.7", also the short forms the desktop accepted).
std::optional<std::uint32_t> parseDottedAddress(const std::string& text);
// The IPv4 address of a host name: the machine's hosts file's, else the first the system
// resolver gives; lastError tells why there is none.
std::optional<std::uint32_t> resolveIpv4(const std::string& name);
std::string formatAddress(std::uint32_t address);

// Test injection: while a fault is set for an operation, each call first asks it; a non-zero
// errno value fails the call with that error without touching the system.
enum class Operation { Create, Bind, Listen, Accept, Connect, Send, Receive };
void setFault(Operation operation, std::function<int()> fault);
void clearFaults();

}  // namespace platform::net
