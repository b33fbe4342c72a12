#include "platform/net.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <chrono>
#include <mutex>

#include "platform/hosts.h"

namespace platform::net {
namespace {

thread_local int t_lastError = 0;

constexpr std::size_t kOperationCount = 7;
std::atomic<bool> g_anyFault{false};
std::mutex g_faultMutex;
std::array<std::function<int()>, kOperationCount> g_faults;

// The errno value an injected fault asks for, 0 when the call may go ahead.
int injectedFault(Operation operation) {
    if (!g_anyFault.load(std::memory_order_acquire)) {
        return 0;
    }
    std::function<int()> fault;
    {
        std::lock_guard lock(g_faultMutex);
        fault = g_faults[static_cast<std::size_t>(operation)];
    }
    return fault ? fault() : 0;
}

bool fail(int err) {
    t_lastError = errorFromErrno(err);
    return false;
}

bool failFromErrno() {
    return fail(errno);
}

sockaddr_in toSockaddr(const Endpoint& endpoint) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(endpoint.port);
    address.sin_addr.s_addr = htonl(endpoint.address);
    return address;
}

bool setIntOption(int fd, int level, int name, int value) {
    if (::setsockopt(fd, level, name, &value, sizeof value) != 0) {
        return failFromErrno();
    }
    return true;
}

std::optional<int> intOption(int fd, int level, int name) {
    int value = 0;
    socklen_t length = sizeof value;
    if (::getsockopt(fd, level, name, &value, &length) != 0) {
        fail(errno);
        return std::nullopt;
    }
    return value;
}

// Poll events that ask for nothing: the system still reports an error (POLLERR, a reset
// among them) and the end of both directions (POLLHUP), but neither data nor the peer's end
// of sending, which would stay reported and turn a wait into a busy loop.
constexpr short kFailureOnly = 0;

// What waitFor saw.
enum class Wait { Ready, Woken, Failed, TimedOut, HungUp };

// Polls `fd` for `events` together with the wake signal, for at most `timeoutMillis` (-1: no
// limit), and, when `watched` is not -1, for that socket failing or being reset.
Wait waitFor(int fd, short events, const WakeSignal* wake, int timeoutMillis = -1,
             int watched = -1) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMillis);
    for (;;) {
        if (wake != nullptr && wake->raised()) {
            return Wait::Woken;
        }
        pollfd fds[3] = {{fd, events, 0}, {-1, POLLIN, 0}, {-1, 0, 0}};
        nfds_t count = 1;
        int wakeIndex = -1;
        int watchedIndex = -1;
        if (wake != nullptr && wake->handle() >= 0) {
            wakeIndex = static_cast<int>(count);
            fds[count++] = {wake->handle(), POLLIN, 0};
        }
        if (watched >= 0) {
            watchedIndex = static_cast<int>(count);
            fds[count++] = {watched, kFailureOnly, 0};
        }
        // Without a wake descriptor the raised flag is looked at again every 100 ms.
        int timeout = (wake != nullptr && wake->handle() < 0) ? 100 : -1;
        if (timeoutMillis >= 0) {
            // Whatever is left, rounded up: the sockets are looked at once more when it is
            // over, and the wait times out only when nothing is ready then.
            auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
            int leftMillis = static_cast<int>(std::clamp<long long>(left.count(), 0, INT_MAX));
            timeout = timeout < 0 ? leftMillis : std::min(timeout, leftMillis);
        }
        int n = ::poll(fds, count, timeout);
        if (n == 0 && timeoutMillis >= 0 && Clock::now() >= deadline) {
            fail(ETIMEDOUT);
            return Wait::TimedOut;
        }
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            failFromErrno();
            return Wait::Failed;
        }
        if (fds[0].revents != 0) {
            return Wait::Ready;
        }
        if (wakeIndex >= 0 && fds[wakeIndex].revents != 0) {
            return Wait::Woken;
        }
        if (watchedIndex >= 0 && fds[watchedIndex].revents != 0) {
            fail(ECONNABORTED);
            return Wait::HungUp;
        }
    }
}

}  // namespace

int lastError() {
    return t_lastError;
}
void setLastError(int code) {
    t_lastError = code;
}
void clearLastError() {
    t_lastError = 0;
}

