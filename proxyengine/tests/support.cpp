#include "proxyengine/testing/support.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/clock.h"
#include "platform/text.h"
#include "proxyengine/body_filter.h"
#include "proxyengine/http_text.h"

namespace testsupport {

using namespace proxyengine;

namespace {

// The engine's prescribed pauses (500 ms, 1000 ms, the drains) run at a hundredth of their
// length in the tests. Installed for the whole run and never removed, since detached accept
// threads may still sleep on it while the process ends.
[[maybe_unused]] const auto* g_scaledClock =
    new platform::clock::ScopedSource(platform::clock::makeSystemSource(0.01));

std::chrono::steady_clock::time_point DeadlineAfter(std::chrono::milliseconds limit) {
    return std::chrono::steady_clock::now() + limit;
}

int MillisLeft(std::chrono::steady_clock::time_point deadline) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

}  // namespace

bool SendAll(net::Socket& socket, std::string_view bytes) {
    while (!bytes.empty()) {
        long n = socket.send(bytes.data(), bytes.size(), nullptr);
        if (n <= 0) {
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

std::string ReadUntil(net::Socket& socket, const std::function<bool(const std::string&)>& done,
                      std::chrono::milliseconds limit) {
    std::string bytes;
    auto deadline = DeadlineAfter(limit);
    char buffer[65536];
    while (!done(bytes)) {
        int handles[] = {socket.handle()};
        int left = MillisLeft(deadline);
        if (left == 0) {
            break;
        }
        auto ready = net::waitReadable(handles, nullptr, left);
        if (!ready.ready[0]) {
            break;
        }
        long n = socket.receive(buffer, sizeof buffer);
        if (n <= 0) {
            break;
        }
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
    return bytes;
}

std::string ReadHeader(net::Socket& socket) {
    std::string bytes;
    char c;
    auto deadline = DeadlineAfter(kPatience);
    while (!proxyengine::HasBlankLine(bytes)) {
        int handles[] = {socket.handle()};
        int left = MillisLeft(deadline);
        if (left == 0 || !net::waitReadable(handles, nullptr, left).ready[0]) {
            break;
        }
        if (socket.receive(&c, 1) != 1) {
            break;
        }
        bytes += c;
    }
    return bytes;
}

std::string ReadExactly(net::Socket& socket, std::size_t count) {
    return ReadUntil(socket, [count](const std::string& b) { return b.size() >= count; });
}

std::string ReadToEnd(net::Socket& socket) {
    return ReadUntil(socket, [](const std::string&) { return false; });
}

bool ClosedWithin(net::Socket& socket, std::chrono::milliseconds limit) {
    int handles[] = {socket.handle()};
    auto ready = net::waitReadable(handles, nullptr, static_cast<int>(limit.count()));
    if (!ready.ready[0]) {
        return false;
    }
    char c;
    return socket.receive(&c, 1) <= 0;
}

net::Socket ConnectTo(std::uint16_t port) {
    net::Socket socket = net::Socket::createTcp();
    if (!socket.connect({net::kLoopbackAddress, port}, nullptr)) {
        return net::Socket();
    }
    return socket;
}

void CloseWithReset(net::Socket& socket) {
    const linger now = {1, 0};
    ::setsockopt(socket.handle(), SOL_SOCKET, SO_LINGER, &now, sizeof now);
    socket.close();
}

std::pair<net::Socket, net::Socket> SocketPair() {
    net::Socket server = net::Socket::createTcp();
    server.bind({net::kLoopbackAddress, 0});
    server.listen(1);
    net::Socket near = ConnectTo(server.localEndpoint()->port);
    net::Socket far = server.accept(nullptr);
    return {std::move(near), std::move(far)};
}

std::uint16_t ClosedPort() {
    net::Socket probe = net::Socket::createTcp();
    probe.bind({net::kLoopbackAddress, 0});
    return probe.localEndpoint()->port;
}

LoopbackServer::LoopbackServer(Handler handler) : handler_(std::move(handler)) {
    listen_ = net::Socket::createTcp();
    listen_.bind({net::kLoopbackAddress, 0});
    listen_.listen(64);
    port_ = listen_.localEndpoint()->port;
    acceptor_ = std::thread([this] {
        for (;;) {
            net::Socket accepted = listen_.accept(&wake_);
            if (!accepted.valid()) {
                return;
            }
            connections_.fetch_add(1);
            std::lock_guard lock(mutex_);
            workers_.emplace_back(
                [this, socket = std::move(accepted)]() mutable { handler_(*this, socket); });
        }
    });
}

LoopbackServer::~LoopbackServer() {
    Stop();
}

void LoopbackServer::Stop() {
    wake_.raise();
    if (acceptor_.joinable()) {
        acceptor_.join();
    }
    std::vector<std::thread> workers;
    {
        std::lock_guard lock(mutex_);
        workers.swap(workers_);
    }
    for (auto& worker : workers) {
        worker.join();
    }
}

std::vector<std::string> LoopbackServer::Requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

void LoopbackServer::Record(const std::string& request) {
    std::lock_guard lock(mutex_);
    requests_.push_back(request);
}

std::unique_ptr<LoopbackServer> ScriptedOrigin(std::vector<std::string> replies, bool keepAlive) {
    auto next = std::make_shared<std::atomic<std::size_t>>(0);
    auto shared = std::make_shared<std::vector<std::string>>(std::move(replies));
    return std::make_unique<LoopbackServer>(
        [next, shared, keepAlive](LoopbackServer& self, net::Socket& socket) {
            for (;;) {
                std::string header = ReadHeader(socket);
                if (!proxyengine::HasBlankLine(header)) {
                    return;
                }
                self.Record(header);
                std::size_t index = next->fetch_add(1);
                if (index >= shared->size()) {
                    return;
                }
                SendAll(socket, (*shared)[index]);
                if (!keepAlive || index + 1 == shared->size()) {
                    return;
                }
            }
        });
}

std::unique_ptr<LoopbackServer> BodyReadingOrigin() {
    return std::make_unique<LoopbackServer>([](LoopbackServer& self, net::Socket& socket) {
        std::string pending;
        for (;;) {
            std::string bytes = pending + ReadUntil(socket, [&](const std::string& b) {
                                    return HasBlankLine(pending + b);
                                });
            std::size_t end = FindHeaderEnd(bytes);
            if (end == std::string::npos) {
                return;
            }
            std::string header = bytes.substr(0, end);
            std::string rest = bytes.substr(end);
            std::string lowered = platform::text::toLower(header);
            std::string body;
            if (lowered.find("expect: 100-continue") != std::string::npos) {
                SendAll(socket, "HTTP/1.1 100 Continue\r\n\r\n");
            }
            if (lowered.find("transfer-encoding: chunked") != std::string::npos) {
                ChunkedDecoder decoder;
                std::size_t used = decoder.Feed(rest, &body);
                while (decoder.GetStatus() == ChunkedDecoder::Status::InProgress) {
                    std::string more =
                        ReadUntil(socket, [](const std::string& b) { return !b.empty(); });
                    if (more.empty()) {
                        return;
                    }
                    rest = more;
                    used = decoder.Feed(rest, &body);
                }
                pending = rest.substr(used);
            } else {
                std::size_t at = lowered.find("content-length:");
                std::size_t length =
                    at == std::string::npos ? 0 : std::stoul(lowered.substr(at + 15));
                if (rest.size() < length) {
                    rest += ReadExactly(socket, length - rest.size());
                }
                body = rest.substr(0, length);
                pending = rest.substr(std::min(length, rest.size()));
            }
            self.Record(header + body);
            SendAll(socket,
                    "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 2\r\n\r\nok");
        }
    });
}

void RecordingDiagnostics::ProxyTrace(TraceLevel, const std::string& text, std::string_view) {
    std::lock_guard lock(mutex_);
    traces_.push_back(text);
}

void RecordingDiagnostics::ReportListenerError(const std::string& text, ListenerFailure failure) {
    std::lock_guard lock(mutex_);
    listenerErrors_.push_back({text, failure});
}

void RecordingDiagnostics::GetSocketErrorText(std::string& text) {
    text = "error " + std::to_string(net::lastError());
}

std::vector<std::string> RecordingDiagnostics::Traces() const {
    std::lock_guard lock(mutex_);
    return traces_;
}

bool RecordingDiagnostics::Traced(const std::string& text) const {
    std::lock_guard lock(mutex_);
    for (const auto& t : traces_) {
        if (t == text) {
            return true;
        }
    }
    return false;
}

std::vector<RecordingDiagnostics::ListenerError> RecordingDiagnostics::ListenerErrors() const {
    std::lock_guard lock(mutex_);
    return listenerErrors_;
}

proxyengine::EngineBehaviour StrictBehaviour() {
    proxyengine::EngineBehaviour behaviour;
    behaviour.listenBacklog = SOMAXCONN;
    behaviour.bindFailure = proxyengine::BindFailureText::ListenSocket;
    behaviour.idleTimeoutEndsConnection = true;
    behaviour.traceMissingScript = true;
    return behaviour;
}

std::shared_ptr<ProxyEngine> RecordingEngine(EngineBehaviour behaviour,
                                             std::shared_ptr<RecordingHooks> hooks,
                                             std::shared_ptr<ProxyDiagnostics> diagnostics) {
    auto engine =
        std::make_shared<ProxyEngine>(behaviour, std::move(hooks), std::move(diagnostics));
    BodyFilterOptions options;
    options.popupGuard = true;
    options.sound = true;
    engine->Filter().SetOptions(std::move(options));
    return engine;
}

proxyengine::UpstreamRoute RecordingHooks::GetUpstreamProxy(proxyengine::ProxyExchange&) {
    std::lock_guard lock(mutex_);
    return upstream_ ? UpstreamRoute::Via(*upstream_) : UpstreamRoute::Direct();
}

void RecordingHooks::LogEvent(proxyengine::ProxyExchange& exchange,
                              proxyengine::ProxyEventType type, const std::string&,
                              const std::string&) {
    std::lock_guard lock(mutex_);
    events_.push_back({type, exchange.Host()});
}

void RecordingHooks::OnUpstreamFailed(proxyengine::ProxyExchange&) {
    upstreamFailures_.fetch_add(1);
}

std::vector<RecordingHooks::Event> RecordingHooks::Events() const {
    std::lock_guard lock(mutex_);
    return events_;
}

void RecordingHooks::SetUpstream(std::optional<proxyengine::UpstreamProxy> upstream) {
    std::lock_guard lock(mutex_);
    upstream_ = std::move(upstream);
}

bool WaitForNoConnections(const proxyengine::ProxyEngine& engine) {
    auto deadline = DeadlineAfter(kPatience);
    while (engine.LiveConnections() > 0) {
        if (MillisLeft(deadline) == 0) {
            return false;
        }
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

ConnectionHarness::ConnectionHarness(std::shared_ptr<proxyengine::ProxyEngine> engine)
    : link(std::make_shared<proxyengine::ListenerLink>()), engine_(std::move(engine)) {
    auto [near, far] = SocketPair();
    browser = std::move(near);
    thread_ = std::thread(proxyengine::ConnectionThreadProc, engine_, link, std::move(far));
}

ConnectionHarness::~ConnectionHarness() {
    link->Close();
    Join();
}

void ConnectionHarness::Join() {
    if (thread_.joinable()) {
        thread_.join();
    }
}

namespace {

std::string Slurp(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Starts `args` found on the PATH with only PATH and HOME (= `home`) in its environment,
// standard input and output from and to the files named (none: inherited); -1 when it could
// not be started, else its exit code once it ended, or -1 when it was killed after `limit`.
int SpawnAndWait(std::vector<std::string> args, const std::filesystem::path& home,
                 const std::filesystem::path& input, const std::filesystem::path& output,
                 std::chrono::milliseconds limit) {
    std::vector<char*> argv;
    for (auto& a : args) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    // The program must not pick up a proxy or settings of the machine it runs on.
    std::vector<std::string> env = {
        "PATH=" + std::string(std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin"),
        "HOME=" + home.string()};
    std::vector<char*> envp;
    for (auto& e : env) {
        envp.push_back(e.data());
    }
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!input.empty()) {
        posix_spawn_file_actions_addopen(&actions, 0, input.c_str(), O_RDONLY, 0);
    }
    if (!output.empty()) {
        posix_spawn_file_actions_addopen(&actions, 1, output.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
    }
    pid_t pid = 0;
    const bool started =
        ::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) == 0;
    posix_spawn_file_actions_destroy(&actions);
    if (!started) {
        return -1;
    }
    const auto deadline = DeadlineAfter(limit);
    int status = 0;
    for (;;) {
        pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid) {
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        if (done < 0 && errno != EINTR) {
            return -1;
        }
        if (MillisLeft(deadline) == 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(10ms);
    }
}

}  // namespace

ProgramResult RunProgram(const std::vector<std::string>& arguments, const std::string& input) {
    namespace fs = std::filesystem;
    std::string pattern = (fs::temp_directory_path() / "qv-program-XXXXXX").string();
    fs::path dir = ::mkdtemp(pattern.data());
    std::ofstream(dir / "input", std::ios::binary) << input;
    ProgramResult result;
    result.exitCode = SpawnAndWait(arguments, dir, dir / "input", dir / "output", kPatience * 3);
    result.output = Slurp(dir / "output");
    fs::remove_all(dir);
    return result;
}

CurlResult RunCurl(const std::vector<std::string>& arguments) {
    namespace fs = std::filesystem;
    std::string pattern = (fs::temp_directory_path() / "qv-curl-XXXXXX").string();
    fs::path dir = ::mkdtemp(pattern.data());
    fs::path body = dir / "body";
    fs::path headers = dir / "headers";
    std::vector<std::string> args = {"curl", "-q", "-s",          "-S", "--max-time",
                                     "30",   "-o", body.string(), "-D", headers.string()};
    args.insert(args.end(), arguments.begin(), arguments.end());
    CurlResult result;
    // curl ends itself after its --max-time.
    result.exitCode = SpawnAndWait(args, dir, {}, {}, 60s);
    result.body = Slurp(body);
    result.headers = Slurp(headers);
    fs::remove_all(dir);
    return result;
}

}  // namespace testsupport
