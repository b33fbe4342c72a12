// How the popup blocker binds the proxy engine: the gateway as upstream proxy, the standard
// body filter with the page script, its switches, and the socket error texts.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "proxyengine/hooks.h"

namespace adsentry {

// The text of the calling thread's last socket error, also copied into `buffer` when one is
// given; no error gives an empty text and leaves the buffer as it was.
std::string WinsockErrorText(std::string* buffer = nullptr);

class CAdsentryProxyHooks : public proxyengine::ProxyHooks {
  public:
    // `report` receives the text of a listener that could not start.
    explicit CAdsentryProxyHooks(std::function<void(const std::string&)> report = {});

    void GetSocketErrorText(std::string& text) override;
    void NoteSocketError(int socket) override;
    void ReportListenerError(const std::string& text) override;
    // While GatewayEnable is 1 every request goes to GatewayIP:GatewayPort.
    std::optional<proxyengine::UpstreamProxy> GetUpstreamProxy(
        proxyengine::ProxyConnection& connection) override;
    void FilterResponseBody(proxyengine::ProxyConnection& connection) override;
    // Popup catching on (PopupCheckDisabled 0).
    bool PopupGuardEnabled(proxyengine::ProxyConnection& connection) override;
    // PlayWave.
    bool SoundEnabled(proxyengine::ProxyConnection& connection) override;

  private:
    std::function<void(const std::string&)> report_;
};

}  // namespace adsentry
