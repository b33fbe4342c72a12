// How the popup blocker binds the proxy engine's policy points and its body filter: the
// gateway as upstream proxy, and the page script's switches from the settings file.
#pragma once

#include "adsentry/settings.h"
#include "proxyengine/body_filter.h"
#include "proxyengine/hooks.h"
#include "proxyengine/settings.h"

namespace adsentry {

class CAdsentryProxyHooks : public proxyengine::ProxyHooks {
  public:
    // The popup blocker's engine: the bind as the listener's first test, idle connections
    // that wait on, and no missing-script trace.
    static proxyengine::EngineBehaviour Behaviour();

    // While GatewayEnable is 1 every request goes to GatewayIP:GatewayPort.
    proxyengine::UpstreamRoute GetUpstreamProxy(proxyengine::ProxyExchange& exchange) override;
};

// The standard filter's switches: popup catching on (PopupCheckDisabled 0), PlayWave, and
// Ctrl held on the window model's keyboard (the page that completes then stays without the
// page script).
proxyengine::BodyFilterOptions FilterOptions(const EngineSettings& settings);

}  // namespace adsentry
