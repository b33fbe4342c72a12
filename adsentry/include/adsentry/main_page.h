// The main window: a property sheet of three pages that runs modally for the whole life of
// the program and stays hidden most of the time. It owns the tray icon and its menu, the
// popup-marker scan, Apply, Cancel and Exit, and the messages its pages post to it.
#pragma once

#include <string>

#include "adsentry/activex_page.h"
#include "adsentry/options_page.h"
#include "adsentry/popup_dlg.h"
#include "platform/ui/menu.h"
#include "platform/ui/sheet.h"

namespace adsentry {

class CAdsentryApp;

// The id of the tray icon on the sheet's window.
inline constexpr unsigned kTrayIconId = 1;

// The three pages, held in a base of the sheet so that they outlive the sheet's own base.
struct CMainPagePages {
    explicit CMainPagePages(CAdsentryApp& app) : m_popups(app), m_zones(app), m_options(app) {}
    CPopupDlg m_popups;
    CActiveXPage m_zones;
    COptionsPage m_options;
};

class CMainPage : private CMainPagePages, public platform::ui::PropertySheet {
  public:
    explicit CMainPage(CAdsentryApp& app);
    ~CMainPage() override;

    CPopupDlg& PopupsPage() { return m_popups; }
    CActiveXPage& ZonePage() { return m_zones; }
    COptionsPage& OptionsPage() { return m_options; }

    // --- commands (tray menu, buttons, window menu) ---
    void OnShowHide();
    void ToggleCatching();
    void OnBlockAds();
    void OnShowCounter();
    void OnClearCounter();
    void OpenHelpFile();
    void OnAbout();
    void OnOK();
    // Saves the settings: registry values, QVINI.ini, page script, then the zone shown on the
    // zone page. False when a write failed.
    bool OnApply();
    void OnCancel();
    // Saves, asks unless the program must end without asking, then ends the program. After
    // a Cancel (`apply` false) the settings of the last Apply are saved, with what was
    // answered outside the pages, but not the zone page's values.
    void OnExit(bool apply = true);
    // The browser helper said the last browser ended (or Ctrl+C): ends without asking.
    void ExitWithoutQuestion();
    // Hides the sheet as the window menu's Minimize does.
    void HideToTray();
    // Ends the program at once: no saving, no question (the hosts file is gone).
    void EndNow();

    // --- tray icon and menu ---
    bool AddTrayIcon();
    void UpdateTrayIcon();
    void RemoveTrayIcon();
    void LoadTrayTips();
    void UpdateTrayMenuTexts();
    void LocalizeSheet();
    // The popup of the tray menu.
    platform::ui::Menu& TrayMenu();
    // Whether the user sees the sheet (the visible flag).
    bool IsShownToUser() const { return m_visible; }
    // The icon resource shown in the tray (0: none yet).
    unsigned ShownIcon() const { return m_iconShown; }
    // The callback message of the tray icon ("TaskbarMsg").
    platform::ui::MessageId TaskbarMessage() const { return m_taskbarMessage; }

  protected:
    bool onInitDialog() override;
    bool preTranslateMessage(platform::ui::Message& m) override;

  private:
    void ShowToUser();
    void MarkPagesUnchanged();
    void ApplyTopMost();
    void BuildWindowMenu();
    platform::ui::LResult OnTaskbarMessage(platform::ui::WParam w, platform::ui::LParam l);
    platform::ui::LResult OnTaskbarCreated();
    platform::ui::LResult OnSysCommand(platform::ui::WParam w);

    CAdsentryApp& m_app;
    platform::ui::Icon m_icon;
    platform::ui::Menu m_trayMenu;
    bool m_iconAdded = false;
    unsigned m_iconShown = 0;
    std::string m_tipOn;
    std::string m_tipOff;
    // The settings the pages change in the program's registry values, as of the last Apply
    // (the others Cancel reads back from QVINI.ini).
    void RememberApplied();
    std::string m_appliedLanguage;
    std::uint32_t m_appliedCloseToTray = 0;
    std::string m_appliedUserWavPath;
    bool m_visible = false;
    bool m_exitWithoutQuestion = false;
    platform::ui::MessageId m_taskbarMessage = 0;
    platform::ui::MessageId m_taskbarCreated = 0;
};

}  // namespace adsentry