int errorFromErrno(int err) {
    switch (err) {
        case 0:
            return 0;
        case EINTR:
            return kErrorInterrupted;
        case EBADF:
            return kErrorBadHandle;
        case EACCES:
        case EPERM:
            return kErrorAccess;
        case EFAULT:
            return kErrorFault;
        case EINVAL:
            return kErrorInvalid;
        case EMFILE:
        case ENFILE:
            return kErrorTooManyFiles;
        case EAGAIN:
            return kErrorWouldBlock;
        case EINPROGRESS:
            return kErrorInProgress;
        case EALREADY:
            return kErrorAlready;
        case ENOTSOCK:
            return kErrorNotSocket;
        case EMSGSIZE:
            return kErrorMessageSize;
        case EOPNOTSUPP:
            return kErrorNotSupported;
        case EADDRINUSE:
            return kErrorAddressInUse;
        case EADDRNOTAVAIL:
            return kErrorAddressNotAvailable;
        case ENETDOWN:
            return kErrorNetworkDown;
        case ENETUNREACH:
            return kErrorNetworkUnreachable;
        case ENETRESET:
            return kErrorNetworkReset;
        case ECONNABORTED:
        case EPIPE:
            return kErrorConnectionAborted;
        case ECONNRESET:
            return kErrorConnectionReset;
        case ENOBUFS:
        case ENOMEM:
            return kErrorNoBuffers;
        case EISCONN:
            return kErrorIsConnected;
        case ENOTCONN:
            return kErrorNotConnected;
        case ESHUTDOWN:
            return kErrorShutDown;
        case ETIMEDOUT:
            return kErrorTimedOut;
        case ECONNREFUSED:
            return kErrorConnectionRefused;
        case EHOSTDOWN:
            return kErrorHostDown;
        case EHOSTUNREACH:
            return kErrorHostUnreachable;
        default:
            return 10000 + err;
    }
}

WakeSignal::WakeSignal() : fd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

WakeSignal::~WakeSignal() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

void WakeSignal::raise() {
    if (raised_.exchange(true)) {
        return;
    }
    if (fd_ >= 0) {
        std::uint64_t one = 1;
        // The counter is never read back, so the descriptor stays readable from now on.
        while (::write(fd_, &one, sizeof one) < 0 && errno == EINTR) {
        }
    }
}

bool WakeSignal::raised() const {
    return raised_.load(std::memory_order_acquire);
}

Socket& Socket::operator=(Socket&& other) noexcept {
    if (this != &other) {
        close();
        fd_ = other.release();
    }
    return *this;
}

Socket Socket::createTcp() {
    if (int err = injectedFault(Operation::Create)) {
        fail(err);
        return Socket();
    }
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP);
    if (fd < 0) {
        failFromErrno();
    }
    return Socket(fd);
}

int Socket::release() {
    int fd = fd_;
    fd_ = -1;
    return fd;
}

bool Socket::close() {
    if (fd_ < 0) {
        return true;
    }
    int fd = release();
    // The descriptor is gone after close() even when it reports EINTR; never retry.
    if (::close(fd) != 0 && errno != EINTR) {
        return failFromErrno();
    }
    return true;
}

void Socket::shutdownBoth() {
    if (fd_ >= 0) {
        ::shutdown(fd_, SHUT_RDWR);
    }
}

void Socket::shutdownSend() {
    if (fd_ >= 0) {
        ::shutdown(fd_, SHUT_WR);
    }
}

bool Socket::setBlocking(bool blocking) {
    int flags = ::fcntl(fd_, F_GETFL);
    if (flags < 0) {
        return failFromErrno();
    }
    int wanted = blocking ? (flags & ~O_NONBLOCK) : (flags | O_NONBLOCK);
    if (wanted != flags && ::fcntl(fd_, F_SETFL, wanted) != 0) {
        return failFromErrno();
    }
    return true;
}

bool Socket::setNoDelay(bool on) {
    return setIntOption(fd_, IPPROTO_TCP, TCP_NODELAY, on ? 1 : 0);
}

bool Socket::setReuseAddress(bool on) {
    return setIntOption(fd_, SOL_SOCKET, SO_REUSEADDR, on ? 1 : 0);
}

bool Socket::setSendBufferSize(int bytes) {
    return setIntOption(fd_, SOL_SOCKET, SO_SNDBUF, bytes);
}

bool Socket::setReceiveBufferSize(int bytes) {
    return setIntOption(fd_, SOL_SOCKET, SO_RCVBUF, bytes);
}

