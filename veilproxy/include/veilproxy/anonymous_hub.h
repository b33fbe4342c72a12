// The anonymous hub: the upstream proxy that chosen sites' requests go through, picked from
// the hub list file (AnonPS.txt: one proxy a line as host, colon, decimal port).
#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "proxyengine/engine.h"
#include "proxyengine/hooks.h"

namespace veilproxy {

// The lines of a hub list (without line ends); a missing or unreadable file gives none.
std::vector<std::string> ReadHubList(const std::string& file);
// A hub list line split at its last colon into host and decimal port; nothing for a line
// without a colon, without a host, or whose port is not a number from 1 to 65535.
std::optional<proxyengine::UpstreamProxy> ParseHubLine(std::string_view line);

class AnonymousHub {
  public:
    struct State {
        std::string host;
        int port = 0;
        bool available = false;
    };

    // Host, port and available flag, taken together.
    State Current() const;
    bool Available() const;
    int NextStartIndex() const;

    // Finds a reachable hub: tries each line of the list once, cyclically from the next start
    // index, skipping lines that name no proxy; the first that accepts a connection becomes
    // the hub and the next start index the line after it. Returns whether one was found.
    bool Select(proxyengine::ProxyEngine& engine, const std::string& listFile);
    // A connection through `hub` failed: it is no longer available (unless another hub has
    // been chosen meanwhile).
    void MarkUnavailable(const proxyengine::UpstreamProxy& hub);

  private:
    mutable std::mutex mutex_;
    State state_;
    int nextStart_ = 0;
};

}  // namespace veilproxy
