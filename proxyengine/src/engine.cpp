#include "proxyengine/engine.h"

#include <chrono>

#include "platform/memory.h"

namespace proxyengine {

std::unique_ptr<ConnectionData> ProxyHooks::NewConnectionData() {
    return nullptr;
}
void ProxyHooks::ProxyTrace(int, const std::string&, std::string_view) {}
void ProxyHooks::OnConnectionStatus(int, std::uint32_t) {}
void ProxyHooks::ReportListenerError(const std::string&) {}
void ProxyHooks::GetSocketErrorText(std::string& text) {
    text.clear();
}
void ProxyHooks::NoteSocketError(int) {}
void ProxyHooks::ShowListenerMessage(const std::string&, const std::string&) {}
bool ProxyHooks::ApplySitePolicy(ProxyExchange&) {
    return true;
}
UpstreamRoute ProxyHooks::GetUpstreamProxy(ProxyExchange&) {
    return UpstreamRoute::Direct();
}
bool ProxyHooks::ServeBlockReply(ProxyExchange&) {
    return false;
}
void ProxyHooks::LogEvent(ProxyExchange&, ProxyEventType, const std::string&, const std::string&) {}
void ProxyHooks::StripRequestHeaders(ProxyExchange&) {}
void ProxyHooks::OnUpstreamFailed(ProxyExchange&) {}
void ProxyHooks::FilterResponseBody(ProxyExchange&, ResponseView&) {}
bool ProxyHooks::PopupGuardEnabled(ProxyExchange&) {
    return false;
}
bool ProxyHooks::SoundEnabled(ProxyExchange&) {
    return false;
}
bool ProxyHooks::IsControlKeyDown() {
    return false;
}

ProxyEngine::ProxyEngine(EngineBehaviour behaviour, std::shared_ptr<ProxyHooks> hooks)
    : behaviour_(behaviour),
      hooks_(hooks ? std::move(hooks) : std::make_shared<ProxyHooks>()),
      script_(std::make_shared<const std::string>()) {
    // Held bodies come and go in bursts: freed memory is reused from the heap while
    // connections are busy and given back a moment after the burst (ReturnFreeMemory).
    platform::memory::configureHeap(kLargeBlockBytes, kKeptFreeHeapBytes, kHeaps);
    heldBodies_.setOnDrained([this] { ReturnFreeMemory(); });
}

void ProxyEngine::ConnectionEnded() {
    if (live_.fetch_sub(1) == 1) {
        ReturnFreeMemory();
    }
}

void ProxyEngine::ReturnFreeMemory() {
    trimmer_.Request();
}

ProxySettings ProxyEngine::settings() const {
    std::lock_guard lock(mutex_);
    return settings_;
}

void ProxyEngine::setSettings(const ProxySettings& settings) {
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

std::shared_ptr<const std::string> ProxyEngine::popupGuardScript() const {
    std::lock_guard lock(mutex_);
    return script_;
}

void ProxyEngine::setPopupGuardScript(std::string script) {
    auto replacement = std::make_shared<const std::string>(std::move(script));
    std::lock_guard lock(mutex_);
    script_ = std::move(replacement);
}

void ProxyEngine::setDefaultSizes(int receive, int send) {
    defaultReceive_.store(receive);
    defaultSend_.store(send);
}

void ProxyEngine::setThreadStartFault(std::function<bool()> fault) {
    std::lock_guard lock(mutex_);
    threadStartFault_ = std::move(fault);
}

bool ProxyEngine::threadStartFails() const {
    std::function<bool()> fault;
    {
        std::lock_guard lock(mutex_);
        fault = threadStartFault_;
    }
    return fault && fault();
}

}  // namespace proxyengine
