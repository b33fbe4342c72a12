#include "veilproxy/anonymous_hub.h"

#include <filesystem>

#include "platform/atomic_file.h"
#include "platform/inet.h"
#include "platform/machine.h"
#include "proxyengine/connection.h"

namespace veilproxy {

namespace {

// The hub list is a short text file; anything longer is not read further.
constexpr std::size_t kMaxHubListBytes = 1024 * 1024;

}  // namespace

std::vector<std::string> ReadHubList(const std::string& file) {
    std::vector<std::string> lines;
    auto host = platform::machine::current().toHost(file);
    if (!host) {
        return lines;
    }
    std::string bytes;
    std::error_code error;
    if (!platform::readFile(*host, bytes, error)) {
        return lines;
    }
    if (bytes.size() > kMaxHubListBytes) {
        bytes.resize(kMaxHubListBytes);
    }
    std::size_t start = 0;
    while (start < bytes.size()) {
        std::size_t end = bytes.find('\n', start);
        if (end == std::string::npos) {
            end = bytes.size();
        }
        std::string line = bytes.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        lines.push_back(std::move(line));
        start = end + 1;
    }
    return lines;
}

std::optional<proxyengine::UpstreamProxy> ParseHubLine(std::string_view line) {
    const std::size_t colon = line.rfind(':');
    if (colon == std::string_view::npos || colon == 0) {
        return std::nullopt;
    }
    std::string_view digits = line.substr(colon + 1);
    while (!digits.empty() && (digits.back() == ' ' || digits.back() == '\t')) {
        digits.remove_suffix(1);
    }
    if (digits.empty() || digits.size() > 5) {
        return std::nullopt;
    }
    int port = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        port = port * 10 + (c - '0');
    }
    if (port < 1 || port > 65535) {
        return std::nullopt;
    }
    std::string_view host = line.substr(0, colon);
    while (!host.empty() && (host.front() == ' ' || host.front() == '\t')) {
        host.remove_prefix(1);
    }
    if (host.empty()) {
        return std::nullopt;
    }
    return proxyengine::UpstreamProxy{std::string(host), port};
}

AnonymousHub::State AnonymousHub::Current() const {
    std::lock_guard lock(mutex_);
    return state_;
}

bool AnonymousHub::Available() const {
    std::lock_guard lock(mutex_);
    return state_.available;
}

int AnonymousHub::NextStartIndex() const {
    std::lock_guard lock(mutex_);
    return nextStart_;
}

bool AnonymousHub::Select(proxyengine::ProxyEngine& engine, const std::string& listFile) {
    if (!platform::inet::connectedState().connected) {
        std::lock_guard lock(mutex_);
        state_.available = false;
        return false;
    }
    const std::vector<std::string> lines = ReadHubList(listFile);
    const int count = static_cast<int>(lines.size());
    int start = 0;
    {
        std::lock_guard lock(mutex_);
        start = nextStart_ < count ? nextStart_ : 0;
    }
    // The probes run without the lock: a connection attempt can take long, and readers must
    // not wait for it.
    for (int i = 0; i < count; ++i) {
        const int index = (start + i) % count;
        auto hub = ParseHubLine(lines[static_cast<std::size_t>(index)]);
        if (!hub) {
            continue;
        }
        platform::net::Socket probe = proxyengine::OpenSocketTo(engine, hub->host, hub->port);
        if (!probe.valid()) {
            continue;
        }
        probe.close();
        std::lock_guard lock(mutex_);
        state_ = State{hub->host, hub->port, true};
        nextStart_ = (index + 1) % count;
        return true;
    }
    std::lock_guard lock(mutex_);
    state_.available = false;
    return false;
}

void AnonymousHub::MarkUnavailable(const proxyengine::UpstreamProxy& hub) {
    std::lock_guard lock(mutex_);
    if (state_.host == hub.host && state_.port == hub.port) {
        state_.available = false;
    }
}

}  // namespace veilproxy