std::optional<int> Socket::sendBufferSize() const {
    return intOption(fd_, SOL_SOCKET, SO_SNDBUF);
}

std::optional<int> Socket::receiveBufferSize() const {
    return intOption(fd_, SOL_SOCKET, SO_RCVBUF);
}

bool Socket::bind(const Endpoint& endpoint) {
    if (int err = injectedFault(Operation::Bind)) {
        return fail(err);
    }
    sockaddr_in address = toSockaddr(endpoint);
    if (::bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        return failFromErrno();
    }
    return true;
}

bool Socket::listen(int backlog) {
    if (int err = injectedFault(Operation::Listen)) {
        return fail(err);
    }
    auto local = localEndpoint();
    if (!local) {
        return false;
    }
    if (local->address != kLoopbackAddress || local->port == 0) {
        return fail(EINVAL);
    }
    if (::listen(fd_, backlog) != 0) {
        return failFromErrno();
    }
    return true;
}

Socket Socket::accept(const WakeSignal* wake) {
    if (int err = injectedFault(Operation::Accept)) {
        fail(err);
        return Socket();
    }
    for (;;) {
        Wait ready = waitFor(fd_, POLLIN, wake);
        if (ready != Wait::Ready) {
            if (ready == Wait::Woken) {
                fail(ESHUTDOWN);
            }
            return Socket();
        }
        sockaddr_in peer{};
        socklen_t length = sizeof peer;
        int fd = ::accept4(fd_, reinterpret_cast<sockaddr*>(&peer), &length, SOCK_CLOEXEC);
        if (fd >= 0) {
            return Socket(fd);
        }
        if (errno == EINTR || errno == EAGAIN || errno == ECONNABORTED) {
            continue;
        }
        failFromErrno();
        return Socket();
    }
}

bool Socket::connect(const Endpoint& endpoint, const WakeSignal* wake) {
    return connect(endpoint, wake, -1, -1);
}

bool Socket::connect(const Endpoint& endpoint, const WakeSignal* wake, int timeoutMillis,
                     int watched) {
    if (int err = injectedFault(Operation::Connect)) {
        return fail(err);
    }
    if (!setBlocking(false)) {
        return false;
    }
    sockaddr_in address = toSockaddr(endpoint);
    int result = ::connect(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    if (result != 0 && errno != EINPROGRESS && errno != EINTR) {
        int err = errno;
        setBlocking(true);
        return fail(err);
    }
    if (result != 0) {
        Wait ready = waitFor(fd_, POLLOUT, wake, timeoutMillis, watched);
        if (ready != Wait::Ready) {
            int saved = ready == Wait::Woken ? errorFromErrno(ESHUTDOWN) : lastError();
            setBlocking(true);
            setLastError(saved);
            return false;
        }
        auto pending = intOption(fd_, SOL_SOCKET, SO_ERROR);
        if (!pending || *pending != 0) {
            setBlocking(true);
            return pending ? fail(*pending) : false;
        }
    }
    return setBlocking(true);
}

long Socket::send(const char* data, std::size_t size, const WakeSignal* wake) {
    const std::string_view piece(data, size);
    return send(std::span(&piece, 1), wake);
}

long Socket::send(std::span<const std::string_view> pieces, const WakeSignal* wake) {
    if (int err = injectedFault(Operation::Send)) {
        fail(err);
        return -1;
    }
    iovec vector[kMaxPieces];
    std::size_t count = 0;
    for (std::string_view piece : pieces) {
        if (!piece.empty() && count < kMaxPieces) {
            vector[count++] = {const_cast<char*>(piece.data()), piece.size()};
        }
    }
    msghdr message{};
    message.msg_iov = vector;
    message.msg_iovlen = count;
    for (;;) {
        ssize_t n = ::sendmsg(fd_, &message, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n >= 0) {
            return static_cast<long>(n);
        }
        if (errno == EINTR) {
            continue;
        }
        if (errno != EAGAIN && errno != EWOULDBLOCK) {
            failFromErrno();
            return -1;
        }
        Wait ready = waitFor(fd_, POLLOUT, wake);
        if (ready != Wait::Ready) {
            if (ready == Wait::Woken) {
                fail(ESHUTDOWN);
            }
            return -1;
        }
    }
}

long Socket::receive(char* data, std::size_t size) {
    return receiveWith(data, size, 0);
}

long Socket::receiveArrived(char* data, std::size_t size) {
    return receiveWith(data, size, MSG_DONTWAIT);
}

long Socket::receiveWith(char* data, std::size_t size, int flags) {
    if (int err = injectedFault(Operation::Receive)) {
        fail(err);
        return -1;
    }
    for (;;) {
        ssize_t n = ::recv(fd_, data, size, flags);
        if (n >= 0) {
            return static_cast<long>(n);
        }
        if (errno == EINTR) {
            continue;
        }
        failFromErrno();
        return -1;
    }
}

Relay::Relay(std::size_t capacity) {
    if (::pipe2(pipe_, O_CLOEXEC | O_NONBLOCK) != 0) {
        failFromErrno();
        pipe_[0] = pipe_[1] = -1;
        return;
    }
    // A larger pipe moves more in each call; the system may refuse, which only costs calls.
    ::fcntl(pipe_[1], F_SETPIPE_SZ, static_cast<int>(std::min<std::size_t>(capacity, INT_MAX)));
}

Relay::~Relay() {
    for (int fd : pipe_) {
        if (fd >= 0) {
            ::close(fd);
        }
    }
}

void Relay::drain() {
    char scrap[4096];
    while (::read(pipe_[0], scrap, sizeof scrap) > 0) {
    }
}

namespace {

// Holds back the SIGPIPE that a splice into a socket whose peer is gone raises (there is no
// flag that asks a splice not to), and discards it.
class PipeSignalHeld {
  public:
    PipeSignalHeld() {
        sigemptyset(&pipeSignal_);
        sigaddset(&pipeSignal_, SIGPIPE);
        ::pthread_sigmask(SIG_BLOCK, &pipeSignal_, &previous_);
    }
    ~PipeSignalHeld() {
        sigset_t pending;
        if (::sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE) &&
            !sigismember(&previous_, SIGPIPE)) {
            const timespec none{0, 0};
            while (::sigtimedwait(&pipeSignal_, nullptr, &none) < 0 && errno == EINTR) {
            }
        }
        ::pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
    }
    PipeSignalHeld(const PipeSignalHeld&) = delete;
    PipeSignalHeld& operator=(const PipeSignalHeld&) = delete;

  private:
    sigset_t pipeSignal_;
    sigset_t previous_;
};

}  // namespace

