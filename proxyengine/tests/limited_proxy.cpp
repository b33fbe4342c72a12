// The engine in a process of its own whose open-file limit is lowered: prints the port it
// listens on, then serves until its standard input ends.
//   proxyengine_limited_proxy <open files>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "platform/net.h"
#include "proxyengine/engine.h"
#include "proxyengine/listener.h"

namespace {

namespace net = platform::net;

// One exchange through the proxy to a site of its own, before descriptors run short: the
// sanitizers of a test build need a descriptor the first time they look at an object of each
// kind (the exchange, its hooks, the body filter), and would take one that is missing for an
// error.
void WarmUp(std::uint16_t proxyPort) {
    net::Socket site = net::Socket::createTcp();
    if (!site.bind({net::kLoopbackAddress, 0}) || !site.listen(1)) {
        return;
    }
    const std::optional<net::Endpoint> siteEnd = site.localEndpoint();
    if (!siteEnd) {
        return;
    }
    std::thread server([&site] {
        net::Socket peer = site.accept(nullptr);
        if (!peer.valid()) {
            return;
        }
        std::string head;
        char byte = 0;
        while (head.find("\r\n\r\n") == std::string::npos && peer.receive(&byte, 1) == 1) {
            head += byte;
        }
        const std::string reply =
            "HTTP/1.0 200 OK\r\nContent-Type: text/html\r\nContent-Length: 13\r\n\r\n<html></html>";
        peer.send(reply.data(), reply.size(), nullptr);
    });
    net::Socket browser = net::Socket::createTcp();
    if (browser.connect({net::kLoopbackAddress, proxyPort}, nullptr)) {
        const std::string request = "GET http://127.0.0.1:" + std::to_string(siteEnd->port) +
                                    "/ HTTP/1.0\r\n\r\n";
        browser.send(request.data(), request.size(), nullptr);
        char buffer[4096];
        while (browser.receive(buffer, sizeof buffer) > 0) {
        }
    }
    site.shutdownBoth();
    server.join();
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
    WarmUp(listener.BoundPort());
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
