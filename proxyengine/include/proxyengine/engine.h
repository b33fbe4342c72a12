// What the listener and all connections of one program share: the behaviour, the settings,
// the hooks, the diagnostics, the body filter with the page script, the DNS cache and the
// live-connection count. Each program makes one engine.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "proxyengine/body_filter.h"
#include "proxyengine/diagnostics.h"
#include "proxyengine/dns_cache.h"
#include "proxyengine/heap_trimmer.h"
#include "proxyengine/held_budget.h"
#include "proxyengine/hooks.h"
#include "proxyengine/settings.h"

namespace proxyengine {

class ProxyEngine {
  public:
    // Unbound hooks or diagnostics: the defaults of ProxyHooks and ProxyDiagnostics.
    explicit ProxyEngine(EngineBehaviour behaviour = {},
                         std::shared_ptr<ProxyHooks> hooks = nullptr,
                         std::shared_ptr<ProxyDiagnostics> diagnostics = nullptr);

    const EngineBehaviour& Behaviour() const { return behaviour_; }
    ProxyHooks& Hooks() const { return *hooks_; }
    ProxyDiagnostics& Diagnostics() const { return *diagnostics_; }
    // The standard body filter, its options and the page script.
    BodyFilter& Filter() { return filter_; }
    const BodyFilter& Filter() const { return filter_; }

    // A consistent copy of the settings; the user interface may replace them at any time.
    ProxySettings Settings() const;
    void SetSettings(const ProxySettings& settings);
    // Brings `copy` up to date when the settings changed since `version` was taken (0: never),
    // without taking the lock otherwise.
    void RefreshSettings(ProxySettings& copy, std::uint64_t& version) const;
    // After a send failed for lack of buffer space: BufferSize - 1024, but not below 2048.
    // It applies to connections started later.
    void LowerBufferSize();

    // The cache of resolved host names.
    DnsCache& Dns() { return dnsCache_; }
    // The room all connections share for bodies held back to be filtered; a held body counts
    // until its bytes have left for the browser.
    HeldBodyBudget& HeldBodies() { return heldBodies_; }

    // Bytes the connections hold on their way to browsers that have not taken them yet: kept
    // back to go out together, or in a send that waits for a browser to read. Held bodies
    // among them count in HeldBodies() as well.
    std::size_t BytesAwaitingBrowsers() const { return awaitingBrowsers_.load(); }
    void NoteAwaitingBrowser(std::size_t bytes) { awaitingBrowsers_.fetch_add(bytes); }
    void NoteLeftForBrowser(std::size_t bytes) { awaitingBrowsers_.fetch_sub(bytes); }

    // Connections whose thread has not finished yet: raised when a connection is made, and
    // lowered only after its last hook has returned.
    int LiveConnections() const { return live_.load(); }
    // Set when the accept thread takes a connection, cleared when it finishes.
    bool ConnectionsAccepted() const { return accepted_.load(); }
    void SetConnectionsAccepted(bool on) { accepted_.store(on); }
    // The listen socket's default receive and send buffer sizes, read back by Start.
    int DefaultReceiveSize() const { return defaultReceive_.load(); }
    int DefaultSendSize() const { return defaultSend_.load(); }
    void SetDefaultSizes(int receive, int send);

    // Test injection: while set and returning true, starting a connection thread fails.
    void SetThreadStartFault(std::function<bool()> fault);
    bool ThreadStartFails() const;

  private:
    friend class LiveConnection;
    // Lowers the live count; when it reaches 0 gives free heap memory back.
    void ConnectionEnded();
    // Gives free heap memory back to the system a moment later.
    void ReturnFreeMemory();

    const EngineBehaviour behaviour_;
    std::shared_ptr<ProxyHooks> hooks_;
    std::shared_ptr<ProxyDiagnostics> diagnostics_;
    BodyFilter filter_;
    mutable std::mutex mutex_;
    ProxySettings settings_;
    // Raised with every change of settings_.
    std::atomic<std::uint64_t> settingsVersion_{1};
    std::function<bool()> threadStartFault_;
    DnsCache dnsCache_;
    std::atomic<int> live_{0};
    std::atomic<std::size_t> awaitingBrowsers_{0};
    std::atomic<bool> accepted_{false};
    std::atomic<int> defaultReceive_{0};
    std::atomic<int> defaultSend_{0};
    // Before the budget whose draining asks it for a trim, so that it outlives the budget.
    HeapTrimmer trimmer_;
    HeldBodyBudget heldBodies_;
};

// Counts one connection as live for its lifetime.
class LiveConnection {
  public:
    explicit LiveConnection(std::shared_ptr<ProxyEngine> engine) : engine_(std::move(engine)) {
        engine_->live_.fetch_add(1);
    }
    ~LiveConnection() { engine_->ConnectionEnded(); }
    LiveConnection(const LiveConnection&) = delete;
    LiveConnection& operator=(const LiveConnection&) = delete;
    ProxyEngine& Engine() const { return *engine_; }
    const std::shared_ptr<ProxyEngine>& Shared() const { return engine_; }

  private:
    std::shared_ptr<ProxyEngine> engine_;
};

}  // namespace proxyengine
