// The blocker's hidden window: never visible, titled with the program's instance name, so
// that the browser helper and the uninstall helper find the running program and post to it.
#pragma once

#include <string>

#include "platform/ui/window.h"

namespace adsentry {

class CAdsentryApp;

// The window class of the hidden window.
inline constexpr const char* kHiddenWindowClass = "QuorvanePopupKillerHidden";
// Posted by the program itself when it is asked to end (Ctrl+C).
inline constexpr platform::ui::MessageId kExitRequestMessage = platform::ui::msg::kApp + 0x20;

class CHiddenWindow : public platform::ui::Window {
  public:
    explicit CHiddenWindow(CAdsentryApp& app);
    // Creates the window: a tool window of style 0 with an empty rectangle.
    bool Create(const std::string& title);

  private:
    CAdsentryApp& m_app;
};

}  // namespace adsentry