long Relay::move(Socket& from, Socket& to, std::size_t max, const WakeSignal* wake) {
    if (int err = injectedFault(Operation::Receive)) {
        fail(err);
        return -1;
    }
    ssize_t taken = 0;
    for (;;) {
        taken = ::splice(from.handle(), nullptr, pipe_[1], nullptr, max,
                         SPLICE_F_MOVE | SPLICE_F_NONBLOCK);
        if (taken >= 0) {
            break;
        }
        if (errno == EINTR) {
            continue;
        }
        failFromErrno();
        return -1;
    }
    if (taken == 0) {
        return 0;
    }
    std::size_t left = static_cast<std::size_t>(taken);
    // A splice into a blocking socket would wait without the wake signal: `to` does not block
    // meanwhile, and waits below as Socket::send does.
    const int flags = ::fcntl(to.handle(), F_GETFL);
    if (flags >= 0 && !(flags & O_NONBLOCK)) {
        ::fcntl(to.handle(), F_SETFL, flags | O_NONBLOCK);
    }
    const PipeSignalHeld held;
    while (left > 0) {
        ssize_t sent = ::splice(pipe_[0], nullptr, to.handle(), nullptr, left,
                                SPLICE_F_MOVE | SPLICE_F_NONBLOCK);
        if (sent > 0) {
            left -= static_cast<std::size_t>(sent);
            continue;
        }
        if (sent < 0 && errno == EINTR) {
            continue;
        }
        if (sent < 0 && errno == EAGAIN && to.valid() &&
            waitFor(to.handle(), POLLOUT, wake) == Wait::Ready) {
            continue;
        }
        drain();
        break;
    }
    if (flags >= 0 && !(flags & O_NONBLOCK)) {
        ::fcntl(to.handle(), F_SETFL, flags);
    }
    return static_cast<long>(taken);
}

std::optional<Endpoint> Socket::localEndpoint() const {
    sockaddr_in address{};
    socklen_t length = sizeof address;
    if (::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        fail(errno);
        return std::nullopt;
    }
    if (address.sin_family != AF_INET) {
        return Endpoint{};
    }
    return Endpoint{ntohl(address.sin_addr.s_addr), ntohs(address.sin_port)};
}

