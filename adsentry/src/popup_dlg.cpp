/*
 * Drives the settings page where the user switches popup catching, its alert sound and banner
 * blocking, and starts the wizard that sets or resets browser proxies. Catching needs a browser
 * configured for the proxy, so the page reloads that state when it is opened, shown or its
 * catching box is clicked, and blinks a note while none is configured. The main sheet learns of
 * changes to catching and banner blocking through posted messages.
 */
#include "adsentry/popup_dlg.h"

#include "adsentry/app.h"
#include "adsentry/main_page.h"
#include "adsentry/resource.h"
#include "adsentry/resources.h"
#include "adsentry/texts.h"
#include "platform/ui/message_box.h"
#include "platform/ui/sheet.h"
#include "platform/ui/window_table.h"

namespace adsentry {

namespace ui = platform::ui;

namespace {

constexpr auto kBlinkPeriod = ui::Duration(1000);
// Keys 1001 to 1009; keys 1002 and 1003 name no control.
constexpr unsigned kCaptionControls[] = {IDC_CATCH_POPUPS,  0,
                                         0,                 IDC_SOUND_ALERT,
                                         IDC_BANNER_BLOCK,  IDC_NOT_CONFIGURED_NOTE,
                                         IDC_SET_PROXY,     IDC_RESET_PROXY,
                                         IDC_BROWSER_GROUP};

}  // namespace

// The comma expression registers the resources before the base class takes the template id; the
// constructor body would be too late, because the base is built first.
CPopupDlg::CPopupDlg(CAdsentryApp& app) : ui::PropertyPage((RegisterAdsentryResources(), IDD_POPUPS_PAGE)), m_app(app) {
    bindControl(IDC_SKIN, m_skin);
    onCommand(IDC_CATCH_POPUPS, &CPopupDlg::OnCatchClicked);
    onCommand(IDC_SOUND_ALERT, &CPopupDlg::OnSoundClicked);
    onCommand(IDC_BANNER_BLOCK, &CPopupDlg::OnBannerClicked);
    onCommand(IDC_SET_PROXY, &CPopupDlg::OnSetProxy);
    onCommand(IDC_RESET_PROXY, &CPopupDlg::OnResetProxy);
    on(ui::msg::kTimer, [this](ui::WParam id, ui::LParam) -> ui::LResult {
        if (id == kBlinkTimer) {
            OnBlinkTimer();
        }
        return 0;
    });
}

CPopupDlg::~CPopupDlg() = default;

bool CPopupDlg::onInitDialog() {
    ui::PropertyPage::onInitDialog();
    m_app.LoadProxyState();
    SetCaptions();
    ShowStoredState();
    m_app.SetDialogSkin(&m_skin);
    m_skin.LoadSkin(m_app.m_path + "\\Title.skn");
    if (sheet() != nullptr) {
        m_skin.ApplySkin(sheet()->handle());
    }
    m_skin.ApplySkin(handle());
    m_created = true;
    // The start-up question was answered Yes: the wizard opens at once.
    if (m_app.m_wizardRequested) {
        m_app.RunProxyWizard(sheet(), true);
    }
    m_exiting = false;
    return true;
}

bool CPopupDlg::onSetActive() {
    const bool wasOn = m_app.CatchingEnabled();
    m_app.LoadProxyState();
    SetCaptions();
    if (!m_app.m_proxyState.AnyConfigured()) {
        StartBlinking();
        CatchingLost(wasOn);
    }
    return ui::PropertyPage::onSetActive();
}

void CPopupDlg::SetCaptions() {
    // Position in the table picks the key: IDC_SOUND_ALERT at index 3 takes 1001 + 3 = 1004, so
    // the zero entries must stay to keep later captions in place.
    m_app.LocalizeControls(*this, 1001, kCaptionControls);
}

// Runs the click handler so that box, setting and blinking agree, with the history cleaner held
// back because nobody clicked.
void CPopupDlg::ShowStoredState() {
    checkButton(IDC_CATCH_POPUPS, m_app.CatchingEnabled() ? 1 : 0);
    m_skipNextWorker = true;
    OnCatchClicked();
    // The handler clears the flag itself except when it refuses the tick and returns early; left
    // set, it would make the next real click skip the cleaner.
    m_skipNextWorker = false;
    checkButton(IDC_BANNER_BLOCK, m_app.m_settings.BannerBlock == 1 ? 1 : 0);
    enableItem(IDC_SOUND_ALERT, m_app.CatchingEnabled());
    checkButton(IDC_SOUND_ALERT, m_app.m_settings.proxy.PlayWave != 0 ? 1 : 0);
    if (m_app.m_languageChanged) {
        SetCaptions();
    }
}

void CPopupDlg::ShowCatching() {
    checkButton(IDC_CATCH_POPUPS, m_app.CatchingEnabled() ? 1 : 0);
    enableItem(IDC_SOUND_ALERT, m_app.CatchingEnabled());
}

void CPopupDlg::StartHistoryCleaner() {
    const BrowserProxyState& s = m_app.m_proxyState;
    CleanerRun run;
    run.internetExplorer = s.LanConfigured || s.DialUpConfigured;
    run.netscape = s.NetscapeConfigured != 0;
    run.opera = s.Opera6Configured || s.Opera7Configured;
    m_cleaner.Start(run);
}

void CPopupDlg::OnCatchClicked() {
    m_app.LoadProxyState();
    if (m_app.m_proxyState.AnyConfigured()) {
        StopBlinking();
    } else {
        m_app.SetCatchingEnabled(false);
        StartBlinking();
        // A tick is refused here; a click that clears the box goes on below and is stored as off.
        if (isButtonChecked(IDC_CATCH_POPUPS) == 1 && !m_exiting) {
            checkButton(IDC_CATCH_POPUPS, 0);
            m_app.ShowMessage(m_app.GetLangString(texts::kCannotEnableCatching.key,
                                                  texts::kCannotEnableCatching.text),
                              m_app.m_messageBoxTitle, ui::mb::kOk | ui::mb::kIconInformation,
                              this);
            return;
        }
    }
    m_app.SetCatchingEnabled(isButtonChecked(IDC_CATCH_POPUPS) == 1);
    enableItem(IDC_SOUND_ALERT, m_app.CatchingEnabled());
    if (m_skipNextWorker) {
        m_skipNextWorker = false;
    } else {
        StartHistoryCleaner();
    }
    setModified(true);
    PostToSheet(MSG_CATCHING_CHANGED);
}

// Flips the stored value instead of reading the box, so the two agree because ShowStoredState set
// the box from PlayWave. Any nonzero value becomes 0.
void CPopupDlg::OnSoundClicked() {
    m_app.m_settings.proxy.PlayWave = m_app.m_settings.proxy.PlayWave != 0 ? 0 : 1;
    m_app.PublishEngineSettings();
    setModified(true);
}

// The setting follows the hosts file: it is stored after the swap reports Done, so on failure it
// still holds the old state to put back in the box.
void CPopupDlg::OnBannerClicked() {
    const bool on = isButtonChecked(IDC_BANNER_BLOCK) == 1;
    switch (m_app.SwapHostsForBannerBlocking(on, this)) {
        case CAdsentryApp::HostsSwap::NoHostsFile:
            if (CMainPage* main = m_app.MainSheet()) {
                main->EndNow();
            }
            return;
        case CAdsentryApp::HostsSwap::Failed:
            // The box goes back to what the hosts file still is.
            checkButton(IDC_BANNER_BLOCK, m_app.m_settings.BannerBlock != 0 ? 1 : 0);
            return;
        case CAdsentryApp::HostsSwap::Done:
            break;
    }
    m_app.m_settings.BannerBlock = on ? 1 : 0;
    PostToSheet(MSG_BANNER_BLOCK_CHANGED);
    setModified(true);
}

void CPopupDlg::OnSetProxy() {
    // Must be read before the wizard runs: the question below is for a run that went from no
    // configured browser to at least one.
    const bool noneBefore = !m_app.m_proxyState.AnyConfigured();
    m_app.RunProxyWizard(sheet(), true);
    if (!IsBlinking() || !m_app.m_proxyState.AnyConfigured()) {
        return;
    }
    StopBlinking();
    if (noneBefore &&
        m_app.ShowMessage(m_app.GetLangString(texts::kEnableCatchingQuestion.key,
                                              texts::kEnableCatchingQuestion.text),
                          m_app.m_messageBoxTitle, ui::mb::kYesNo | ui::mb::kIconQuestion,
                          this) == ui::id::kYes) {
        m_app.SetCatchingEnabled(true);
        ShowCatching();
        PostToSheet(MSG_CATCHING_CHANGED);
    }
}

void CPopupDlg::OnResetProxy() {
    m_app.RunProxyWizard(sheet(), false);
    if (m_app.m_proxyState.AnyFlagSet()) {
        return;
    }
    StartBlinking();
    CatchingLost(m_app.CatchingEnabled());
}

// With tell set, the controls are switched off outright, since the stored setting can still read
// as on until the last line and ShowCatching would show that.
void CPopupDlg::CatchingLost(bool tell) {
    if (tell) {
        m_app.ShowMessage(m_app.GetLangString(texts::kCatchingDisabledNoBrowser.key,
                                              texts::kCatchingDisabledNoBrowser.text),
                          m_app.m_messageBoxTitle, ui::mb::kOk | ui::mb::kIconInformation, this);
        checkButton(IDC_CATCH_POPUPS, 0);
        enableItem(IDC_SOUND_ALERT, false);
        PostToSheet(MSG_CATCHING_CHANGED);
    }
    m_app.SetCatchingEnabled(false);
}

void CPopupDlg::OnBlinkTimer() {
    if (m_app.m_proxyState.AnyFlagSet()) {
        showItem(IDC_NOT_CONFIGURED_NOTE, false);
        return;
    }
    // Phase 0 shows the note and moves to 1, phase 1 hides it and moves to 0, so a full blink
    // takes two timer periods.
    showItem(IDC_NOT_CONFIGURED_NOTE, m_blinkPhase == 0);
    m_blinkPhase = m_blinkPhase == 0 ? 1 : 0;
}

void CPopupDlg::StartBlinking() {
    // A phase of -1 means no timer is running, so repeated calls neither start a second timer nor
    // restart the rhythm.
    if (m_blinkPhase == -1) {
        setTimer(kBlinkTimer, kBlinkPeriod);
        m_blinkPhase = 0;
    }
}

void CPopupDlg::StopBlinking() {
    if (m_blinkPhase != -1) {
        killTimer(kBlinkTimer);
        m_blinkPhase = -1;
    }
    showItem(IDC_NOT_CONFIGURED_NOTE, false);
}

void CPopupDlg::PostToSheet(ui::MessageId message) {
    // The window in m_sheetWindow wins; the page's own sheet is the fallback.
    ui::WindowHandle target = m_sheetWindow;
    if (!target && sheet() != nullptr) {
        target = sheet()->handle();
    }
    ui::post(target, message);
}

}  // namespace adsentry
