// The tray notice: tells the user at start-up that the program lives in the notification
// area; its check box keeps it from appearing again.
#pragma once

#include "platform/skin.h"
#include "platform/ui/controls/button.h"
#include "platform/ui/dialog.h"

namespace adsentry {

class CAdsentryApp;

class CTrayNoticeDlg : public platform::ui::Dialog {
  public:
    explicit CTrayNoticeDlg(CAdsentryApp& app);

  protected:
    bool onInitDialog() override;
    // ShowAtStart is 0 when "Don't show this window again" is ticked, else 1.
    void onOK() override;

  private:
    CAdsentryApp& m_app;
    platform::ui::Button m_dontShowAgain;
    platform::skin::SkinControl m_skin;
    platform::ui::Icon m_icon;
};

}  // namespace adsentry
