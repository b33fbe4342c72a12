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

#include "proxyengine/diagnostics.h"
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
    // Where the listener's failures go: its error text, and the message box (text, caption)
    // for a listen socket that cannot be created.
    std::function<void(const std::string&)> listenerError;
    std::function<void(const std::string&, const std::string&)> listenerMessage;
};

// The engine's fixed tunables in the anonymous surfer: port 8100, a 240-second time-out
// (off by default).
proxyengine::ProxySettings VeilProxySettings();
// The anonymous surfer's engine behaviour: the largest listen backlog, a failed bind told
// with listen, idle connections that time out, and the trace of a missing page script.
proxyengine::EngineBehaviour VeilProxyBehaviour();
// The standard filter's switches in the anonymous surfer: no sound, and Ctrl held on the
// window model's keyboard (the page that completes then stays without the page script). The
// popup guard is each site's choice (BlockPopups).
proxyengine::BodyFilterOptions VeilFilterOptions();
// The surfer's engine: its behaviour, hooks and diagnostics bound to `state`, its fixed
// settings and its filter's switches.
std::shared_ptr<proxyengine::ProxyEngine> MakeSurferEngine(std::shared_ptr<CSurferState> state);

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
    // The standard filter with the site's popup-guard switch (BlockPopups) and the referrer
    // rename after the tag scan.
    void FilterResponseBody(proxyengine::ProxyExchange& exchange,
                            proxyengine::ResponseView& response) override;

  private:
    static CRequestData& Data(proxyengine::ProxyExchange& exchange);
    std::uint32_t Now() const;

    std::shared_ptr<CSurferState> state_;
};

// What the surfer makes of the engine's reports: a listener's failure goes to the state's
// listenerError, and a listen socket that cannot be created is also shown in a message box
// titled "Socket". Traces are discarded.
class CSurferDiagnostics : public proxyengine::ProxyDiagnostics {
  public:
    explicit CSurferDiagnostics(std::shared_ptr<CSurferState> state);

    void ReportListenerError(const std::string& text,
                             proxyengine::ListenerFailure failure) override;

  private:
    std::shared_ptr<CSurferState> state_;
};

}  // namespace veilproxy
