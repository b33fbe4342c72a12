// Relays bodies through the engine on 127.0.0.1 and reports the throughput next to a direct
// download from the same origin: a streamed binary, a held and filtered page, and a chunked
// page that is de-chunked on the way.
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "platform/net.h"
#include "proxyengine/body_filter.h"
#include "proxyengine/http_text.h"
#include "proxyengine/listener.h"

using namespace proxyengine;
namespace net = platform::net;

namespace {

class FilterHooks : public ProxyHooks {
  public:
    void FilterResponseBody(ProxyExchange& exchange, ResponseView& response) override {
        StandardFilterResponseBody(exchange, response);
    }
    bool PopupGuardEnabled(ProxyExchange&) override { return true; }
};

bool sendAll(net::Socket& s, std::string_view bytes) {
    while (!bytes.empty()) {
        long n = s.send(bytes.data(), bytes.size(), nullptr);
        if (n <= 0) {
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

std::size_t drain(net::Socket& s) {
    std::vector<char> buffer(1 << 16);
    std::size_t total = 0;
    for (long n; (n = s.receive(buffer.data(), buffer.size())) > 0;) {
        total += static_cast<std::size_t>(n);
    }
    return total;
}

// One origin connection per download: read the request, send the reply, close.
std::uint16_t startOrigin(const std::string& reply, int downloads, std::thread& thread) {
    auto listen = std::make_shared<net::Socket>(net::Socket::createTcp());
    listen->bind({net::kLoopbackAddress, 0});
    listen->listen(16);
    std::uint16_t port = listen->localEndpoint()->port;
    thread = std::thread([listen, reply, downloads] {
        for (int i = 0; i < downloads; ++i) {
            net::Socket s = listen->accept(nullptr);
            char buffer[4096];
            s.receive(buffer, sizeof buffer);
            sendAll(s, reply);
        }
    });
    return port;
}

double download(std::uint16_t connectPort, const std::string& request, std::size_t& bytes) {
    auto start = std::chrono::steady_clock::now();
    net::Socket s = net::Socket::createTcp();
    s.connect({net::kLoopbackAddress, connectPort}, nullptr);
    sendAll(s, request);
    bytes = drain(s);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void measure(const char* name, const std::string& reply, std::uint16_t proxyPort, int rounds) {
    std::thread origin;
    std::uint16_t port = startOrigin(reply, 2 * rounds, origin);
    const std::string target = "http://127.0.0.1:" + std::to_string(port) + "/";
    double direct = 0, proxied = 0;
    std::size_t bytes = 0;
    for (int i = 0; i < rounds; ++i) {
        direct += download(port, "GET / HTTP/1.0\r\n\r\n", bytes);
        proxied += download(proxyPort, "GET " + target + " HTTP/1.0\r\n\r\n", bytes);
    }
    origin.join();
    double mb = static_cast<double>(bytes) * rounds / (1024.0 * 1024.0);
    std::printf("%-28s %8.1f MiB/s direct  %8.1f MiB/s through the proxy\n", name, mb / direct,
                mb / proxied);
}

std::string chunked(const std::string& body, std::size_t piece) {
    std::string out;
    for (std::size_t at = 0; at < body.size(); at += piece) {
        out += FormatChunk(std::string_view(body).substr(at, piece));
    }
    return out + "0\r\n\r\n";
}

}  // namespace

int main() {
    auto engine =
        std::make_shared<ProxyEngine>(EngineBehaviour{}, std::make_shared<FilterHooks>());
    engine->setPopupGuardScript("<script>guard()</script>");
    ProxyListener listener(engine);
    if (listener.Start() != 1) {
        std::fprintf(stderr, "the listener did not start\n");
        return 1;
    }
    const std::string binary(64 * 1024 * 1024, '\x7f');
    const std::string page = "<html><body>" + std::string(4 * 1024 * 1024, 'p') + "</body></html>";
    measure("streamed binary, 64 MiB",
            "HTTP/1.0 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: " +
                std::to_string(binary.size()) + "\r\n\r\n" + binary,
            listener.boundPort(), 5);
    measure("held html, 4 MiB",
            "HTTP/1.0 200 OK\r\nContent-Type: text/html\r\nContent-Length: " +
                std::to_string(page.size()) + "\r\n\r\n" + page,
            listener.boundPort(), 10);
    measure("chunked html, 4 MiB",
            "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nTransfer-Encoding: chunked\r\n\r\n" +
                chunked(page, 8192),
            listener.boundPort(), 10);
    listener.Stop();
    return 0;
}
