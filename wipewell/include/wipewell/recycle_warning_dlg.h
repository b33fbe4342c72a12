// Dialog 129: the warning before shredding the recycle bin (the function may conflict with
// software that protects the bin) or, at start-up, that the shell library is too old for the
// Shred Recycle Bin command; both with a "Don't show me this again." box. Only OK closes it.
#pragma once

#include "platform/ui_dialog.h"

namespace wipewell {

class CShredderApp;

platform::ui::DialogTemplate RecycleBinWarningDialogTemplate();

class CRecycleBinWarningDlg : public platform::ui::Dialog {
  public:
    explicit CRecycleBinWarningDlg(CShredderApp& app, platform::ui::Window* parent = nullptr);

    // 0: the shell-too-old text; 1: the conflict text.
    int m_bConflictWarning = 0;
    // Check box 1007.
    int m_bDontShowAgain = 0;

  protected:
    bool onInitDialog() override;
    void onOK() override;
    void onCancel() override;

  private:
    CShredderApp& app_;
};

}  // namespace wipewell
