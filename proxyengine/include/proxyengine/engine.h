// What the listener and all connections of one program share: the behaviour, the settings,
// the hooks, the DNS cache, the page script and the live-connection count. Each program
// makes one engine.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "proxyengine/dns_cache.h"
#include "proxyengine/heap_trimmer.h"
#include "proxyengine/held_budget.h"
#include "proxyengine/hooks.h"
#include "proxyengine/settings.h"

namespace proxyengine {

class ProxyEngine {
  public:
    explicit ProxyEngine(EngineBehaviour behaviour = {},
                         std::shared_ptr<ProxyHooks> hooks = nullptr);

    const EngineBehaviour& behaviour() const { return behaviour_; }
    ProxyHooks& hooks() const { return *hooks_; }

    // A consistent copy of the settings; the user interface may replace them at any time.
    ProxySettings settings() const;
    void setSettings(const ProxySettings& settings);
    // Brings `copy` up to date when the settings changed since `version` was taken (0: never),
    // without taking the lock otherwise.
    void RefreshSettings(ProxySettings& copy, std::uint64_t& version) const;
    // After a send failed for lack of buffer space: BufferSize - 1024, but not below 2048.
    // It applies to connections started later.
    void LowerBufferSize();

    // The page script prepended to HTML pages; replaced as a whole, so a reader sees either
    // the old or the new script. Empty: no script.
    std::shared_ptr<const std::string> popupGuardScript() const;
    void setPopupGuardScript(std::string script);

    DnsCache& dnsCache() { return dnsCache_; }
    // The room all connections share for bodies held back to be filtered; a held body counts
    // until its bytes have left for the browser.
    HeldBodyBudget& heldBodies() { return heldBodies_; }

    // Bytes the connections hold on their way to browsers that have not taken them yet: kept
    // back to go out together, or in a send that waits for a browser to read. Held bodies
    // among them count in heldBodies() as well.
    std::size_t bytesAwaitingBrowsers() const { return awaitingBrowsers_.load(); }
    void NoteAwaitingBrowser(std::size_t bytes) { awaitingBrowsers_.fetch_add(bytes); }
    void NoteLeftForBrowser(std::size_t bytes) { awaitingBrowsers_.fetch_sub(bytes); }

    // Connections whose thread has not finished yet: raised when a connection is made, and
    // lowered only after its last hook has returned.
    int liveConnections() const { return live_.load(); }
    // Set when the accept thread takes a connection, cleared when it finishes.
    bool connectionsAccepted() const { return accepted_.load(); }
    void setConnectionsAccepted(bool on) { accepted_.store(on); }
    // The listen socket's default receive and send buffer sizes, read back by Start.
    int defaultReceiveSize() const { return defaultReceive_.load(); }
    int defaultSendSize() const { return defaultSend_.load(); }
    void setDefaultSizes(int receive, int send);

    // Test injection: while set and returning true, starting a connection thread fails.
    void setThreadStartFault(std::function<bool()> fault);
    bool threadStartFails() const;

  private:
    friend class LiveConnection;
    // Lowers the live count; when it reaches 0 gives free heap memory back.
    void ConnectionEnded();
    // Gives free heap memory back to the system a moment later.
    void ReturnFreeMemory();

    const EngineBehaviour behaviour_;
    std::shared_ptr<ProxyHooks> hooks_;
    mutable std::mutex mutex_;
    ProxySettings settings_;
    // Raised with every change of settings_.
    std::atomic<std::uint64_t> settingsVersion_{1};
    std::shared_ptr<const std::string> script_;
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
    ProxyEngine& engine() const { return *engine_; }
    const std::shared_ptr<ProxyEngine>& shared() const { return engine_; }

  private:
    std::shared_ptr<ProxyEngine> engine_;
};

}  // namespace proxyengine
