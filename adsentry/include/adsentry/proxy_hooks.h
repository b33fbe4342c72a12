// How the popup blocker binds the proxy engine: the gateway as upstream proxy, the standard
// body filter with the page script, its switches, and the socket error texts.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "proxyengine/hooks.h"
#include "proxyengine/settings.h"

namespace adsentry {

// The text of the calling thread's last socket error, also copied into `buffer` when one is
// given; no error gives an empty text and leaves the buffer as it was.
std::string WinsockErrorText(std::string* buffer = nullptr);

class CAdsentryProxyHooks : public proxyengine::ProxyHooks {
  public:
    // The popup blocker's engine: a listen backlog of 5, the bind as the listener's first
    // test, no message box, idle connections that wait on, and no missing-script trace.
    static proxyengine::EngineBehaviour Behaviour();

    // `report` receives the text of a listener that could not start.
    explicit CAdsentryProxyHooks(std::function<void(const std::string&)> report = {});

    void GetSocketErrorText(std::string& text) override;
    void NoteSocketError(int socket) override;
    void ReportListenerError(const std::string& text) override;
    // While GatewayEnable is 1 every request goes to GatewayIP:GatewayPort.
    proxyengine::UpstreamRoute GetUpstreamProxy(proxyengine::ProxyExchange& exchange) override;
    void FilterResponseBody(proxyengine::ProxyExchange& exchange,
                            proxyengine::ResponseView& response) override;
    // Popup catching on (PopupCheckDisabled 0).
    bool PopupGuardEnabled(proxyengine::ProxyExchange& exchange) override;
    // PlayWave.
    bool SoundEnabled(proxyengine::ProxyExchange& exchange) override;
    // Ctrl held on the window model's keyboard: the page that completes now stays without
    // the page script.
    bool IsControlKeyDown() override;

  private:
    std::function<void(const std::string&)> report_;
};

}  // namespace adsentry
