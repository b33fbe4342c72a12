// Which browsers are installed, and the refresh of the browser proxy state from the registry
// copy of the flags and from what the browsers' settings say now.
#pragma once

#include "adsentry/browser_config_app.h"
#include "adsentry/browser_state.h"

namespace adsentry {

// Copies each of the five registry flags that can be read into its flag; a missing subkey or
// value leaves the flag as it was.
void ReadConfiguredFlags(BrowserProxyState& state);

// Raises Opera6Present when "Last CommandLine" names an existing file, Opera7Present when
// "Last Directory2" holds Opera.exe or, without "Last Directory2" (and only with
// `commandLineV2`), when "Last CommandLine v2" names an existing file.
void DetectOpera(BrowserProxyState& state, bool commandLineV2 = true);
// Raises MozillaPresent when the Mozilla key has a subkey.
void DetectMozilla(BrowserProxyState& state);
// Both detections, then 0 into the registry flags of the browsers that are absent (the flags
// in memory stay).
void DetectBrowsers(BrowserProxyState& state);

// The popup blocker's refresh: registry flags, detection, Internet Explorer's settings, the
// Netscape/Mozilla profiles and Opera's settings files. Returns whether some browser is
// configured; the caller switches catching off when none is.
bool LoadProxyState(CProxyConfigApp& app);

// The uninstall helper's refresh, which only raises flags and writes nothing.
void LoadUninstallProxyState(CProxyConfigApp& app);

}  // namespace adsentry
