// The shredder's main window: a property sheet with one page per task, its notification-area
// icon (which blinks while a job runs), the About item of its window menu, its Help, and the
// timers that press the buttons of the shell's Format window after a whole NTFS drive.
#pragma once

#include <memory>

#include "platform/ui/sheet.h"
#include "platform/ui/tray.h"
#include "wipewell/drive_page.h"
#include "wipewell/files_page.h"
#include "wipewell/folders_page.h"
#include "wipewell/options_page.h"
#include "wipewell/recycle_page.h"
#include "wipewell/scheduler_page.h"

namespace wipewell {

class CShredderApp;

// Identifiers of the main window.
inline constexpr unsigned kAboutCommand = 16;
inline constexpr unsigned kBlinkTimer = 32778;
inline constexpr unsigned kTrayIconId = 1;
inline constexpr unsigned kProgramIcon = 128;
inline constexpr int kSchedulerPageIndex = 5;

// The program icon: icon 128 of the program's pictures, or a plain square when the program
// folder has none.
platform::ui::Icon ProgramIcon();

// The six pages, in tab order. They live longer than the sheet around them, which tells
// them it is gone when it ends.
struct CMainSheetPages {
    explicit CMainSheetPages(CShredderApp& app)
        : m_Page1(app), m_Page2(app), m_Page3(app), m_Page4(app), m_Page5(app), m_Page6(app) {}

    CMyPropertyPage1 m_Page1;
    CMyPropertyPage2 m_Page2;
    CMyPropertyPage3 m_Page3;
    CMyPropertyPage4 m_Page4;
    CMyPropertyPage5 m_Page5;
    CMyPropertyPage6 m_Page6;
};

class CMyPropertySheet : public CMainSheetPages, public platform::ui::PropertySheet {
  public:
    explicit CMyPropertySheet(CShredderApp& app);
    ~CMyPropertySheet() override;

    // Tab captions, title and button captions in the current language.
    void ApplySheetTexts();
    void AddTrayIcon();
    void RemoveTrayIcon();
    void StartBlinking();
    void StopBlinking();
    // Closes the window for good: the program then ends.
    void EndProgram();

    bool TrayIconAdded() const { return m_bTrayIconAdded; }

  protected:
    bool onInitDialog() override;
    bool onCommandMessage(platform::ui::WParam w, platform::ui::LParam l) override;
    void paint(platform::ui::DeviceContext& dc) override;

  private:
    void AdjustWindowMenu();
    void OnSysCommand(platform::ui::WParam command);
    void OnTimer(unsigned timerId);
    void OpenHelp();
    platform::ui::TrayIconRecord TrayRecord(unsigned flags, bool withIcon) const;

    platform::ui::Icon m_hIcon;
    bool m_bTrayIconAdded = false;
    bool m_bBlinkIconShown = true;
    CShredderApp& app_;
};

// The registered messages of the notification area.
platform::ui::MessageId TaskbarMessage();
platform::ui::MessageId TaskbarCreatedMessage();

}  // namespace wipewell
