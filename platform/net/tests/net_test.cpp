#include "platform/net.h"

#include <gtest/gtest.h>
#include <sys/socket.h>

#include <cerrno>
#include <future>
#include <string>
#include <thread>
#include <vector>

namespace net = platform::net;
using namespace std::chrono_literals;

namespace {

net::Socket listenOnLoopback() {
    net::Socket s = net::Socket::createTcp();
    EXPECT_TRUE(s.bind({net::kLoopbackAddress, 0}));
    EXPECT_TRUE(s.listen(5));
    return s;
}

struct Pair {
    net::Socket near;
    net::Socket far;
};

// Closes the socket with a reset, as a client that is killed with bytes unread or that asks
// for no lingering does.
void closeWithReset(net::Socket& socket) {
    const linger now = {1, 0};
    EXPECT_EQ(::setsockopt(socket.handle(), SOL_SOCKET, SO_LINGER, &now, sizeof now), 0);
    socket.close();
}

Pair connectedPair() {
    net::Socket server = listenOnLoopback();
    Pair pair;
    pair.near = net::Socket::createTcp();
    EXPECT_TRUE(pair.near.connect(*server.localEndpoint(), nullptr));
    pair.far = server.accept(nullptr);
    EXPECT_TRUE(pair.far.valid());
    return pair;
}

}  // namespace

TEST(Net, ListensOnlyWhenBoundToLoopback) {
    net::Socket unbound = net::Socket::createTcp();
    ASSERT_TRUE(unbound.valid());
    EXPECT_FALSE(unbound.listen(5));
    EXPECT_EQ(net::lastError(), net::kErrorInvalid);

    net::Socket everywhere = net::Socket::createTcp();
    ASSERT_TRUE(everywhere.bind({0, 0}));
    EXPECT_FALSE(everywhere.listen(5));
    EXPECT_EQ(net::lastError(), net::kErrorInvalid);

    net::Socket local = listenOnLoopback();
    auto endpoint = local.localEndpoint();
    ASSERT_TRUE(endpoint);
    EXPECT_EQ(endpoint->address, net::kLoopbackAddress);
    EXPECT_NE(endpoint->port, 0);

    // A second socket cannot take the same port, even with address reuse.
    net::Socket second = net::Socket::createTcp();
    ASSERT_TRUE(second.setReuseAddress(true));
    EXPECT_FALSE(second.bind(*endpoint));
    EXPECT_EQ(net::lastError(), net::kErrorAddressInUse);
}

TEST(Net, RaisingTheWakeSignalEndsEveryWaitAtOnce) {
    net::Socket server = listenOnLoopback();
    Pair pair = connectedPair();
    Pair quiet = connectedPair();
    net::WakeSignal wake;

    auto accepted = std::async(std::launch::async, [&] { return server.accept(&wake).valid(); });
    auto waited = std::async(std::launch::async, [&] {
        int handles[] = {quiet.near.handle(), quiet.far.handle()};
        return net::waitReadable(handles, &wake, -1);
    });
    // A send that blocks on a full buffer: the far side never reads.
    auto sent = std::async(std::launch::async, [&] {
        std::vector<char> block(1 << 16, 'x');
        for (;;) {
            if (pair.far.send(block.data(), block.size(), &wake) < 0) {
                return net::lastError();
            }
        }
    });
    std::this_thread::sleep_for(50ms);
    wake.raise();
    EXPECT_FALSE(accepted.get());
    net::WaitResult result = waited.get();
    EXPECT_TRUE(result.woken);
    EXPECT_FALSE(result.ready[0] || result.ready[1]);
    EXPECT_EQ(sent.get(), net::kErrorShutDown);
    // Once raised it stays raised.
    EXPECT_TRUE(wake.raised());
    EXPECT_TRUE(net::waitReadable({}, &wake, -1).woken);
}

TEST(Net, SendToAClosedPeerFailsWithoutSignal) {
    Pair pair = connectedPair();
    pair.far.close();
    std::string data(4096, 'y');
    long n = 0;
    for (int i = 0; i < 100 && n >= 0; ++i) {
        n = pair.near.send(data.data(), data.size(), nullptr);
    }
    EXPECT_EQ(n, -1);
    int error = net::lastError();
    EXPECT_TRUE(error == net::kErrorConnectionAborted || error == net::kErrorConnectionReset)
        << error;
}

TEST(Net, ReceiveAndWaitReportDataAndEndOfStream) {
    Pair pair = connectedPair();
    int handles[] = {-1, pair.far.handle()};
    net::WaitResult idle = net::waitReadable(handles, nullptr, 20);
    EXPECT_TRUE(idle.timedOut);

    ASSERT_EQ(pair.near.send("hello", 5, nullptr), 5);
    net::WaitResult ready = net::waitReadable(handles, nullptr, -1);
    EXPECT_FALSE(ready.ready[0]);
    EXPECT_TRUE(ready.ready[1]);
    char buffer[16];
    EXPECT_EQ(pair.far.receive(buffer, sizeof buffer), 5);
    EXPECT_EQ(std::string(buffer, 5), "hello");

    pair.near.shutdownBoth();
    EXPECT_TRUE(net::waitReadable(handles, nullptr, -1).ready[1]);
    EXPECT_EQ(pair.far.receive(buffer, sizeof buffer), 0);
}

