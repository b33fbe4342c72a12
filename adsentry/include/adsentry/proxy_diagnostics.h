// What the popup blocker makes of the proxy engine's reports: the texts of socket errors, and
// a listener that could not start.
#pragma once

#include <functional>
#include <string>

#include "proxyengine/diagnostics.h"

namespace adsentry {

// The text of the calling thread's last socket error, also copied into `buffer` when one is
// given; no error gives an empty text and leaves the buffer as it was.
std::string WinsockErrorText(std::string* buffer = nullptr);

class CAdsentryProxyDiagnostics : public proxyengine::ProxyDiagnostics {
  public:
    // `report` receives the text of a listener that could not start.
    explicit CAdsentryProxyDiagnostics(std::function<void(const std::string&)> report = {});

    void GetSocketErrorText(std::string& text) override;
    void NoteSocketError(int socket) override;
    void ReportListenerError(const std::string& text,
                             proxyengine::ListenerFailure failure) override;

  private:
    std::function<void(const std::string&)> report_;
};

}  // namespace adsentry
