// The sink that discards every report.
#include "proxyengine/diagnostics.h"

namespace proxyengine {

void ProxyDiagnostics::ProxyTrace(TraceLevel, const std::string&, std::string_view) {}
void ProxyDiagnostics::OnConnectionStatus(ConnectionStatus, std::uint32_t) {}
void ProxyDiagnostics::ReportListenerError(const std::string&, ListenerFailure) {}
void ProxyDiagnostics::GetSocketErrorText(std::string& text) {
    text.clear();
}
void ProxyDiagnostics::NoteSocketError(int) {}

}  // namespace proxyengine
