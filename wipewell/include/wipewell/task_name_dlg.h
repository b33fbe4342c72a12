// The task-name dialog (dialog 138): asks for the name of a new scheduled task and refuses
// an empty name, one the task scheduler cannot keep, and the name of any existing task.
#pragma once

#include <string>

#include "platform/ui_dialog.h"

namespace wipewell {

class CShredderApp;

platform::ui::DialogTemplate TaskNameDialogTemplate();

class CTaskNameDlg : public platform::ui::Dialog {
  public:
    static constexpr unsigned kNameEdit = 1006;
    static constexpr unsigned kPrompt = 1043;

    explicit CTaskNameDlg(CShredderApp& app, platform::ui::Window* parent = nullptr);

    std::string m_strTaskName;

  protected:
    bool onInitDialog() override;
    void onOK() override;

  private:
    CShredderApp& app_;
};

}  // namespace wipewell
