// The engine in a process of its own whose open-file limit is lowered: prints the port it
// listens on, then serves until its standard input ends.
//   proxyengine_limited_proxy <open files>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "platform/net.h"
#include "proxyengine/engine.h"
#include "proxyengine/listener.h"

namespace {

namespace net = platform::net;

// One exchange through the proxy to itself, before descriptors run short: the sanitizers of
// a test build need a descriptor the first time they look at an object of each kind, and
// would take one that is missing for an error.
void warmUp(std::uint16_t port) {
    net::Socket socket = net::Socket::createTcp();
    if (!socket.connect({net::kLoopbackAddress, port}, nullptr)) {
        return;
    }
    const std::string request =
        "GET http://127.0.0.1:" + std::to_string(port) + "/ HTTP/1.0\r\n\r\n";
    socket.send(request.data(), request.size(), nullptr);
    char buffer[4096];
    while (socket.receive(buffer, sizeof buffer) > 0) {
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: proxyengine_limited_proxy <open files>\n");
        return 2;
    }
    auto engine = std::make_shared<proxyengine::ProxyEngine>();
    proxyengine::ProxyListener listener(engine);
    if (listener.Start() != 1) {
        std::fprintf(stderr, "proxyengine_limited_proxy: the listener did not start\n");
        return 1;
    }
    warmUp(listener.BoundPort());
    rlimit limit{};
    ::getrlimit(RLIMIT_NOFILE, &limit);
    limit.rlim_cur = static_cast<rlim_t>(std::atol(argv[1]));
    if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) {
        std::perror("setrlimit");
        return 1;
    }
    std::printf("%u\n", static_cast<unsigned>(listener.BoundPort()));
    std::fflush(stdout);
    char byte = 0;
    while (::read(0, &byte, 1) > 0) {
    }
    listener.Stop();
    return 0;
}
