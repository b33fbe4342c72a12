#include "wipewell/main_sheet.h"

#include "platform/ui/controls/button.h"
#include "platform/ui/desktop.h"
#include "platform/ui/resources.h"
#include "platform/ui/sheet.h"
#include "platform/ui/tray.h"
#include "wipewell/about_box.h"
#include "wipewell/shredder_app.h"
#include "wipewell/texts.h"

namespace wipewell {

namespace ui = platform::ui;

namespace {

constexpr auto kBlinkPeriod = std::chrono::milliseconds(200);
constexpr unsigned kCaptionString = 103;
constexpr unsigned kAboutString = 105;
// The system asks whether the session may end.
constexpr ui::MessageId kQueryEndSession = 0x0011;

void RegisterSheetStrings() {
    if (ui::resources().loadString(kCaptionString).empty()) {
        ui::resources().addString(kCaptionString, "Quorvane Grellon");
    }
    if (ui::resources().loadString(kAboutString).empty()) {
        ui::resources().addString(kAboutString, "&About Quorvane Grellon");
    }
}

std::string CaptionString() {
    RegisterSheetStrings();
    return ui::resources().loadString(kCaptionString);
}

}  // namespace

ui::Icon ProgramIcon() {
    if (ui::Icon icon = ui::resources().loadIcon(kProgramIcon)) {
        return icon;
    }
    return std::make_shared<const ui::Bitmap>(32, 32, ui::rgb(128, 0, 0), "icon128");
}

ui::MessageId TaskbarMessage() {
    static const ui::MessageId id = ui::registerMessage("TaskbarMsg");
    return id;
}

ui::MessageId TaskbarCreatedMessage() {
    static const ui::MessageId id = ui::registerMessage("TaskbarCreated");
    return id;
}

CMyPropertySheet::CMyPropertySheet(CShredderApp& app)
    : CMainSheetPages(app), ui::PropertySheet(CaptionString()), app_(app) {
    addPage(m_Page1);
    addPage(m_Page2);
    addPage(m_Page3);
    addPage(m_Page4);
    addPage(m_Page5);
    addPage(m_Page6);
    removeApplyButton();
    setHelpButton(true);
    m_hIcon = ProgramIcon();

    on(ui::msg::kSysCommand, [this](ui::WParam w, ui::LParam) -> ui::LResult {
        OnSysCommand(w);
        return callDefault();
    });
    // The system asks the main window whether the session may end (the user logs off, the
    // terminal sends Ctrl+C or goes away): a running job, of a page or of the command line,
    // stops after its step and clears what it made before the program ends.
    on(kQueryEndSession, [this](ui::WParam, ui::LParam) -> ui::LResult {
        app_.m_bCancel = true;
        return 1;
    });
    on(ui::msg::kTimer, [this](ui::WParam w, ui::LParam) -> ui::LResult {
        OnTimer(static_cast<unsigned>(w));
        return callDefault();
    });
    on(TaskbarCreatedMessage(), [this](ui::WParam, ui::LParam) -> ui::LResult {
        m_bTrayIconAdded = false;
        AddTrayIcon();
        return 0;
    });
    on(ui::msg::kHelp, [this](ui::WParam, ui::LParam) -> ui::LResult {
        OpenHelp();
        return 1;
    });
}

CMyPropertySheet::~CMyPropertySheet() {
    RemoveTrayIcon();
    if (app_.m_pMainSheet == this) {
        app_.m_pMainSheet = nullptr;
    }
    if (exists()) {
        destroy();
    }
}

bool CMyPropertySheet::onInitDialog() {
    AdjustWindowMenu();
    ui::PropertySheet::onInitDialog();
    const ui::Size screen = ui::screenSize();
    moveTo({(screen.width - rect().width()) / 2, (screen.height - rect().height()) / 2});
    setIcon(m_hIcon, true);
    setIcon(m_hIcon, false);
    app_.m_pMainSheet = this;
    post(TaskbarCreatedMessage());
    ApplySheetTexts();
    setActivePage(kSchedulerPageIndex);
    setActivePage(0);
    return true;
}

void CMyPropertySheet::AdjustWindowMenu() {
    modifyExStyle(ui::exstyle::kContextHelp | ui::exstyle::kModalFrame, 0);
    modifyStyle(ui::style::kModalFrame, ui::style::kMinimizeBox);
    ui::Menu& menu = systemMenu();
    menu.enable(ui::syscmd::kMinimize, ui::By::Command, true);
    menu.remove(ui::syscmd::kMaximize, ui::By::Command);
    menu.remove(4, ui::By::Position);
    menu.remove(ui::syscmd::kSize, ui::By::Command);
    menu.enable(ui::syscmd::kRestore, ui::By::Command, false);
    RegisterSheetStrings();
    const std::string about = ui::resources().loadString(kAboutString);
    if (!about.empty()) {
        menu.appendSeparator();
        menu.append(kAboutCommand, about);
    }
}

void CMyPropertySheet::ApplySheetTexts() {
    const std::string file = LanguageFilePath(app_.GetProfileString("AppPath", ""), app_.m_strLanguage);
    for (int i = 0; i < pageCount(); ++i) {
        const std::string text = ReadLanguageText(file, std::to_string(9600 + i), "Error", 100);
        if (text != "Error") {
            setTabText(i, text);
        }
    }
    app_.m_szTitle = ReadLanguageText(file, "9606", "Quorvane Grellon", 100);
    setTitle(app_.m_szTitle);
    app_.SetLangControlText("11002", ui::id::kOk, "OK", this);
    app_.SetLangControlText("9609", ui::id::kHelp, "Help", this);
    app_.SetLangControlText("9608", ui::id::kCancel, "Cancel", this);
}

ui::TrayIconRecord CMyPropertySheet::TrayRecord(unsigned flags, bool withIcon) const {
    ui::TrayIconRecord record;
    record.size = 488;
    record.window = handle();
    record.id = kTrayIconId;
    record.flags = flags;
    record.callbackMessage = TaskbarMessage();
    if (withIcon) {
        record.icon = m_hIcon;
    }
    record.tip = app_.m_szTitle;
    return record;
}

void CMyPropertySheet::AddTrayIcon() {
    if (m_bTrayIconAdded || !exists()) {
        return;
    }
    m_bTrayIconAdded = ui::notifyTray(
        ui::TrayAction::Add,
        TrayRecord(ui::trayflag::kMessage | ui::trayflag::kIcon | ui::trayflag::kTip, true));
}

void CMyPropertySheet::RemoveTrayIcon() {
    if (!exists()) {
        return;
    }
    ui::TrayIconRecord record;
    record.size = 488;
    record.window = handle();
    record.id = kTrayIconId;
    ui::notifyTray(ui::TrayAction::Delete, record);
    m_bTrayIconAdded = false;
}

void CMyPropertySheet::StartBlinking() {
    m_bBlinkIconShown = false;
    setTimer(kBlinkTimer, kBlinkPeriod);
}

void CMyPropertySheet::StopBlinking() {
    killTimer(kBlinkTimer);
    m_bBlinkIconShown = true;
    if (m_bTrayIconAdded) {
        ui::notifyTray(ui::TrayAction::Modify, TrayRecord(ui::trayflag::kIcon, true));
    }
}

void CMyPropertySheet::EndProgram() {
    RemoveTrayIcon();
    endSheet(ui::id::kCancel);
}

void CMyPropertySheet::OnTimer(unsigned timerId) {
    if (timerId == kFormatStartTimer || timerId == kFormatDoneTimer) {
        app_.OnFormatTimer(timerId);
        return;
    }
    if (m_bTrayIconAdded) {
        ui::notifyTray(ui::TrayAction::Modify, TrayRecord(ui::trayflag::kIcon, m_bBlinkIconShown));
    }
    m_bBlinkIconShown = !m_bBlinkIconShown;
}

void CMyPropertySheet::OnSysCommand(ui::WParam command) {
    if ((command & 0xFFF0) == kAboutCommand) {
        CAboutBox about(app_, this);
        about.runModal();
    } else if ((command & 0xFFF0) == ui::syscmd::kClose) {
        RemoveTrayIcon();
    }
}

bool CMyPropertySheet::onCommandMessage(ui::WParam w, ui::LParam l) {
    const unsigned id = ui::lowWord(w);
    if (ui::highWord(w) == ui::bn::kClicked) {
        if (id == ui::id::kOk || id == ui::id::kCancel) {
            RemoveTrayIcon();
        } else if (id == ui::id::kHelp) {
            OpenHelp();
            return true;
        }
    }
    return ui::PropertySheet::onCommandMessage(w, l);
}

void CMyPropertySheet::OpenHelp() {
    app_.OpenHelpFile(this);
}

void CMyPropertySheet::paint(ui::DeviceContext& dc) {
    ui::PropertySheet::paint(dc);
    if (m_hIcon) {
        const ui::Rect client = clientRect();
        const ui::Point centre = client.center();
        dc.drawIcon(ui::Rect::fromSize(centre.x - 16, centre.y - 16, 32, 32), *m_hIcon);
    }
}

}  // namespace wipewell
