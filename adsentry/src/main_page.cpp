// The main sheet: its initialisation, its commands, Apply, Cancel and Exit.
#include "adsentry/main_page.h"

#include "adsentry/about_dlg.h"
#include "adsentry/app.h"
#include "adsentry/popup_counter_wnd.h"
#include "adsentry/resource.h"
#include "adsentry/resources.h"
#include "adsentry/texts.h"
#include "platform/clock.h"
#include "platform/text.h"
#include "platform/ui/host.h"
#include "platform/ui/message_box.h"
#include "platform/ui/resources.h"
#include "platform/ui/sheet.h"

namespace adsentry {

namespace ui = platform::ui;

namespace {

constexpr auto kScanPeriod = ui::Duration(1);

// Today's date in the short form of the user's locale.
std::string Today() {
    const platform::clock::LocalTime t = platform::clock::localNow();
    return platform::text::shortDate(t.year, t.month, t.day);
}

}  // namespace

CMainPage::CMainPage(CAdsentryApp& app)
    : CMainPagePages(app),
      ui::PropertySheet((RegisterAdsentryResources(),
                         ui::resources().loadString(IDS_PROPSHT_CAPTION))),
      m_app(app) {
    addPage(m_popups);
    addPage(m_zones);
    addPage(m_options);
    setHelpButton(true);
    m_taskbarMessage = ui::registerMessage("TaskbarMsg");
    m_taskbarCreated = ui::registerMessage("TaskbarCreated");

    onCommand(ID_TRAY_SHOW, &CMainPage::OnShowHide);
    onCommand(ID_TRAY_ENABLE, &CMainPage::ToggleCatching);
    onCommand(ID_TRAY_BLOCK_ADS, &CMainPage::OnBlockAds);
    onCommand(ID_TRAY_SHOW_COUNTER, &CMainPage::OnShowCounter);
    onCommand(ID_TRAY_CLEAR_COUNTER, &CMainPage::OnClearCounter);
    onCommand(ID_HELP, &CMainPage::OpenHelpFile);
    onCommand(ID_TRAY_ABOUT, &CMainPage::OnAbout);
    onCommand(ID_TRAY_EXIT, [this] { OnExit(); });
    onCommand(ui::id::kOk, &CMainPage::OnOK);
    onCommand(ui::id::kApply, [this] { OnApply(); });
    onCommand(ui::id::kCancel, &CMainPage::OnCancel);
    on(ui::msg::kHelp, [this](ui::WParam, ui::LParam) -> ui::LResult {
        OpenHelpFile();
        return 1;
    });
    on(ui::msg::kSysCommand, [this](ui::WParam w, ui::LParam) { return OnSysCommand(w); });
    on(ui::msg::kClose, [this](ui::WParam, ui::LParam) -> ui::LResult {
        HideToTray();
        return 0;
    });
    on(ui::msg::kTimer, [this](ui::WParam id, ui::LParam) -> ui::LResult {
        if (id == kMarkerScanTimer) {
            ScanForPopupMarkers(m_app);
        }
        return 0;
    });
    on(m_taskbarMessage, [this](ui::WParam w, ui::LParam l) { return OnTaskbarMessage(w, l); });
    on(m_taskbarCreated, [this](ui::WParam, ui::LParam) { return OnTaskbarCreated(); });
    // The modal loop shows its window when it first has nothing to do; the sheet stays hidden
    // until the user asks for it.
    on(ui::msg::kShowWindow, [this](ui::WParam shown, ui::LParam) -> ui::LResult {
        if (shown != 0 && !m_visible) {
            show(ui::Show::Hide);
        }
        return 0;
    });
}

CMainPage::~CMainPage() = default;

bool CMainPage::onInitDialog() {
    ui::PropertySheet::onInitDialog();
    modifyStyle(ui::style::kVisible, ui::style::kMinimizeBox);
    show(ui::Show::Hide);
    m_popups.SetSheetWindow(handle());
    m_options.SetSheetWindow(handle());
    post(m_taskbarCreated);
    m_visible = false;
    BuildWindowMenu();
    m_icon = ui::resources().loadIcon(IDR_MAINFRAME);
    setIcon(m_icon, true);
    setIcon(m_icon, false);
    if (std::optional<ui::Menu> menu = ui::resources().loadMenu(IDR_TRAY_MENU)) {
        m_trayMenu = std::move(*menu);
    }
    TrayMenu().setDefault(0, ui::By::Position);
    setTimer(kMarkerScanTimer, kScanPeriod);
    if (CPopupCounterWnd* counter = m_app.CounterWindow()) {
        counter->Create();
        if (m_app.CatchingEnabled() && m_app.m_blockedPopups != "0" && !m_app.m_firstRun) {
            counter->ShowCounter();
        }
    }
    RememberApplied();
    LoadTrayTips();
    UpdateTrayMenuTexts();
    LocalizeSheet();
    m_exitWithoutQuestion = false;
    m_app.StartProxyListener();
    return true;
}

// Restore, Size and Maximize grayed, Minimize, a separator before Close, and the About item.
void CMainPage::BuildWindowMenu() {
    resetSystemMenu();
    ui::Menu& menu = systemMenu();
    for (unsigned command : {ui::syscmd::kRestore, ui::syscmd::kSize, ui::syscmd::kMinimize,
                             ui::syscmd::kMaximize}) {
        menu.remove(command, ui::By::Command);
    }
    menu.remove(1, ui::By::Position);  // the separator: a sheet has only Move and Close
    menu.insert(0, ui::syscmd::kRestore, "&Restore", true);
    menu.insert(2, ui::syscmd::kSize, "&Size", true);
    menu.insert(3, ui::syscmd::kMinimize, "Mi&nimize");
    menu.insert(4, ui::syscmd::kMaximize, "Ma&ximize", true);
    menu.insertSeparator(5);
    const std::string about = ui::resources().loadString(IDS_ABOUTBOX);
    if (!about.empty()) {
        menu.appendSeparator();
        menu.append(IDM_ABOUTBOX, about);
    }
}

bool CMainPage::preTranslateMessage(ui::Message& m) {
    switch (m.id) {
        case MSG_CATCHING_CHANGED:
            UpdateTrayMenuTexts();
            UpdateTrayIcon();
            m_popups.enableItem(IDC_SOUND_ALERT, m_app.CatchingEnabled());
            return true;
        case MSG_LANGUAGE_CHANGED:
            LocalizeSheet();
            m_popups.SetCaptions();
            m_options.SetCaptions();
            LoadTrayTips();
            UpdateTrayMenuTexts();
            return true;
        case MSG_TOPMOST_CHANGED:
            ApplyTopMost();
            return true;
        case MSG_BANNER_BLOCK_CHANGED:
            TrayMenu().check(ID_TRAY_BLOCK_ADS, ui::By::Command, m_app.m_settings.BannerBlock != 0);
            return true;
        case ui::msg::kSysCommand:
            // A window-menu choice from the queue saves the settings first.
            if (m.window == handle()) {
                OnApply();
            }
            break;
        default:
            break;
    }
    return ui::PropertySheet::preTranslateMessage(m);
}

ui::LResult CMainPage::OnSysCommand(ui::WParam w) {
    switch (w & 0xFFF0) {
        case IDM_ABOUTBOX:
            OnAbout();
            return 0;
        case ui::syscmd::kClose:
        case ui::syscmd::kMinimize:
            HideToTray();
            return 0;
        default:
            return callDefault();
    }
}

void CMainPage::ApplyTopMost() {
    setTopMost(m_app.m_settings.DisplayOnTop != 0);
}

void CMainPage::ShowToUser() {
    m_visible = true;
    show(ui::Show::Normal);
}

void CMainPage::HideToTray() {
    m_visible = false;
    show(ui::Show::Hide);
    UpdateTrayMenuTexts();
}

void CMainPage::OnShowHide() {
    if (m_visible) {
        m_visible = false;
        show(ui::Show::Hide);
    } else {
        ShowToUser();
        m_popups.onSetActive();
        ApplyTopMost();
    }
    UpdateTrayMenuTexts();
}

void CMainPage::ToggleCatching() {
    const bool wasOn = m_app.CatchingEnabled();
    m_app.LoadProxyState();
    m_popups.StartHistoryCleaner();
    if (m_app.CatchingEnabled()) {
        m_app.SetCatchingEnabled(false);
    } else if (!wasOn && m_app.m_proxyState.AnyConfigured()) {
        m_app.SetCatchingEnabled(true);
    } else if (!wasOn) {
        m_app.ShowMessage(m_app.GetLangString(texts::kCannotEnableCatching.key,
                                              texts::kCannotEnableCatching.text),
                          m_app.m_messageBoxTitle, ui::mb::kOk | ui::mb::kIconInformation, this);
        return;
    }
    // Catching was on: switched off now, whether by the user or for lack of a browser.
    UpdateTrayIcon();
    m_popups.ShowCatching();
    m_popups.setModified(true);
    UpdateTrayMenuTexts();
}

void CMainPage::OnBlockAds() {
    const bool on = m_app.m_settings.BannerBlock == 0;
    switch (m_app.SwapHostsForBannerBlocking(on, this)) {
        case CAdsentryApp::HostsSwap::NoHostsFile:
            EndNow();
            return;
        case CAdsentryApp::HostsSwap::Failed:
            // The setting, the page's box and the menu stay as the hosts file is.
            return;
        case CAdsentryApp::HostsSwap::Done:
            break;
    }
    m_app.m_settings.BannerBlock = on ? 1 : 0;
    m_popups.checkButton(IDC_BANNER_BLOCK, on ? 1 : 0);
    TrayMenu().check(ID_TRAY_BLOCK_ADS, ui::By::Command, on);
    m_popups.setModified(true);
}

void CMainPage::OnShowCounter() {
    if (CPopupCounterWnd* counter = m_app.CounterWindow()) {
        counter->ShowCounter();
    }
}

void CMainPage::OnClearCounter() {
    m_app.m_blockedPopups.assign(1, '0');
    m_app.m_installationDate = Today();
    m_app.m_counterCleared = true;
    if (CPopupCounterWnd* counter = m_app.CounterWindow()) {
        counter->SetCount("0");
    }
    m_popups.setModified(true);
}

void CMainPage::OpenHelpFile() {
    ui::HelpRequest request;
    request.owner = handle();
    request.file = m_app.m_path + "\\Help\\QVHelp.chm";
    request.command = ui::helpcmd::kDisplayTableOfContents;
    if (!ui::host().htmlHelp(request)) {
        ui::messageBox(this, texts::kHelpFileMissing, "", ui::mb::kOk);
    }
}

void CMainPage::OnAbout() {
    CAboutDlg about(m_app, this);
    about.runModal();
}

void CMainPage::OnOK() {
    OnApply();
    HideToTray();
}

void CMainPage::MarkPagesUnchanged() {
    m_popups.setModified(false);
    m_zones.setModified(false);
    m_options.setModified(false);
}

bool CMainPage::OnApply() {
    const bool saved = m_app.ApplySettings();
    MarkPagesUnchanged();
    if (m_zones.IsCreated()) {
        m_zones.ApplyZoneValues();
    }
    RememberApplied();
    return saved;
}

void CMainPage::RememberApplied() {
    m_appliedLanguage = m_app.m_language;
    m_appliedCloseToTray = m_app.m_closeToTray;
    m_appliedUserWavPath = m_app.m_userWavPath;
}

void CMainPage::OnCancel() {
    const bool closeToTray = m_app.m_closeToTray != 0;
    // While the program ends, re-showing the stored catching state says nothing.
    m_popups.SetExiting(!closeToTray);
    m_app.ReloadIniSettings();
    m_app.m_language = m_appliedLanguage;
    MarkPagesUnchanged();
    if (m_popups.IsCreated()) {
        m_popups.ShowStoredState();
    }
    if (m_options.IsCreated()) {
        m_options.ShowStoredState();
    }
    if (m_zones.IsCreated()) {
        m_zones.ShowFirstZone();
    }
    if (closeToTray) {
        HideToTray();
        return;
    }
    // What Cancel dropped is not saved on the way out; what the last Apply kept is, as Exit
    // saves it.
    m_app.m_closeToTray = m_appliedCloseToTray;
    m_app.m_userWavPath = m_appliedUserWavPath;
    OnExit(false);
    m_popups.SetExiting(false);
}

void CMainPage::OnExit(bool apply) {
    const bool saved = apply ? OnApply() : m_app.ApplySettings();
    m_app.NoteFinalSave(saved);
    if (!m_exitWithoutQuestion &&
        m_app.ShowMessage(
            m_app.GetLangString(texts::kExitQuestion.key, texts::kExitQuestion.text),
            m_app.GetLangString(texts::kExitQuestionCaption.key, texts::kExitQuestionCaption.text),
            ui::mb::kYesNo | ui::mb::kIconQuestion, this) != ui::id::kYes) {
        return;
    }
    EndNow();
}

void CMainPage::ExitWithoutQuestion() {
    m_exitWithoutQuestion = true;
    m_app.EndModalWindows();
    OnExit();
}

void CMainPage::EndNow() {
    RemoveTrayIcon();
    if (CPopupCounterWnd* counter = m_app.CounterWindow()) {
        counter->Destroy();
    }
    killTimer(kMarkerScanTimer);
    endSheet(ui::id::kOk);
}

}  // namespace adsentry