TEST(Net, AWatchedSocketWakesAWaitOnlyWhenItFailsOrIsReset) {
    Pair pair = connectedPair();
    Pair other = connectedPair();
    const int handles[] = {other.far.handle()};
    // Its bytes and the end of its stream stay unread and wake nothing.
    ASSERT_EQ(pair.near.send("hello", 5, nullptr), 5);
    pair.near.shutdownSend();
    net::WaitResult quiet = net::waitReadable(handles, nullptr, 50, pair.far.handle());
    EXPECT_TRUE(quiet.timedOut);
    EXPECT_FALSE(quiet.watchedFailed);
    // The other handles are waited for as ever.
    ASSERT_EQ(other.near.send("x", 1, nullptr), 1);
    net::WaitResult ready = net::waitReadable(handles, nullptr, 5000, pair.far.handle());
    EXPECT_TRUE(ready.ready[0]);
    EXPECT_FALSE(ready.watchedFailed);
    // A reset wakes the wait, and so does ending both directions of the watched socket.
    closeWithReset(pair.near);
    net::WaitResult reset = net::waitReadable({}, nullptr, 5000, pair.far.handle());
    EXPECT_TRUE(reset.watchedFailed);
    EXPECT_FALSE(reset.timedOut);
    other.far.shutdownBoth();
    EXPECT_TRUE(net::waitReadable({}, nullptr, 5000, other.far.handle()).watchedFailed);
}

// The pieces of a vectored send arrive in order as one stream, empty ones skipped; a receive
// that does not wait says so when nothing has arrived, and otherwise reads like receive.
TEST(Net, AVectoredSendAndAReceiveWithoutWait) {
    Pair pair = connectedPair();
    char buffer[4096];
    EXPECT_EQ(pair.far.receiveArrived(buffer, sizeof buffer), -1);
    EXPECT_EQ(net::lastError(), net::kErrorWouldBlock);

    const std::string body(3000, 'b');
    const std::string_view pieces[] = {"HTTP/1.1 200 OK\r\n\r\n", "", body};
    const long sent = pair.near.send(pieces, nullptr);
    ASSERT_EQ(sent, static_cast<long>(19 + body.size()));
    std::string got;
    while (got.size() < static_cast<std::size_t>(sent)) {
        int handles[] = {pair.far.handle()};
        ASSERT_TRUE(net::waitReadable(handles, nullptr, 5000).ready[0]);
        const long n = pair.far.receiveArrived(buffer, sizeof buffer);
        ASSERT_GT(n, 0);
        got.append(buffer, static_cast<std::size_t>(n));
    }
    EXPECT_EQ(got, "HTTP/1.1 200 OK\r\n\r\n" + body);

    pair.near.shutdownBoth();
    int handles[] = {pair.far.handle()};
    ASSERT_TRUE(net::waitReadable(handles, nullptr, 5000).ready[0]);
    EXPECT_EQ(pair.far.receiveArrived(buffer, sizeof buffer), 0);
    pair.far.close();
    EXPECT_EQ(pair.near.send(pieces, nullptr), -1) << "a closed socket refuses the send";
}

TEST(Net, ConnectToAClosedPortIsRefused) {
    net::Endpoint endpoint;
    {
        net::Socket probe = listenOnLoopback();
        endpoint = *probe.localEndpoint();
    }
    net::Socket s = net::Socket::createTcp();
    EXPECT_FALSE(s.connect(endpoint, nullptr));
    EXPECT_EQ(net::lastError(), net::kErrorConnectionRefused);
}

TEST(Net, AConnectToASiteThatDropsItsPacketsIsBounded) {
    // A listener whose queue is full drops further connection attempts unanswered.
    net::Socket full = net::Socket::createTcp();
    ASSERT_TRUE(full.bind({net::kLoopbackAddress, 0}));
    ASSERT_TRUE(full.listen(0));
    net::Socket queued = net::Socket::createTcp();
    ASSERT_TRUE(queued.connect(*full.localEndpoint(), nullptr));

    auto start = std::chrono::steady_clock::now();
    net::Socket timed = net::Socket::createTcp();
    EXPECT_FALSE(timed.connect(*full.localEndpoint(), nullptr, 200, -1));
    EXPECT_EQ(net::lastError(), net::kErrorTimedOut);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);

    // The client the connection is made for ends its sending side: it may still wait for
    // its answer, and the connect goes on to its bound. Once the client's socket is reset,
    // the connect ends at once.
    Pair client = connectedPair();
    client.far.shutdownSend();
    start = std::chrono::steady_clock::now();
    net::Socket waiting = net::Socket::createTcp();
    EXPECT_FALSE(waiting.connect(*full.localEndpoint(), nullptr, 200, client.near.handle()));
    EXPECT_EQ(net::lastError(), net::kErrorTimedOut);
    EXPECT_GE(std::chrono::steady_clock::now() - start, 200ms);
    auto leaving = std::async(std::launch::async, [&client] {
        std::this_thread::sleep_for(100ms);
        closeWithReset(client.far);
    });
    start = std::chrono::steady_clock::now();
    net::Socket watched = net::Socket::createTcp();
    EXPECT_FALSE(watched.connect(*full.localEndpoint(), nullptr, -1, client.near.handle()));
    EXPECT_EQ(net::lastError(), net::kErrorConnectionAborted);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
    leaving.get();

    // A client that stays and a time to spare change nothing for a site that answers.
    Pair staying = connectedPair();
    net::Socket server = listenOnLoopback();
    net::Socket made = net::Socket::createTcp();
    EXPECT_TRUE(made.connect(*server.localEndpoint(), nullptr, 5000, staying.near.handle()));
}

