// The entry through which the popup blocker's pages open the proxy settings wizard.
#pragma once

namespace platform::ui {
class Window;
}

namespace adsentry {

class CAdsentryApp;

// Runs the proxy settings wizard modally over `owner`, in set mode (points the chosen
// browsers at the blocker) or in reset mode (back to a direct connection), and returns when it
// closed; the application object's browser proxy state follows what it applied.
void RunProxySettingSheet(CAdsentryApp& app, platform::ui::Window* owner, bool setMode);

}  // namespace adsentry
