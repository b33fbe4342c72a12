// The settings block of QVINI.ini as the popup blocker holds it while it runs.
#pragma once

#include <string>

#include "adsentry/product.h"
#include "proxyengine/settings.h"

namespace adsentry {

// The proxy engine's tunables, filled from QVINI.ini: port, buffers, time-out, DNS cache,
// gateway; and the switches of its body filter.
struct EngineSettings : proxyengine::ProxySettings {
    // The popup-guard switch, the inverse of PopupCheckDisabled.
    int CatchingEnabled = 1;
    // The sound switch.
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
