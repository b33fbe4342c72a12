// The popup blocker's policy point and the switches of its body filter.
#include "adsentry/proxy_hooks.h"

#include "platform/net.h"
#include "platform/ui/keyboard.h"
#include "proxyengine/body_filter.h"

namespace adsentry {

proxyengine::EngineBehaviour CAdsentryProxyHooks::Behaviour() {
    proxyengine::EngineBehaviour behaviour;
    behaviour.bindFailure = proxyengine::BindFailureText::BlockingSocket;
    return behaviour;
}

// Reads the exchange's own settings on each call. Just the value 1 selects the gateway; 0, 2 or
// another value goes direct, and the address and port are then not looked at.
proxyengine::UpstreamRoute CAdsentryProxyHooks::GetUpstreamProxy(
    proxyengine::ProxyExchange& exchange) {
    const proxyengine::ProxySettings& settings = exchange.Settings();
    if (settings.GatewayEnable != 1) {
        return proxyengine::UpstreamRoute::Direct();
    }
    return proxyengine::UpstreamRoute::Via({settings.GatewayIP, settings.GatewayPort});
}

proxyengine::BodyFilterOptions FilterOptions(const EngineSettings& settings) {
    proxyengine::BodyFilterOptions options;
    options.popupGuard = settings.CatchingEnabled != 0;
    options.sound = settings.PlayWave != 0;
    // The filter gets a function, not a value, so the key is tested when the filter asks rather
    // than when the options are built.
    options.isControlKeyDown = [] { return platform::ui::isKeyDown(platform::ui::key::kControl); };
    return options;
}

}  // namespace adsentry
