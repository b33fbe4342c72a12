// The Shred Drive page: the fixed drives found at start-up; the chosen drive's free space or
// the whole drive shredded (and formatted afterwards when asked, always on NTFS), or a
// free-space job scheduled.
#pragma once

#include <string>

#include "platform/ui_dialog.h"
#include "wipewell/listctrl.h"

namespace wipewell {

class CShredderApp;

// Dialog 107 as the program declares it.
platform::ui::DialogTemplate DrivePageTemplate();

// The drive of a row's display name: the text after the first "(" without any ")" ("C:"),
// the whole text when it has no "(".
std::string DriveOfDisplayName(const std::string& displayName);

class CMyPropertyPage4 : public platform::ui::PropertyPage {
  public:
    explicit CMyPropertyPage4(CShredderApp& app);

    void FillDriveList();

    int m_nDriveMode = 0;  // 0 free space only, 1 whole drive
    int m_bFormatAfter = 0;
    CAutoWidthListCtrl m_DriveList;

  protected:
    bool onInitDialog() override;
    bool onSetActive() override;
    void onDetach() override;

  private:
    void OnFreeSpaceOnly();
    void OnWholeDrive();
    void OnSelectionChanged(int row);
    void OnShredNow();
    void OnSchedule();
    int SelectedDriveOrWarn();
    CShredderApp& app_;
};

}  // namespace wipewell
