// "Shred Drive Options": a fixed drive's root named without /D chooses between its free
// space and the whole drive, and for the whole drive whether it is formatted afterwards
// (always, on NTFS).
#pragma once

#include <string>

#include "platform/ui_dialog.h"

namespace wipewell {

class CShredderApp;

// Dialog 132 as the program declares it.
platform::ui::DialogTemplate DriveOptionsDialogTemplate();

class CDriveOptionsDlg : public platform::ui::Dialog {
  public:
    explicit CDriveOptionsDlg(CShredderApp& app, platform::ui::Window* parent = nullptr);

    std::string m_szFileSystem;
    int m_bFreeSpaceOnly = 1;
    int m_bFormat = 0;

  protected:
    bool onInitDialog() override;

  private:
    void OnFreeSpaceOnly();
    void OnWholeDrive();
    void OnLeaveDrive();
    void OnFormatDrive();
    CShredderApp& app_;
};

}  // namespace wipewell
