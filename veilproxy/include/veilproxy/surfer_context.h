// What the anonymous surfer's windows share while the program runs: its folder, the values
// of Options.opt, the anonymising layer's state and the proxy engine.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "proxyengine/engine.h"
#include "veilproxy/anonymising_layer.h"
#include "veilproxy/options_file.h"

namespace platform::ui {
class Window;
}

namespace veilproxy {

// The host and port the browsers are pointed at.
inline constexpr const char* kLocalProxyHost = "127.0.0.1";
inline constexpr int kLocalProxyPort = 8100;

struct CSurferContext {
    // The program folder, in the system's syntax.
    std::string programFolder;
    // The browsers, the Wipe page's choices and the language; the default blocking options
    // live in state->defaults (under its lock) while the program runs.
    COptions options;
    std::shared_ptr<CSurferState> state = std::make_shared<CSurferState>();
    std::shared_ptr<proxyengine::ProxyEngine> engine;

    std::string OptionsFile() const { return programFolder + "\\Options.opt"; }
    // Finds a reachable hub from the hub list (false when there is none).
    bool SelectAnonymousHub();
    // Seconds since 1970, as the layer stamps sites and events.
    std::uint32_t Now() const;
    // Tells the user, in a message box owned by `owner`, that the browsers' proxy settings
    // could not be changed when `written` is false: once a run, however often it happens.
    void ReportBrowserSettings(bool written, platform::ui::Window* owner);

    // Whether the user was told so already.
    bool browserSettingsFailureTold = false;
};

// A time of a list row: "%b %d,%Y" ("Dec 14,2004"), or the time of day ("02:05:09 PM") when
// that date is today's.
std::string FormatListTime(std::uint32_t time, std::uint32_t now);

}  // namespace veilproxy
