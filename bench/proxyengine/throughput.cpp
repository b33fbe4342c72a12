// Relays bodies through the engine on 127.0.0.1 and reports the throughput next to a direct
// download from the same origin: a streamed binary, a held and filtered page, and a chunked
// page that is de-chunked on the way; each with its ratio to direct and the process's peak
// resident memory and thread count. Then the costs that hostile peers drive up: a response
// header trickled in byte by byte against one in a piece, and the memory of pages full of
// tags filtered eight at once against their size.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "platform/memory.h"
#include "platform/net.h"
#include "proxyengine/body_filter.h"
#include "proxyengine/http_text.h"
#include "proxyengine/listener.h"
#include "proxyengine/response_codec.h"

using namespace proxyengine;
namespace net = platform::net;

namespace {

// The body filter with a step after the tag scan, as the anonymous surfer binds it, so the
// scan's results are kept and used.
class FilterHooks : public ProxyHooks {
  public:
    void FilterResponseBody(ProxyExchange& exchange, ResponseView& response) override {
        PageFilter page;
        page.afterScan = [](const TagScan& tags, std::string& body) {
            for (std::size_t at = body.find("referrer"); at != std::string::npos;
                 at = body.find("referrer", at + 1)) {
                tags.IsInsideScript(at, CONTENT_HTML);
            }
        };
        exchange.Engine().Filter().FilterResponseBody(exchange, response, page);
    }
};

// The process's peak resident memory and thread count while it lives.
class PeakSampler {
  public:
    PeakSampler()
        : base_(platform::memory::residentBytes()), thread_([this] {
              while (!stop_.load()) {
                  peak_ = std::max<std::uint64_t>(peak_, platform::memory::residentBytes());
                  threads_ = std::max(threads_.load(), platform::memory::threadCount());
                  std::this_thread::sleep_for(std::chrono::milliseconds(5));
              }
          }) {}
    ~PeakSampler() { Stop(); }
    void Stop() {
        if (thread_.joinable()) {
            stop_.store(true);
            thread_.join();
        }
    }
    double PeakMiB() const { return static_cast<double>(peak_.load()) / (1024.0 * 1024.0); }
    double GrowthMiB() const {
        return static_cast<double>(peak_.load() - std::min(peak_.load(), base_)) /
               (1024.0 * 1024.0);
    }
    int Threads() const { return threads_.load(); }

