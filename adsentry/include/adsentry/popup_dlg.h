// The Popups page: popup catching, banner blocking, the sound alert, and the proxy wizard in
// set or reset mode. While no browser points at the blocker it blinks a notice.
#pragma once

#include "adsentry/history_cleaner.h"
#include "platform/skin.h"
#include "platform/ui/sheet.h"

namespace adsentry {

class CAdsentryApp;

class CPopupDlg : public platform::ui::PropertyPage {
  public:
    explicit CPopupDlg(CAdsentryApp& app);
    ~CPopupDlg() override;

    // The window the page posts its messages to.
    void SetSheetWindow(platform::ui::WindowHandle sheet) { m_sheetWindow = sheet; }
    bool IsCreated() const { return m_created; }
    // Set by the main window's Cancel while it ends the program.
    void SetExiting(bool on) { m_exiting = on; }
    bool IsBlinking() const { return m_blinkPhase != -1; }

    // Sets the three switches of the cleaner's parameters and starts one run of the
    // history cleaner over the configured browsers.
    void StartHistoryCleaner();
    CHistoryCleaner& HistoryCleaner() { return m_cleaner; }
    // Box 1000 ticked as catching is, the sound box enabled only while it is on.
    void ShowCatching();
    // The boxes as the stored settings say (initialisation and the main window's Cancel).
    void ShowStoredState();
    void SetCaptions();
    // Activation: the browser state refreshed, the notice blinking and catching off while no
    // browser points at the blocker.
    bool onSetActive() override;

  protected:
    bool onInitDialog() override;

  private:
    void OnCatchClicked();
    void OnSoundClicked();
    void OnBannerClicked();
    void OnSetProxy();
    void OnResetProxy();
    void OnBlinkTimer();
    void StartBlinking();
    void StopBlinking();
    // Catching off because no browser is configured: unticks, tells with 2253 when it was on.
    void CatchingLost(bool tell);
    void PostToSheet(platform::ui::MessageId message);

    CAdsentryApp& m_app;
    platform::skin::SkinControl m_skin;
    CHistoryCleaner m_cleaner;
    int m_blinkPhase = -1;
    bool m_created = false;
    bool m_skipNextWorker = false;
    bool m_exiting = false;
    platform::ui::WindowHandle m_sheetWindow{};
};

}  // namespace adsentry
