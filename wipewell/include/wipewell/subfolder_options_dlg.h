// "SubFolder Options": how folder shredding treats sub-folders: their contents shredded
// (never, after a question, always) and whether they are removed afterwards.
#pragma once

#include "platform/ui_dialog.h"

namespace wipewell {

class CShredderApp;

// Dialog 139 as the program declares it.
platform::ui::DialogTemplate SubFolderOptionsDialogTemplate();

class CSubFolderOptionsDlg : public platform::ui::Dialog {
  public:
    explicit CSubFolderOptionsDlg(CShredderApp& app, platform::ui::Window* parent = nullptr);

    int m_nFolder = 0;  // 0 Never, 1 Prompt, 2 Always
    int m_nRemove = 0;

    void UpdateRemoveGroup();

  protected:
    bool onInitDialog() override;
    void exchangeData(platform::ui::DataExchange& dx) override;

  private:
    void OpenHelp();
    CShredderApp& app_;
};

}  // namespace wipewell
