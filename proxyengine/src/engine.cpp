#include "proxyengine/engine.h"

#include <chrono>

#include "platform/memory.h"

namespace proxyengine {

ProxyEngine::ProxyEngine(EngineBehaviour behaviour, std::shared_ptr<ProxyHooks> hooks,
                         std::shared_ptr<ProxyDiagnostics> diagnostics)
    : behaviour_(behaviour),
      hooks_(hooks ? std::move(hooks) : std::make_shared<ProxyHooks>()),
      diagnostics_(diagnostics ? std::move(diagnostics) : std::make_shared<ProxyDiagnostics>()),
      filter_(behaviour.traceMissingScript) {
    // Held bodies come and go in bursts: freed memory is reused from the heap while
    // connections are busy and given back a moment after the burst (ReturnFreeMemory).
    platform::memory::configureHeap(kLargeBlockBytes, kKeptFreeHeapBytes, kHeaps);
    heldBodies_.SetOnDrained([this] { ReturnFreeMemory(); });
}

void ProxyEngine::ConnectionEnded() {
    if (live_.fetch_sub(1) == 1) {
        ReturnFreeMemory();
    }
}

void ProxyEngine::ReturnFreeMemory() {
    trimmer_.Request();
}

ProxySettings ProxyEngine::Settings() const {
    std::lock_guard lock(mutex_);
    return settings_;
}

void ProxyEngine::SetSettings(const ProxySettings& settings) {
    std::lock_guard lock(mutex_);
    settings_ = settings;
    settingsVersion_.fetch_add(1);
}

void ProxyEngine::RefreshSettings(ProxySettings& copy, std::uint64_t& version) const {
    if (settingsVersion_.load() == version) {
        return;
    }
    std::lock_guard lock(mutex_);
    copy = settings_;
    version = settingsVersion_.load();
}

void ProxyEngine::LowerBufferSize() {
    std::lock_guard lock(mutex_);
    int lowered = settings_.BufferSize - 1024;
    settings_.BufferSize = lowered >= 2048 ? lowered : 2048;
    settingsVersion_.fetch_add(1);
}

void ProxyEngine::SetDefaultSizes(int receive, int send) {
    defaultReceive_.store(receive);
    defaultSend_.store(send);
}

void ProxyEngine::SetThreadStartFault(std::function<bool()> fault) {
    std::lock_guard lock(mutex_);
    threadStartFault_ = std::move(fault);
}

bool ProxyEngine::ThreadStartFails() const {
    std::function<bool()> fault;
    {
        std::lock_guard lock(mutex_);
        fault = threadStartFault_;
    }
    return fault && fault();
}

}  // namespace proxyengine
