// The listener and its accept thread.
#include "proxyengine/listener.h"

#include <condition_variable>
#include <mutex>
#include <new>
#include <thread>

#include "platform/clock.h"
#include "proxyengine/connection.h"

namespace proxyengine {

namespace net = platform::net;
namespace clock = platform::clock;
using namespace std::chrono_literals;

// Shared between the listener and its accept thread. The flag stays set once signalled, so a stop
// that comes before the wait is not missed, and each Start needs a new state.
struct ProxyListener::AcceptState {
    std::mutex mutex;
    std::condition_variable changed;
    bool stopSignalled = false;

    void SignalStop() {
        std::lock_guard lock(mutex);
        stopSignalled = true;
        changed.notify_all();
    }
    void WaitForStop() {
        std::unique_lock lock(mutex);
        changed.wait(lock, [this] { return stopSignalled; });
    }
};

ProxyListener::ProxyListener(std::shared_ptr<ProxyEngine> engine) : engine_(std::move(engine)) {}

ProxyListener::~ProxyListener() {
    // An exception leaving a destructor would end the process, so failures while closing or
    // joining are swallowed.
    try {
        CloseListenSocket();
        if (engine_->ConnectionsAccepted()) {
            clock::sleep(1000ms);
        }
        JoinThreads();
    } catch (...) {
    }
}

void ProxyListener::CloseListenSocket() {
    if (socket_) {
        // The link is closed before the socket is shut down, so that the accept loop, once woken,
        // finds IsOpen false and ends instead of accepting again.
        link_->Close();
        socket_->shutdownBoth();
        // The accept thread holds the socket until it has left its wait; the descriptor is
        // closed when the last holder lets go.
        socket_.reset();
        // Stop reads -1 as nothing left to stop.
        handle_.store(-1);
    }
    clock::sleep(500ms);
}

// The order matters. The accept thread sits in WaitForStop before it ends, so it must be signalled
// before it is joined; and it must be gone before the connection threads are joined, because it is
// the one that starts them.
void ProxyListener::JoinThreads() {
    if (acceptState_) {
        acceptState_->SignalStop();
    }
    if (acceptThread_.joinable()) {
        acceptThread_.join();
    }
    if (link_) {
        link_->JoinConnectionThreads();
    }
    acceptState_.reset();
}

// Returns 1 when the accept thread runs and 0 otherwise. A listener that already has a socket is
// shut down completely first, so calling it again restarts it.
int ProxyListener::Start() {
    ProxyDiagnostics& diagnostics = engine_->Diagnostics();
    const EngineBehaviour& behaviour = engine_->Behaviour();
    if (socket_) {
        CloseListenSocket();
        JoinThreads();
    }
    const ProxySettings settings = engine_->Settings();
    auto errorText = [&diagnostics](const char* prefix) {
        std::string detail;
        diagnostics.GetSocketErrorText(detail);
        return std::string(prefix) + "\n\n" + detail;
    };

    auto socket = std::make_shared<net::Socket>(net::Socket::createTcp());
    if (!socket->valid()) {
        diagnostics.ReportListenerError(errorText("Unable to create listen socket."),
                                        ListenerFailure::SocketNotCreated);
        return 0;
    }
    engine_->SetDefaultSizes(socket->receiveBufferSize().value_or(0),
                             socket->sendBufferSize().value_or(0));
    socket->setReuseAddress(true);
    bool bound = false;
    // Checked before the cast, which would turn 65536 into 0. Port 0 itself is allowed: the system
    // then picks a port, and port_ gets the real number from the socket below.
    if (settings.PopupPort >= 0 && settings.PopupPort <= 65535) {
        bound =
            socket->bind({net::kLoopbackAddress, static_cast<std::uint16_t>(settings.PopupPort)});
    } else {
        // No bind call was made that could set an error, so one is set for the report to read.
        net::setLastError(net::kErrorInvalid);
    }
    if (!socket->setBlocking(true)) {
        diagnostics.NoteSocketError(socket->handle());
    }
    // Either the bind is the first test, or it counts together with listen; a socket that is
    // not bound never listens.
    const bool firstTest = behaviour.bindFailure == BindFailureText::BlockingSocket ? bound : true;
    bool listening = false;
    if (firstTest && bound) {
        listening = socket->listen(behaviour.listenBacklog);
    }
    // Stored even when listening failed, so that a later Stop or Start finds the socket and closes
    // it.
    socket_ = socket;
    handle_.store(socket->handle());
    link_ = std::make_shared<ListenerLink>();
    link_->FillReserve();
    if (!listening) {
        // With BindFailureText::BlockingSocket a failed bind is reported as the blocking socket
        // error; a failed listen, or a failed bind under another setting, gets the listen text.
        diagnostics.ReportListenerError(errorText(firstTest ? "Error creating listen socket."
                                                            : "Error creating blocking socket."),
                                        ListenerFailure::NotListening);
        return 0;
    }
    port_ = socket->localEndpoint().value_or(net::Endpoint{}).port;
    acceptState_ = std::make_shared<AcceptState>();
    try {
        // The thread gets its own shared pointers, so the objects outlast the members that
        // CloseListenSocket and JoinThreads reset.
        acceptThread_ = std::thread(AcceptThreadProc, engine_, acceptState_, socket_, link_);
    } catch (...) {
        acceptState_.reset();
        return 0;
    }
    return 1;
}

int ProxyListener::Stop() {
    if (handle_.load() == -1) {
        return 1;
    }
    if (acceptState_) {
        acceptState_->SignalStop();
    }
    CloseListenSocket();
    JoinThreads();
    return 1;
}

void AcceptThreadProc(std::shared_ptr<ProxyEngine> engine,
                      std::shared_ptr<ProxyListener::AcceptState> state,
                      std::shared_ptr<net::Socket> socket, std::shared_ptr<ListenerLink> link) {
    try {
        while (link->IsOpen()) {
            net::Socket accepted = socket->accept(&link->Wake());
            if (!accepted.valid()) {
                // At the open-file limit room is made (a reserved descriptor now, a waiting
                // connection ended); without reserve, or out of memory, the system gets a
                // moment instead of a spinning loop.
                if (link->IsOpen() && net::lastError() == net::kErrorTooManyFiles &&
                    link->MakeRoom()) {
                    continue;
                }
                // After a shutdown the loop condition decides at once, without the pause.
                if (link->IsOpen() && net::lastError() != net::kErrorShutDown) {
                    std::this_thread::sleep_for(10ms);
                }
                continue;
            }
            if (!accepted.setBlocking(true)) {
                engine->Diagnostics().NoteSocketError(accepted.handle());
            }
            engine->SetConnectionsAccepted(true);
            // std::function needs a copyable callable, so the socket is held through a shared
            // pointer. That also keeps it within reach here for closing when no thread starts.
            auto browser = std::make_shared<net::Socket>(std::move(accepted));
            bool started = false;
            if (!engine->ThreadStartFails()) {
                try {
                    started = link->StartConnectionThread(
                        [engine, link, browser] {
                            ConnectionThreadProc(engine, link, std::move(*browser));
                        },
                        kConnectionStackBytes);
                } catch (const std::bad_alloc&) {
                }
            }
            if (!started) {
                // No thread for this connection: only it is refused, and the listener goes
                // on accepting.
                engine->Diagnostics().ReportListenerError(kThreadStartFailedText,
                                                          ListenerFailure::ThreadNotStarted);
                browser->close();
            }
            // The reserve given up for earlier connections is taken back where there is room.
            link->FillReserve();
        }
        // This thread's hold on the listening socket goes before the wait, so that the descriptor
        // is not kept open until the stop.
        socket.reset();
        state->WaitForStop();
        int live = engine->LiveConnections();
        // Waits up to ten seconds for each connection live at the start: with 3 there are at most
        // 30 sleeps, fewer once none is left.
        for (int i = 0; i < live * 10 && engine->LiveConnections() > 0; ++i) {
            clock::sleep(1000ms);
        }
    } catch (...) {
    }
    // Placed after the handler, so the flag is cleared however the loop ended.
    engine->SetConnectionsAccepted(false);
}

}  // namespace proxyengine
