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
    void SetUp() override { makeEngine(EngineBehaviour{}); }
    void TearDown() override {
        net::clearFaults();
        EXPECT_TRUE(waitForNoConnections(*engine));
    }

    std::shared_ptr<ProxyEngine> makeEngine(EngineBehaviour behaviour, int port = 0) {
        engine = std::make_shared<ProxyEngine>(behaviour, hooks);
        ProxySettings s = engine->settings();
        s.PopupPort = port;
        engine->setSettings(s);
        return engine;
    }

    bool waitForLive(int count) {
        for (int i = 0; i < 2000 && engine->liveConnections() != count; ++i) {
            std::this_thread::sleep_for(5ms);
        }
        return engine->liveConnections() == count;
    }

    std::shared_ptr<RecordingHooks> hooks = std::make_shared<RecordingHooks>();
    std::shared_ptr<ProxyEngine> engine;
};

}  // namespace

TEST_F(ListenerTest, ServesOnLoopbackAndStopEndsEveryConnectionAtOnce) {
    const std::string reply = "HTTP/1.0 200 OK\r\nContent-Type: image/gif\r\n\r\nGIF";
    auto origin = scriptedOrigin({reply});
    ProxyListener listener(engine);
    ASSERT_EQ(listener.Start(), 1);
    ASSERT_NE(listener.listenSocket(), -1);
    const auto port = listener.boundPort();
    ASSERT_NE(port, 0);
    EXPECT_GT(engine->defaultReceiveSize(), 0);
    EXPECT_GT(engine->defaultSendSize(), 0);

    net::Socket client = connectTo(port);
    sendAll(client,
            "GET http://127.0.0.1:" + std::to_string(origin->port()) + "/ HTTP/1.0\r\n\r\n");
    EXPECT_EQ(readToEnd(client), reply);

    std::vector<net::Socket> idle;
    for (int i = 0; i < 3; ++i) {
        idle.push_back(connectTo(port));
    }
    ASSERT_TRUE(waitForLive(3));
    EXPECT_TRUE(engine->connectionsAccepted());
    EXPECT_EQ(listener.Stop(), 1);
    EXPECT_EQ(listener.listenSocket(), -1);
    for (auto& socket : idle) {
        EXPECT_TRUE(closedWithin(socket));
    }
    EXPECT_TRUE(waitForNoConnections(*engine));
    EXPECT_FALSE(engine->connectionsAccepted());
    EXPECT_FALSE(connectTo(port).valid());
    // A second Stop has nothing left to do.
    EXPECT_EQ(listener.Stop(), 1);
}

TEST_F(ListenerTest, StopBeforeStartTouchesNothing) {
    ProxyListener listener(engine);
    EXPECT_EQ(listener.Stop(), 1);
    EXPECT_EQ(listener.listenSocket(), -1);
    EXPECT_EQ(listener.Start(), 1);
    EXPECT_EQ(listener.Stop(), 1);
}

TEST_F(ListenerTest, StartingAgainClosesTheOldSocketAndItsConnections) {
    makeEngine(EngineBehaviour{}, closedPort());
    ProxyListener listener(engine);
    ASSERT_EQ(listener.Start(), 1);
    net::Socket old = connectTo(listener.boundPort());
    ASSERT_TRUE(waitForLive(1));
    // The same port is bound again.
    ASSERT_EQ(listener.Start(), 1);
    EXPECT_TRUE(closedWithin(old));
    net::Socket fresh = connectTo(listener.boundPort());
    EXPECT_TRUE(fresh.valid());
    EXPECT_TRUE(waitForLive(1));
    listener.Stop();
}

TEST_F(ListenerTest, FailedStartsReportTheirText) {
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
        bool box;
    };
    const EngineBehaviour ad;
    const EngineBehaviour veil = strictBehaviour();
    const auto none = net::Operation::Accept;  // no fault injected for these
    const std::vector<Case> cases = {
        {"port in use", ad, busy, none, 0, "Error creating blocking socket.\n\nerror 10048", false},
        {"port in use, surfer", veil, busy, none, 0, "Error creating listen socket.\n\nerror 10048",
         false},
        {"port out of range", ad, 70000, none, 0, "Error creating blocking socket.\n\nerror 10022",
         false},
        {"no socket", ad, 0, net::Operation::Create, EMFILE,
         "Unable to create listen socket.\n\nerror 10024", false},
        {"no socket, surfer", veil, 0, net::Operation::Create, EMFILE,
         "Unable to create listen socket.\n\nerror 10024", true},
        {"listen refused", ad, 0, net::Operation::Listen, EOPNOTSUPP,
         "Error creating listen socket.\n\nerror 10045", false},
    };
    for (const Case& c : cases) {
        hooks = std::make_shared<RecordingHooks>();
        makeEngine(c.behaviour, c.port);
        if (c.err != 0) {
            net::setFault(c.fault, [err = c.err] { return err; });
        }
        ProxyListener listener(engine);
        EXPECT_EQ(listener.Start(), 0) << c.name;
        net::clearFaults();
        EXPECT_EQ(hooks->listenerErrors(), std::vector<std::string>{c.text}) << c.name;
        auto boxes = hooks->messageBoxes();
        if (c.box) {
            ASSERT_EQ(boxes.size(), 1u) << c.name;
            EXPECT_EQ(boxes[0].first, c.text);
            EXPECT_EQ(boxes[0].second, "Socket");
        } else {
            EXPECT_TRUE(boxes.empty()) << c.name;
        }
        EXPECT_EQ(listener.Stop(), 1);
        EXPECT_EQ(listener.listenSocket(), -1);
    }
}