TEST(Net, ARelayMovesBytesSocketToSocketAndDropsThemWhenTheTargetIsGone) {
    Pair source = connectedPair();
    Pair target = connectedPair();
    net::Relay relay(1024 * 1024);
    ASSERT_TRUE(relay.valid());
    std::string bytes(300 * 1024, 'x');
    for (std::size_t i = 0; i < bytes.size(); i += 4093) {
        bytes[i] = static_cast<char>('a' + i % 26);
    }
    auto writer = std::async(std::launch::async, [&] {
        for (std::size_t at = 0; at < bytes.size();) {
            long n = source.far.send(bytes.data() + at, bytes.size() - at, nullptr);
            ASSERT_GT(n, 0);
            at += static_cast<std::size_t>(n);
        }
        source.far.shutdownBoth();
    });
    std::string received;
    auto reader = std::async(std::launch::async, [&] {
        std::vector<char> buffer(65536);
        for (long n; received.size() < bytes.size() &&
                     (n = target.far.receive(buffer.data(), buffer.size())) > 0;) {
            received.append(buffer.data(), static_cast<std::size_t>(n));
        }
    });
    // Never more than asked: what follows stays in the source socket.
    std::size_t moved = 0;
    for (long n; (n = relay.move(source.near, target.near, 100 * 1024, nullptr)) > 0;) {
        EXPECT_LE(n, 100 * 1024);
        moved += static_cast<std::size_t>(n);
    }
    writer.get();
    reader.get();
    EXPECT_EQ(moved, bytes.size());
    EXPECT_EQ(received, bytes);

    // The target's peer is gone: the bytes are taken and dropped, and no signal ends the
    // process.
    Pair more = connectedPair();
    target.far.close();
    ASSERT_GT(more.far.send("gone", 4, nullptr), 0);
    std::this_thread::sleep_for(50ms);
    target.near.send("x", 1, nullptr);  // the peer answers with a reset
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(relay.move(more.near, target.near, 1024, nullptr), 4);
    more.far.close();
    EXPECT_EQ(relay.move(more.near, target.near, 1024, nullptr), 0);
}

TEST(Net, AddressesAndNames) {
    struct Case {
        const char* text;
        std::optional<std::uint32_t> address;
    };
    for (const Case& c : {Case{"127.0.0.1", 0x7f000001u}, Case{"10.1.2.3", 0x0a010203u},
                          Case{"127.1", 0x7f000001u}, Case{"255.255.255.255", 0xffffffffu},
                          Case{"", std::nullopt}, Case{"host.example", std::nullopt},
                          Case{"1.2.3.4.5", std::nullopt}, Case{"300.1.1.1", std::nullopt}}) {
        EXPECT_EQ(net::parseDottedAddress(c.text), c.address) << c.text;
    }
    EXPECT_EQ(net::formatAddress(0x0a010203u), "10.1.2.3");
    EXPECT_EQ(net::resolveIpv4("localhost"), net::kLoopbackAddress);
}

TEST(Net, InjectedFaultsFailTheCallWithTheirError) {
    net::setFault(net::Operation::Create, [] { return ENFILE; });
    EXPECT_FALSE(net::Socket::createTcp().valid());
    EXPECT_EQ(net::lastError(), net::kErrorTooManyFiles);
    net::clearFaults();
    EXPECT_TRUE(net::Socket::createTcp().valid());

    Pair pair = connectedPair();
    net::setFault(net::Operation::Send, [] { return ENOBUFS; });
    EXPECT_EQ(pair.near.send("x", 1, nullptr), -1);
    EXPECT_EQ(net::lastError(), net::kErrorNoBuffers);
    net::clearFaults();
    EXPECT_EQ(pair.near.send("x", 1, nullptr), 1);
}

TEST(Net, ErrorNumbering) {
    struct Case {
        int err;
        int code;
    };
    for (const Case& c : {Case{0, 0}, Case{EACCES, 10013}, Case{EINVAL, 10022}, Case{EAGAIN, 10035},
                          Case{ENOTSOCK, 10038}, Case{ECONNRESET, 10054}, Case{ENOBUFS, 10055},
                          Case{ENOTCONN, 10057}, Case{ESHUTDOWN, 10058}, Case{ECONNREFUSED, 10061},
                          Case{EPIPE, 10053}}) {
        EXPECT_EQ(net::errorFromErrno(c.err), c.code) << c.err;
    }
}
