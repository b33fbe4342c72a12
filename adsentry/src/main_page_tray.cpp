// The main sheet's tray icon, its menu and tips, and the texts of the sheet itself.
#include "adsentry/app.h"
#include "adsentry/main_page.h"
#include "adsentry/resource.h"
#include "adsentry/texts.h"
#include "platform/ui/desktop.h"
#include "platform/ui/resources.h"
#include "platform/ui/tray.h"

namespace adsentry {

namespace ui = platform::ui;

namespace {

// Tips are cut to what the icon record holds.
constexpr std::size_t kTipLength = 127;

}  // namespace

ui::Menu& CMainPage::TrayMenu() {
    if (m_trayMenu.count() == 0) {
        m_trayMenu.appendPopup("", ui::Menu());
    }
    return *m_trayMenu.submenu(0);
}

bool CMainPage::AddTrayIcon() {
    if (m_iconAdded) {
        return true;
    }
    const unsigned icon = m_app.CatchingEnabled() ? IDI_CATCHING_ON : IDI_CATCHING_OFF;
    ui::TrayIconRecord record;
    record.window = handle();
    record.id = kTrayIconId;
    record.flags = ui::trayflag::kMessage | ui::trayflag::kIcon | ui::trayflag::kTip;
    record.callbackMessage = m_taskbarMessage;
    record.icon = ui::resources().loadIcon(icon);
    m_iconAdded = ui::notifyTray(ui::TrayAction::Add, record);
    if (m_iconAdded) {
        m_iconShown = icon;
    }
    return m_iconAdded;
}

void CMainPage::UpdateTrayIcon() {
    if (!m_iconAdded) {
        return;
    }
    const unsigned icon = m_app.CatchingEnabled() ? IDI_CATCHING_ON : IDI_CATCHING_OFF;
    if (icon == m_iconShown) {
        return;
    }
    ui::TrayIconRecord record;
    record.window = handle();
    record.id = kTrayIconId;
    record.flags = ui::trayflag::kIcon;
    record.icon = ui::resources().loadIcon(icon);
    if (ui::notifyTray(ui::TrayAction::Modify, record)) {
        m_iconShown = icon;
    }
}

void CMainPage::RemoveTrayIcon() {
    ui::TrayIconRecord record;
    record.window = handle();
    record.id = kTrayIconId;
    ui::notifyTray(ui::TrayAction::Delete, record);
    m_iconAdded = false;
}

void CMainPage::LoadTrayTips() {
    m_tipOn = m_app.GetLangString(texts::kTipEnabled.key, texts::kTipEnabled.text)
                  .substr(0, kTipLength);
    m_tipOff = m_app.GetLangString(texts::kTipDisabled.key, texts::kTipDisabled.text)
                   .substr(0, kTipLength);
}

void CMainPage::UpdateTrayMenuTexts() {
    ui::Menu& menu = TrayMenu();
    auto text = [this](const LangText& t) { return m_app.GetLangString(t.key, t.text); };
    menu.setText(ID_TRAY_SHOW, ui::By::Command, text(m_visible ? texts::kMenuHide : texts::kMenuShow));
    menu.setText(ID_TRAY_ENABLE, ui::By::Command,
                 text(m_app.CatchingEnabled() ? texts::kMenuDisable : texts::kMenuEnable));
    menu.setText(ID_TRAY_SHOW_COUNTER, ui::By::Command, text(texts::kMenuShowCounter));
    menu.setText(ID_TRAY_EXIT, ui::By::Command, text(texts::kMenuExit));
    menu.setText(ID_TRAY_CLEAR_COUNTER, ui::By::Command, text(texts::kMenuClearCounter));
    menu.setText(ID_TRAY_BLOCK_ADS, ui::By::Command, text(texts::kMenuBlockAds));
    menu.setText(ID_HELP, ui::By::Command, text(texts::kButtonHelp));
    menu.check(ID_TRAY_BLOCK_ADS, ui::By::Command, m_app.m_settings.BannerBlock != 0);
}

void CMainPage::LocalizeSheet() {
    auto text = [this](const LangText& t) { return m_app.GetLangString(t.key, t.text); };
    setTitle(text(texts::kProductTitle));
    const std::pair<unsigned, LangText> buttons[] = {{ui::id::kOk, texts::kButtonOk},
                                                     {ui::id::kCancel, texts::kButtonCancel},
                                                     {ui::id::kApply, texts::kButtonApply},
                                                     {ui::id::kHelp, texts::kButtonHelp}};
    for (const auto& [id, t] : buttons) {
        if (ui::Window* b = button(id)) {
            b->setText(text(t));
        }
    }
    for (int i = 0; i < pageCount(); ++i) {
        setTabText(i, m_app.GetLangString(std::to_string(texts::kFirstTabKey + i),
                                          texts::kTabDefault));
    }
}

ui::LResult CMainPage::OnTaskbarMessage(ui::WParam, ui::LParam l) {
    switch (static_cast<ui::MessageId>(l)) {
        case ui::msg::kMouseMove: {
            ui::TrayIconRecord record;
            record.window = handle();
            record.id = kTrayIconId;
            record.flags = ui::trayflag::kTip;
            record.tip = m_app.CatchingEnabled() ? m_tipOn : m_tipOff;
            ui::notifyTray(ui::TrayAction::Modify, record);
            break;
        }
        case ui::msg::kLeftButtonDoubleClick:
            OnShowHide();
            break;
        case ui::msg::kRightButtonUp: {
            if (m_visible) {
                ui::Window::activate();
            }
            ui::trackPopupMenu(TrayMenu(), ui::popup::kLeftButton, ui::cursorPosition(), this);
            post(ui::msg::kNull);
            break;
        }
        default:
            break;
    }
    return 0;
}

// The taskbar was made anew (and once when the sheet starts): the icon goes back in.
ui::LResult CMainPage::OnTaskbarCreated() {
    if (m_app.m_firstRun) {
        ShowToUser();
    } else {
        m_visible = false;
        show(ui::Show::Hide);
    }
    UpdateTrayMenuTexts();
    m_iconAdded = false;
    AddTrayIcon();
    return 0;
}

}  // namespace adsentry