TEST_F(ListenerTest, AConnectionWithoutThreadIsRefusedAndTheNextIsServed) {
    engine->setThreadStartFault([] { return true; });
    ProxyListener listener(engine);
    ASSERT_EQ(listener.Start(), 1);
    net::Socket first = connectTo(listener.boundPort());
    EXPECT_TRUE(closedWithin(first));
    EXPECT_EQ(hooks->listenerErrors(), std::vector<std::string>{kThreadStartFailedText});
    engine->setThreadStartFault(nullptr);
    net::Socket second = connectTo(listener.boundPort());
    sendAll(second, "GET http://127.0.0.1:" + std::to_string(closedPort()) + "/ HTTP/1.0\r\n\r\n");
    EXPECT_EQ(readToEnd(second), std::string(kConnectFailedReply));
    EXPECT_TRUE(waitForNoConnections(*engine));
    EXPECT_EQ(listener.Stop(), 1);
}

TEST_F(ListenerTest, DestroyingTheListenerEndsItsConnections) {
    net::Socket client;
    {
        ProxyListener listener(engine);
        ASSERT_EQ(listener.Start(), 1);
        client = connectTo(listener.boundPort());
        ASSERT_TRUE(waitForLive(1));
    }
    EXPECT_TRUE(closedWithin(client));
    EXPECT_TRUE(waitForNoConnections(*engine));
}

namespace {

// Takes its time over the last hook of a connection and notes what it saw then.
class SlowClosingHooks : public RecordingHooks {
  public:
    void OnConnectionStatus(int kind, std::uint32_t) override {
        if (kind != kStatusRequestSent || engine == nullptr) {
            return;
        }
        std::this_thread::sleep_for(100ms);
        liveDuringLastHook.store(engine->liveConnections());
        lastHookDone.store(true);
    }
    ProxyEngine* engine = nullptr;
    std::atomic<int> liveDuringLastHook{-1};
    std::atomic<bool> lastHookDone{false};
};

}  // namespace

TEST_F(ListenerTest, StopReturnsOnlyAfterTheLastHookAndTheCountDropsAfterIt) {
    auto slow = std::make_shared<SlowClosingHooks>();
    engine = std::make_shared<ProxyEngine>(EngineBehaviour{}, slow);
    slow->engine = engine.get();
    ProxyListener listener(engine);
    ASSERT_EQ(listener.Start(), 1);
    net::Socket client = connectTo(listener.boundPort());
    ASSERT_TRUE(waitForLive(1));
    EXPECT_EQ(listener.Stop(), 1);
    EXPECT_TRUE(slow->lastHookDone.load());
    EXPECT_EQ(slow->liveDuringLastHook.load(), 1);
    EXPECT_EQ(engine->liveConnections(), 0);
}

TEST(HeapTrimmer, RequestsWithinTheDelayShareOneTrim) {
    HeapTrimmer trimmer(50ms);
    trimmer.Request();
    trimmer.Request();
    std::this_thread::sleep_for(20ms);
    trimmer.Request();
    for (int i = 0; i < 100 && trimmer.trims() == 0; ++i) {
        std::this_thread::sleep_for(10ms);
    }
    std::this_thread::sleep_for(150ms);
    EXPECT_EQ(trimmer.trims(), 1);
    trimmer.Request();
    for (int i = 0; i < 100 && trimmer.trims() == 1; ++i) {
        std::this_thread::sleep_for(10ms);
    }
    EXPECT_EQ(trimmer.trims(), 2);
    // A trim still scheduled when the trimmer goes is dropped without waiting for it.
    auto start = std::chrono::steady_clock::now();
    {
        HeapTrimmer later(10s);
        later.Request();
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
}