WaitResult waitReadable(std::span<const int> handles, const WakeSignal* wake, int timeoutMillis,
                        int watched) {
    WaitResult result;
    pollfd fds[WaitResult::kMaxHandles + 2];
    std::size_t count = std::min(handles.size(), WaitResult::kMaxHandles);
    for (std::size_t i = 0; i < count; ++i) {
        fds[i] = {handles[i], POLLIN, 0};
    }
    nfds_t total = count;
    std::size_t watchedIndex = SIZE_MAX;
    if (watched >= 0) {
        watchedIndex = total;
        fds[total++] = {watched, kFailureOnly, 0};
    }
    std::size_t wakeIndex = SIZE_MAX;
    if (wake != nullptr && wake->handle() >= 0) {
        wakeIndex = total;
        fds[total++] = {wake->handle(), POLLIN, 0};
    }
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMillis);
    int timeout = timeoutMillis;
    for (;;) {
        if (wake != nullptr && wake->raised()) {
            result.woken = true;
            return result;
        }
        int slice = timeout;
        if (wake != nullptr && wake->handle() < 0 && (slice < 0 || slice > 100)) {
            slice = 100;
        }
        int n = ::poll(fds, total, slice);
        if (n < 0 && errno != EINTR) {
            fail(errno);
            result.failed = true;
            return result;
        }
        if (n > 0) {
            bool any = false;
            for (std::size_t i = 0; i < count; ++i) {
                result.ready[i] = fds[i].fd >= 0 && fds[i].revents != 0;
                any = any || result.ready[i];
            }
            if (watchedIndex != SIZE_MAX && fds[watchedIndex].revents != 0) {
                result.watchedFailed = true;
            }
            if (wakeIndex != SIZE_MAX && fds[wakeIndex].revents != 0) {
                result.woken = true;
            }
            if (any || result.watchedFailed || result.woken) {
                return result;
            }
        }
        if (timeoutMillis >= 0) {
            auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            if (left.count() <= 0) {
                result.timedOut = true;
                return result;
            }
            timeout = static_cast<int>(left.count());
        }
    }
}

std::optional<std::uint32_t> parseDottedAddress(const std::string& text) {
    in_addr address{};
    if (text.empty() || ::inet_aton(text.c_str(), &address) == 0) {
        return std::nullopt;
    }
    return ntohl(address.s_addr);
}

std::optional<std::uint32_t> resolveIpv4(const std::string& name) {
    if (auto listed = lookupHostsFile(name)) {
        return listed;
    }
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* answer = nullptr;
    int rc = ::getaddrinfo(name.c_str(), nullptr, &hints, &answer);
    if (rc != 0 || answer == nullptr) {
        switch (rc) {
            case EAI_AGAIN:
                setLastError(kErrorTryAgain);
                break;
            case EAI_FAIL:
                setLastError(kErrorNoRecovery);
                break;
            case EAI_NODATA:
                setLastError(kErrorNoData);
                break;
            case EAI_SYSTEM:
                fail(errno);
                break;
            default:
                setLastError(kErrorHostNotFound);
                break;
        }
        if (answer != nullptr) {
            ::freeaddrinfo(answer);
        }
        return std::nullopt;
    }
    std::uint32_t address = ntohl(reinterpret_cast<sockaddr_in*>(answer->ai_addr)->sin_addr.s_addr);
    ::freeaddrinfo(answer);
    return address;
}

std::string formatAddress(std::uint32_t address) {
    return std::to_string(address >> 24) + "." + std::to_string((address >> 16) & 0xff) + "." +
           std::to_string((address >> 8) & 0xff) + "." + std::to_string(address & 0xff);
}

void setFault(Operation operation, std::function<int()> fault) {
    std::lock_guard lock(g_faultMutex);
    g_faults[static_cast<std::size_t>(operation)] = std::move(fault);
    bool any = false;
    for (const auto& f : g_faults) {
        any = any || static_cast<bool>(f);
    }
    g_anyFault.store(any, std::memory_order_release);
}

void clearFaults() {
    std::lock_guard lock(g_faultMutex);
    for (auto& f : g_faults) {
        f = nullptr;
    }
    g_anyFault.store(false, std::memory_order_release);
}

}  // namespace platform::net
