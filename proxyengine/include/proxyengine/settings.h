// The engine's tunables and the two program variants that bind it.
#pragma once

#include <cstddef>
#include <string>

namespace proxyengine {

// The two programs that build the engine in. The variant decides the listener's backlog,
// its message box on a failed socket, and whether an idle connection times out.
enum class ProxyVariant { AdSentry, VeilProxy };

// The engine's tunables. The popup blocker fills them from its settings file (the defaults
// here are that reader's defaults for a missing key); the anonymous surfer uses
// VeilProxySettings(). Connections read one snapshot of them per request.
struct ProxySettings {
    int PopupPort = 0;
    // 1: connection buffers sized from the listen socket's default buffer sizes and socket
    // buffer options left alone; 0: BufferSize used for both.
    int UseDefaultBufferSizes = 1;
    int BufferSize = 8192;
    // 1: no time-out on a connection's wait for data; 0: ConnectionTimeOut seconds.
    int UseDefaultTimeOut = 1;
    int ConnectionTimeOut = 60;
    int DNSCacheSize = 10;
    int DNSCacheDisable = 1;
    // 1: relay without any rewriting.
    int Disabled = 0;
    int GatewayEnable = 0;
    std::string GatewayIP;
    int GatewayPort = 80;
    // The popup blocker's popup-guard and sound switches (the inverse of PopupCheckDisabled,
    // and PlayWave); its hooks read them from here.
    int CatchingEnabled = 1;
    int PlayWave = 1;
};

// The anonymous surfer's fixed values.
ProxySettings VeilProxySettings();

// Limits on what the engine holds for one connection.
inline constexpr std::size_t kMaxHeaderBytes = 64 * 1024;
inline constexpr std::size_t kMaxHeldBodyBytes = 8 * 1024 * 1024;
// Upper bound of a connection's buffer size, whatever BufferSize says.
inline constexpr int kMaxConnectionBufferSize = 4 * 1024 * 1024;

}  // namespace proxyengine
