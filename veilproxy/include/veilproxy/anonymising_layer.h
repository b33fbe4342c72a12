// The anonymising layer: the anonymous surfer's binding of the proxy engine's hooks. Every
// request is matched against the site list; the site's options (or the defaults) decide
// whether it is answered with the block page or image, which identifying header lines are
// removed, whether it goes through the anonymous hub, and whether its pages get the popup
// guard. Accepted, blocked and stripped requests are recorded in the event list.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "proxyengine/engine.h"
#include "proxyengine/hooks.h"
#include "veilproxy/anonymous_hub.h"
#include "veilproxy/event_list.h"
#include "veilproxy/page_content.h"
#include "veilproxy/site_list.h"

namespace veilproxy {

// The layer's state, shared by the connection threads and the user interface.
struct CSurferState {
    // Guards the site list, the event list, both change flags and the defaults.
    mutable std::mutex listLock;
    CSiteList sites;
    CEventList events;
    bool eventsChanged = false;
    bool sitesChanged = false;
    DefaultSitePolicy defaults;

    AnonymousHub hub;
    // The hub list file, in the system's syntax.
    std::string hubListFile;
    // Read once at start-up (LoadPageResources), then only read.
    BlockContent blockPage;
    BlockContent blockImage;
    // Seconds since 1970; the wall clock unless a test sets another.
    std::function<std::uint32_t()> now;
    // Where the listener's failures go: its error text, and the message box it asks for.
    std::function<void(const std::string&)> listenerError;
    std::function<void(const std::string&, const std::string&)> listenerMessage;
};

// The engine's fixed tunables in the anonymous surfer: port 8100, a 240-second time-out
// (off by default), no sound.
proxyengine::ProxySettings VeilProxySettings();
// The anonymous surfer's engine behaviour: the largest listen backlog, a failed bind told
// with listen, the "Socket" message box, idle connections that time out, and the trace of a
// missing page script.
proxyengine::EngineBehaviour VeilProxyBehaviour();

// Reads the block page and block image from "<program folder>\Block\Block.htm" and
// "...\Block.gif", sets the hub list to "...\Block\AnonPS.txt", and puts the built-in page
// script into the engine.
void LoadPageResources(CSurferState& state, proxyengine::ProxyEngine& engine,
                       const std::string& programFolder);

// The request's options and what happened to it, kept with each connection.
class CRequestData : public proxyengine::ConnectionData {
  public:
    SitePolicy policy;
    bool refererRemoved = false;
    // The hub the request went to.
    proxyengine::UpstreamProxy hub;
};

class CAnonymisingHooks : public proxyengine::ProxyHooks {
  public:
    explicit CAnonymisingHooks(std::shared_ptr<CSurferState> state);

    std::unique_ptr<proxyengine::ConnectionData> NewConnectionData() override;
    bool ApplySitePolicy(proxyengine::ProxyExchange& exchange) override;
    proxyengine::UpstreamRoute GetUpstreamProxy(proxyengine::ProxyExchange& exchange) override;
    bool ServeBlockReply(proxyengine::ProxyExchange& exchange) override;
    void LogEvent(proxyengine::ProxyExchange& exchange, proxyengine::ProxyEventType type,
                  const std::string& before, const std::string& after) override;
    void StripRequestHeaders(proxyengine::ProxyExchange& exchange) override;
    void OnUpstreamFailed(proxyengine::ProxyExchange& exchange) override;
    void FilterResponseBody(proxyengine::ProxyExchange& exchange,
                            proxyengine::ResponseView& response) override;
    bool PopupGuardEnabled(proxyengine::ProxyExchange& exchange) override;
    bool SoundEnabled(proxyengine::ProxyExchange& exchange) override;
    void ReportListenerError(const std::string& text) override;
    void ShowListenerMessage(const std::string& text, const std::string& caption) override;

    CSurferState& state() const { return *state_; }

  private:
    static CRequestData& Data(proxyengine::ProxyExchange& exchange);
    std::uint32_t Now() const;

    std::shared_ptr<CSurferState> state_;
};

}  // namespace veilproxy
