// The Add Task form: a task name, the source to add it in and the program it starts. Shown
// modally by the main form and unloaded after each use.
#pragma once

#include "platform/skin_automation.h"
#include "platform/ui/form.h"

namespace bootlister {

class frmMain;

class frmAddTask : public platform::ui::Form {
  public:
    explicit frmAddTask(frmMain& main);

  protected:
    void onLoad() override;

  private:
    void OnSourceChosen();
    void OnBrowse();
    void OnAdd();

    frmMain& main_;
    platform::skin::SkinAutomation skin_;
};

}  // namespace bootlister