  private:
    std::uint64_t base_;
    std::atomic<std::uint64_t> peak_{0};
    std::atomic<int> threads_{0};
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

bool SendAll(net::Socket& s, std::string_view bytes) {
    while (!bytes.empty()) {
        long n = s.send(bytes.data(), bytes.size(), nullptr);
        if (n <= 0) {
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

std::size_t Drain(net::Socket& s) {
    std::vector<char> buffer(1 << 16);
    std::size_t total = 0;
    for (long n; (n = s.receive(buffer.data(), buffer.size())) > 0;) {
        total += static_cast<std::size_t>(n);
    }
    return total;
}

// One origin connection per download: read the request, send the reply, close.
std::uint16_t StartOrigin(const std::string& reply, int downloads, std::thread& thread) {
    auto listen = std::make_shared<net::Socket>(net::Socket::createTcp());
    listen->bind({net::kLoopbackAddress, 0});
    listen->listen(16);
    std::uint16_t port = listen->localEndpoint()->port;
    thread = std::thread([listen, reply, downloads] {
        for (int i = 0; i < downloads; ++i) {
            net::Socket s = listen->accept(nullptr);
            char buffer[4096];
            s.receive(buffer, sizeof buffer);
            SendAll(s, reply);
        }
    });
    return port;
}

double Download(std::uint16_t connectPort, const std::string& request, std::size_t& bytes) {
    auto start = std::chrono::steady_clock::now();
    net::Socket s = net::Socket::createTcp();
    s.connect({net::kLoopbackAddress, connectPort}, nullptr);
    SendAll(s, request);
    bytes = Drain(s);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void Measure(const char* name, const std::string& reply, std::uint16_t proxyPort, int rounds) {
    std::thread origin;
    std::uint16_t port = StartOrigin(reply, 2 * rounds, origin);
    const std::string target = "http://127.0.0.1:" + std::to_string(port) + "/";
    double direct = 0, proxied = 0;
    std::size_t bytes = 0;
    PeakSampler sampler;
    for (int i = 0; i < rounds; ++i) {
        direct += Download(port, "GET / HTTP/1.0\r\n\r\n", bytes);
        proxied += Download(proxyPort, "GET " + target + " HTTP/1.0\r\n\r\n", bytes);
    }
    origin.join();
    sampler.Stop();
    double mb = static_cast<double>(bytes) * rounds / (1024.0 * 1024.0);
    std::printf("%-24s %8.1f MiB/s direct %8.1f MiB/s proxied  %5.2f of direct  peak %6.1f MiB, "
                "%d threads\n",
                name, mb / direct, mb / proxied, direct / proxied, sampler.PeakMiB(),
                sampler.Threads());
}

// A response header of about 60 KiB fed to the codec byte by byte, against the same header
// in one piece: the header is searched only where bytes arrived, so the ratio stays near 1
// (it grew with the header's size while every piece made the search start over).
void TrickledHeader() {
    class Discard : public ResponseSink {
      public:
        bool BrowserOpen() const override { return true; }
        void SendToBrowser(std::string_view bytes) override { sent += bytes.size(); }
        void FilterBody(ResponseView&) override {}
        void InterimResponse(int) override {}
        void Trace(TraceLevel, const std::string&, std::string_view) override {}
        std::size_t sent = 0;
    };
    std::string header = "HTTP/1.1 200 OK\r\nContent-Type: image/gif\r\n";
    while (header.size() < 60 * 1024) {
        header += "X-Filler: " + std::string(70, 'f') + "\r\n";
    }
    header += "Content-Length: 0\r\n\r\n";
    auto feed = [&header](std::size_t piece) {
        Discard sink;
        ResponseCodec codec(sink);
        codec.ExpectResponse(false);
        auto start = std::chrono::steady_clock::now();
        for (std::size_t at = 0; at < header.size(); at += piece) {
            codec.Feed(std::string_view(header).substr(at, piece));
        }
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    const double whole = feed(header.size());
    const double trickled = feed(1);
    std::printf("%-24s %8.3f ms in one piece %8.3f ms byte by byte  %5.0fx\n",
                "60 KiB header trickled", whole * 1e3, trickled * 1e3, trickled / whole);
}

// Eight pages of 7.5 MiB of <pre> tags through the proxy at once: the peak memory they cost
// against their size (before, every tag the scan recorded was a string of its own: about 13
// times the page's size each).
void PagesOfTags(std::uint16_t proxyPort) {
    std::string page = "<html><body>";
    while (page.size() < 7680 * 1024) {
        page += "<pre>";
    }
    const std::string reply = "HTTP/1.0 200 OK\r\nContent-Type: text/html\r\nContent-Length: " +
                              std::to_string(page.size()) + "\r\n\r\n" + page;
    constexpr int kPages = 8;
    std::thread origin;
    std::uint16_t port = StartOrigin(reply, kPages, origin);
    const std::string request = "GET http://127.0.0.1:" + std::to_string(port) + "/ HTTP/1.0\r\n\r\n";
    PeakSampler sampler;
    std::vector<std::thread> clients;
    std::atomic<std::size_t> received{0};
    for (int i = 0; i < kPages; ++i) {
        clients.emplace_back([&] {
            std::size_t bytes = 0;
            Download(proxyPort, request, bytes);
            received += bytes;
        });
    }
    for (auto& client : clients) {
        client.join();
    }
    origin.join();
    sampler.Stop();
    const double pagesMiB = kPages * static_cast<double>(page.size()) / (1024.0 * 1024.0);
    std::printf("%-24s %8.1f MiB of pages  peak growth %6.1f MiB  %5.2fx their size  "
                "(%zu bytes received)\n",
                "8 pages of <pre> tags", pagesMiB, sampler.GrowthMiB(),
                sampler.GrowthMiB() / pagesMiB, received.load());
}

std::string Chunked(const std::string& body, std::size_t piece) {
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
    engine->Filter().SetPopupGuardScript("<script>guard()</script>");
    BodyFilterOptions options;
    options.popupGuard = true;
    engine->Filter().SetOptions(std::move(options));
    ProxyListener listener(engine);
    if (listener.Start() != 1) {
        std::fprintf(stderr, "the listener did not start\n");
        return 1;
    }
    const std::string binary(64 * 1024 * 1024, '\x7f');
    const std::string page = "<html><body>" + std::string(4 * 1024 * 1024, 'p') + "</body></html>";
    Measure("streamed binary, 64 MiB",
            "HTTP/1.0 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: " +
                std::to_string(binary.size()) + "\r\n\r\n" + binary,
            listener.BoundPort(), 5);
    Measure("held html, 4 MiB",
            "HTTP/1.0 200 OK\r\nContent-Type: text/html\r\nContent-Length: " +
                std::to_string(page.size()) + "\r\n\r\n" + page,
            listener.BoundPort(), 10);
    Measure("chunked html, 4 MiB",
            "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nTransfer-Encoding: chunked\r\n\r\n" +
                Chunked(page, 8192),
            listener.BoundPort(), 10);
    TrickledHeader();
    PagesOfTags(listener.BoundPort());
    listener.Stop();
    return 0;
}
