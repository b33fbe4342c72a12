// The listener on 127.0.0.1: start, stop, restart, failures and the accept thread.
#include "proxyengine/listener.h"
#include "proxyengine/heap_trimmer.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "proxyengine/testing/support.h"

using namespace proxyengine;
using namespace testsupport;

namespace {

class ListenerTest : public ::testing::Test {
  protected:
    void SetUp() override { MakeEngine(EngineBehaviour{}); }
    void TearDown() override {
        net::clearFaults();
        EXPECT_TRUE(WaitForNoConnections(*engine_));
    }

    std::shared_ptr<ProxyEngine> MakeEngine(EngineBehaviour behaviour, int port = 0) {
        engine_ = RecordingEngine(behaviour, std::make_shared<RecordingHooks>(), diagnostics_);
        ProxySettings s = engine_->Settings();
        s.PopupPort = port;
        engine_->SetSettings(s);
        return engine_;
    }

    bool WaitForLive(int count) {
        for (int i = 0; i < 2000 && engine_->LiveConnections() != count; ++i) {
            std::this_thread::sleep_for(5ms);
        }
        return engine_->LiveConnections() == count;
    }

    std::shared_ptr<RecordingDiagnostics> diagnostics_ = std::make_shared<RecordingDiagnostics>();
    std::shared_ptr<ProxyEngine> engine_;
};

}  // namespace

TEST_F(ListenerTest, ServesOnLoopbackAndStopEndsEveryConnectionAtOnce) {
    const std::string reply = "HTTP/1.0 200 OK\r\nContent-Type: image/gif\r\n\r\nGIF";
    auto origin = ScriptedOrigin({reply});
    ProxyListener listener(engine_);
    ASSERT_EQ(listener.Start(), 1);
    ASSERT_NE(listener.ListenSocket(), -1);
    const auto port = listener.BoundPort();
    ASSERT_NE(port, 0);
    EXPECT_GT(engine_->DefaultReceiveSize(), 0);
    EXPECT_GT(engine_->DefaultSendSize(), 0);

    net::Socket client = ConnectTo(port);
    SendAll(client,
            "GET http://127.0.0.1:" + std::to_string(origin->Port()) + "/ HTTP/1.0\r\n\r\n");
    EXPECT_EQ(ReadToEnd(client), reply);

    std::vector<net::Socket> idle;
    for (int i = 0; i < 3; ++i) {
        idle.push_back(ConnectTo(port));
    }
    ASSERT_TRUE(WaitForLive(3));
    EXPECT_TRUE(engine_->ConnectionsAccepted());
    EXPECT_EQ(listener.Stop(), 1);
    EXPECT_EQ(listener.ListenSocket(), -1);
    for (auto& socket : idle) {
        EXPECT_TRUE(ClosedWithin(socket));
    }
    EXPECT_TRUE(WaitForNoConnections(*engine_));
    EXPECT_FALSE(engine_->ConnectionsAccepted());
    EXPECT_FALSE(ConnectTo(port).valid());
    // A second Stop has nothing left to do.
    EXPECT_EQ(listener.Stop(), 1);
}

TEST_F(ListenerTest, StopBeforeStartTouchesNothing) {
    ProxyListener listener(engine_);
    EXPECT_EQ(listener.Stop(), 1);
    EXPECT_EQ(listener.ListenSocket(), -1);
    EXPECT_EQ(listener.Start(), 1);
    EXPECT_EQ(listener.Stop(), 1);
}

TEST_F(ListenerTest, StartingAgainClosesTheOldSocketAndItsConnections) {
    MakeEngine(EngineBehaviour{}, ClosedPort());
    ProxyListener listener(engine_);
    ASSERT_EQ(listener.Start(), 1);
    net::Socket old = ConnectTo(listener.BoundPort());
    ASSERT_TRUE(WaitForLive(1));
    // The same port is bound again.
    ASSERT_EQ(listener.Start(), 1);
    EXPECT_TRUE(ClosedWithin(old));
    net::Socket fresh = ConnectTo(listener.BoundPort());
    EXPECT_TRUE(fresh.valid());
    EXPECT_TRUE(WaitForLive(1));
    listener.Stop();
}

