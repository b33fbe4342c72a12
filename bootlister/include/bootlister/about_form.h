// The About form, shown without a modal loop, with the way to System Information.
#pragma once

#include "platform/skin_automation.h"
#include "platform/ui/form.h"

namespace bootlister {

class frmMain;

class frmAbout : public platform::ui::Form {
  public:
    explicit frmAbout(frmMain& main);

    // Starts System Information: the program the registry names, else MSINFO32.EXE in the
    // folder the registry names; false when neither can be started.
    static bool StartSystemInformation();

  protected:
    void onLoad() override;

  private:
    void OnSysInfo();

    frmMain& main_;
    platform::skin::SkinAutomation skin_;
    platform::ui::Icon icon_;
};

}  // namespace bootlister
