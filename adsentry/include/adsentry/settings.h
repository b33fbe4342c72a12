// The settings block of QVINI.ini as the popup blocker holds it while it runs.
#pragma once

#include <string>

#include "adsentry/product.h"

namespace adsentry {

// The proxy engine's tunables, as QVINI.ini gives them (the defaults are those for a
// missing key).
struct EngineSettings {
    int PopupPort = 0;
    int UseDefaultBufferSizes = 1;
    int BufferSize = 8192;
    int UseDefaultTimeOut = 1;
    int ConnectionTimeOut = 60;
    int DNSCacheSize = 10;
    int DNSCacheDisable = 1;
    int Disabled = 0;
    int GatewayEnable = 0;
    std::string GatewayIP;
    int GatewayPort = 80;
    // Popup catching on: the inverse of PopupCheckDisabled.
    int CatchingEnabled = 1;
    int PlayWave = 1;
};

struct IniSettings {
    // Read and written back; the hosts line always carries the built-in alias.
    std::string PopupIP = std::string(kProxyAlias);
    EngineSettings proxy;
    int BannerBlock = 0;
    // 2 start with Windows, 1 start with Internet Explorer, 0 manual start.
    int Startup = 2;
    // Read, never used and never written.
    int EventMask = -1;
    int DisplayOnTop = 1;
    // Not read; written back as it stands (0).
    int ResetStats = 0;
    // Read and written back, not otherwise used.
    int DisableProxy = 0;
};

}  // namespace adsentry