TEST_F(ListenerTest, FailedStartsReportTheirTextAndWhatFailed) {
    net::Socket occupant = net::Socket::createTcp();
    ASSERT_TRUE(occupant.bind({net::kLoopbackAddress, 0}));
    ASSERT_TRUE(occupant.listen(1));
    const int busy = occupant.localEndpoint()->port;
    struct Case {
        const char* name;
        EngineBehaviour behaviour;
        int port;
        net::Operation fault;
        int err;
        std::string text;
        ListenerFailure failure;
    };
    const EngineBehaviour ad;
    const EngineBehaviour veil = StrictBehaviour();
    const auto none = net::Operation::Accept;  // no fault injected for these
    const auto unbound = ListenerFailure::NotListening;
    const std::vector<Case> cases = {
        {"port in use", ad, busy, none, 0, "Error creating blocking socket.\n\nerror 10048",
         unbound},
        {"port in use, surfer", veil, busy, none, 0, "Error creating listen socket.\n\nerror 10048",
         unbound},
        {"port out of range", ad, 70000, none, 0, "Error creating blocking socket.\n\nerror 10022",
         unbound},
        {"no socket", ad, 0, net::Operation::Create, EMFILE,
         "Unable to create listen socket.\n\nerror 10024", ListenerFailure::SocketNotCreated},
        {"listen refused", ad, 0, net::Operation::Listen, EOPNOTSUPP,
         "Error creating listen socket.\n\nerror 10045", unbound},
    };
    for (const Case& c : cases) {
        diagnostics_ = std::make_shared<RecordingDiagnostics>();
        MakeEngine(c.behaviour, c.port);
        if (c.err != 0) {
            net::setFault(c.fault, [err = c.err] { return err; });
        }
        ProxyListener listener(engine_);
        EXPECT_EQ(listener.Start(), 0) << c.name;
        net::clearFaults();
        auto errors = diagnostics_->ListenerErrors();
        ASSERT_EQ(errors.size(), 1u) << c.name;
        EXPECT_EQ(errors[0].text, c.text) << c.name;
        EXPECT_EQ(errors[0].failure, c.failure) << c.name;
        EXPECT_EQ(listener.Stop(), 1);
        EXPECT_EQ(listener.ListenSocket(), -1);
    }
}

TEST_F(ListenerTest, AConnectionWithoutThreadIsRefusedAndTheNextIsServed) {
    engine_->SetThreadStartFault([] { return true; });
    ProxyListener listener(engine_);
    ASSERT_EQ(listener.Start(), 1);
    net::Socket first = ConnectTo(listener.BoundPort());
    EXPECT_TRUE(ClosedWithin(first));
    auto errors = diagnostics_->ListenerErrors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].text, kThreadStartFailedText);
    EXPECT_EQ(errors[0].failure, ListenerFailure::ThreadNotStarted);
    engine_->SetThreadStartFault(nullptr);
    net::Socket second = ConnectTo(listener.BoundPort());
    SendAll(second, "GET http://127.0.0.1:" + std::to_string(ClosedPort()) + "/ HTTP/1.0\r\n\r\n");
    EXPECT_EQ(ReadToEnd(second), std::string(kConnectFailedReply));
    EXPECT_TRUE(WaitForNoConnections(*engine_));
    EXPECT_EQ(listener.Stop(), 1);
}

TEST_F(ListenerTest, DestroyingTheListenerEndsItsConnections) {
    net::Socket client;
    {
        ProxyListener listener(engine_);
        ASSERT_EQ(listener.Start(), 1);
        client = ConnectTo(listener.BoundPort());
        ASSERT_TRUE(WaitForLive(1));
    }
    EXPECT_TRUE(ClosedWithin(client));
    EXPECT_TRUE(WaitForNoConnections(*engine_));
}

namespace {

// Takes its time over the last report of a connection and notes what it saw then.
class SlowClosingDiagnostics : public RecordingDiagnostics {
  public:
    void OnConnectionStatus(ConnectionStatus kind, std::uint32_t) override {
        if (kind != ConnectionStatus::RequestSent || engine == nullptr) {
            return;
        }
        std::this_thread::sleep_for(100ms);
        liveDuringLastHook.store(engine->LiveConnections());
        lastHookDone.store(true);
    }
    ProxyEngine* engine = nullptr;
    std::atomic<int> liveDuringLastHook{-1};
    std::atomic<bool> lastHookDone{false};
};

}  // namespace

TEST_F(ListenerTest, StopReturnsOnlyAfterTheLastHookAndTheCountDropsAfterIt) {
    auto slow = std::make_shared<SlowClosingDiagnostics>();
    engine_ = std::make_shared<ProxyEngine>(EngineBehaviour{}, nullptr, slow);
    slow->engine = engine_.get();
    ProxyListener listener(engine_);
    ASSERT_EQ(listener.Start(), 1);
    net::Socket client = ConnectTo(listener.BoundPort());
    ASSERT_TRUE(WaitForLive(1));
    EXPECT_EQ(listener.Stop(), 1);
    EXPECT_TRUE(slow->lastHookDone.load());
    EXPECT_EQ(slow->liveDuringLastHook.load(), 1);
    EXPECT_EQ(engine_->LiveConnections(), 0);
}

TEST(HeapTrimmer, RequestsWithinTheDelayShareOneTrim) {
    HeapTrimmer trimmer(50ms);
    trimmer.Request();
    trimmer.Request();
    std::this_thread::sleep_for(20ms);
    trimmer.Request();
    for (int i = 0; i < 100 && trimmer.Trims() == 0; ++i) {
        std::this_thread::sleep_for(10ms);
    }
    std::this_thread::sleep_for(150ms);
    EXPECT_EQ(trimmer.Trims(), 1);
    trimmer.Request();
    for (int i = 0; i < 100 && trimmer.Trims() == 1; ++i) {
        std::this_thread::sleep_for(10ms);
    }
    EXPECT_EQ(trimmer.Trims(), 2);
    // A trim still scheduled when the trimmer goes is dropped without waiting for it.
    auto start = std::chrono::steady_clock::now();
    {
        HeapTrimmer later(10s);
        later.Request();
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
}
