#include "veilproxy/main_dialog.h"

#include <iostream>

#include "platform/process.h"
#include "platform/ui/host.h"
#include "platform/ui/message_box.h"
#include "platform/ui/resources.h"
#include "platform/ui/window_table.h"
#include "veilproxy/browser_proxy.h"
#include "veilproxy/events_page.h"
#include "veilproxy/registry_key.h"
#include "veilproxy/resources.h"
#include "veilproxy/settings_page.h"
#include "veilproxy/sites_page.h"
#include "veilproxy/text_table.h"
#include "veilproxy/trace_page.h"
#include "veilproxy/wipe_page.h"

namespace veilproxy {
namespace {

constexpr unsigned IDC_TAB_FRAME = 1000;
constexpr unsigned IDC_PAGE_FRAME = 1001;
constexpr unsigned IDC_LANGUAGE = 1027;
constexpr unsigned IDC_HELP = 1028;
constexpr unsigned IDC_TAB_STRIP = 9000;

struct PageInfo {
    unsigned templateId;
    int slot;
    ui::Color hover;
    const char* helpTopic;
};
constexpr PageInfo kPages[] = {
    {IDD_SITES, 2, ui::rgb(255, 0, 0), "Help\\Sites.htm"},
    {IDD_EVENTS, 3, ui::rgb(0, 130, 0), "Help\\Events.htm"},
    {IDD_TRACE, 4, ui::rgb(0, 0, 255), "Help\\Trace.htm"},
    {IDD_WIPE, 5, ui::rgb(200, 255, 0), "Help\\Wipe.htm"},
    {IDD_OPTIONS, 6, ui::rgb(0, 200, 255), "Help\\Options.htm"},
};

// The chosen browsers pointed at the proxy, and taken back: false when the settings of one of
// them could not be written.
bool SetBrowsers(const COptions& o) {
    bool written = true;
    if (o.Opera) {
        written = SetOperaProxy(kLocalProxyHost, kLocalProxyPort) && written;
    }
    if (o.Netscape) {
        written = SetMozillaProxy(kLocalProxyHost, kLocalProxyPort) && written;
    }
    if (o.InternetExplorer) {
        written = SetIEProxy(kLocalProxyHost, kLocalProxyPort) && written;
    }
    return written;
}

bool ResetBrowsers(const COptions& o) {
    bool written = true;
    if (o.Opera) {
        written = ResetOperaProxy() && written;
    }
    if (o.Netscape) {
        written = ResetMozillaProxy() && written;
    }
    if (o.InternetExplorer) {
        written = ResetIEProxy() && written;
    }
    return written;
}

}  // namespace

std::string ProgramFolderOf(const std::string& modulePath) {
    std::size_t at = modulePath.rfind('\\');
    if (at == std::string::npos) {
        at = modulePath.rfind('/');
    }
    return at == std::string::npos ? modulePath : modulePath.substr(0, at);
}

CVeilproxyDlg::CVeilproxyDlg(CSurferContext& context, std::string executable)
    : CDialogSkin1(IDD_MAIN), context_(context), executable_(std::move(executable)),
      combo_(context) {
    bindControl(IDC_LANGUAGE, combo_);
    bindControl(IDC_HELP, help_);
    onCommand(ID_SHOW_WINDOW, [this] {
        show(ui::Show::Normal);
        activate();
    });
    onCommand(ID_EXIT, [this] { Exit(); });
    auto hide = [this] { show(ui::Show::Hide); };
    onCommand(ID_HIDE_WINDOW, hide);
    onControl(1, ID_HIDE_WINDOW, hide);  // the accelerator
    onCommand(ID_SKIN_CLOSE, hide);
    onCommand(IDC_HELP, [this] { Help(); });
    on(WM_TAB_SELECTED, [this](ui::WParam w, ui::LParam l) {
        if (w == IDC_TAB_STRIP) {
            currentPage_ = static_cast<int>(l);
            if (currentPage_ >= 0 && currentPage_ <= 4) {
                container_.ShowPage(currentPage_);
            }
            invalidate();
        }
        return 0;
    });
    on(kRelocaliseMessage, [this](ui::WParam, ui::LParam) {
        Relocalise();
        return 0;
    });
    // The system's close command does nothing; the window hides or the user chooses Exit.
    on(ui::msg::kClose, [](ui::WParam, ui::LParam) { return 0; });
    on(ui::msg::kSysCommand, [this](ui::WParam w, ui::LParam) -> ui::LResult {
        if ((w & 0xFFF0) == ui::syscmd::kClose) {
            return 0;
        }
        return callDefault();
    });
    // The modal loop shows the dialog once it is idle; the program starts hidden, so the
    // first showing is taken back at once.
    on(ui::msg::kShowWindow, [this](ui::WParam shown, ui::LParam) {
        ui::LResult r = callDefault();
        if (shown != 0 && !shownOnce_) {
            shownOnce_ = true;
            post(ui::msg::kCommand, ui::commandParam(ID_HIDE_WINDOW, 0));
        }
        return r;
    });
    on(WM_BROWSERS_NOT_SET, [this](ui::WParam, ui::LParam) {
        context_.ReportBrowserSettings(false, nullptr);
        return 0;
    });
    on(WM_END_SESSION_REQUEST, [this](ui::WParam, ui::LParam) {
        endDialog(ui::id::kCancel);
        return 0;
    });
    on(ui::msg::kDestroy, [this](ui::WParam, ui::LParam) {
        Shutdown();
        return callDefault();
    });
}

CVeilproxyDlg::~CVeilproxyDlg() {
    Shutdown();
}

bool CVeilproxyDlg::onInitDialog() {
    if (onStarted) {
        onStarted(handle());
    }
    // 1. One instance only.
    bool existed = false;
    std::error_code error;
    instance_ = platform::sync::NamedMutex::create(kProductTitle, true, &existed, error);
    if (existed) {
        shownOnce_ = true;
        ui::messageBox(this, ui::resources().loadString(IDS_PREVIOUS_INSTANCE), kProductTitle,
                       ui::mb::kOk);
        endDialog(ui::id::kCancel);
        return true;
    }
    started_ = true;
    // 2. The autostart value, at every start; the path quoted, as the shell runs it.
    {
        platform::registry::Key run = OpenKeyPath(kRunKey, true);
        if (run) {
            run.setString(kAutostartValue, "\"" + executable_ + "\"");
        }
    }
    // 3-6. Program folder, hub, block files and page script, options.
    LoadPageResources(*context_.state, *context_.engine, context_.programFolder);
    context_.SelectAnonymousHub();
    const LoadResult loaded =
        LoadOptions(context_.OptionsFile(), context_.options, context_.state->sites);
    if (loaded.status == LoadStatus::Damaged) {
        std::cerr << "veilproxy: " << loaded.error << std::endl;
    }
    {
        std::lock_guard lock(context_.state->listLock);
        context_.state->defaults = context_.options.defaults;
        context_.state->sitesChanged = true;
    }
    // 7. The chosen browsers. Settings that could not be changed are told once the proxy
    // serves, which it does all the same.
    const bool browsersSet = SetBrowsers(context_.options);
    // 8. The skinned frame.
    CDialogSkin1::onInitDialog();
    // 9. The proxy.
    listener_ = std::make_unique<proxyengine::ProxyListener>(context_.engine);
    if (listener_->Start() != 1) {
        listenerFailed_ = true;
        shownOnce_ = true;
        show(ui::Show::Hide);
        endDialog(ui::id::kCancel);
        return true;
    }
    // 10-12. Marker, tray icon, icons and title.
    setUserData(kLocalisedWindowMarker);
    tray_ = std::make_unique<CTrayIcon>(&ui::resources(), 1, 1);
    tray_->SetFrame(0, 0, static_cast<int>(kProgramIcon), 500);
    tray_->Update(0, 0);
    const ui::WindowHandle self = handle();
    CTrayIcon::AddCallback(ui::msg::kLeftButtonDoubleClick, [self](ui::WParam, ui::LParam) {
        ui::send(self, ui::msg::kCommand, ui::commandParam(ID_SHOW_WINDOW, 0));
    });
    CTrayIcon::AddCallback(ui::msg::kRightButtonUp, [this](ui::WParam, ui::LParam) {
        ShowTrayMenu();
    });
    setText(kProductTitle);
    // 13. The tab strip over frame 1000.
    if (ui::Window* frame = item(IDC_TAB_FRAME)) {
        strip_.Create(frame->rect(), this, IDC_TAB_STRIP);
        strip_.SetTabHeight(25);
        for (const PageInfo& p : kPages) {
            strip_.AddTab(Texts().Text(p.slot), &TabBitmap(kTabUnselectedBitmap),
                          &TabBitmap(kTabSelectedBitmap), true, ui::rgb(160, 160, 160), p.hover);
        }
        frame->show(ui::Show::Hide);
    }
    // 14. The pages over frame 1001.
    if (ui::Window* frame = item(IDC_PAGE_FRAME)) {
        container_.SetRect(frame->screenRect());
        container_.AddPage(IDD_SITES, this, new CSitesPage(context_));
        container_.AddPage(IDD_EVENTS, this, new CEventsPage(context_));
        container_.AddPage(IDD_TRACE, this, new CTracePage());
        container_.AddPage(IDD_WIPE, this, new CWipePage(context_.options));
        container_.AddPage(IDD_OPTIONS, this, new CSettingsPage(context_));
        container_.ShowPage(-1);
        frame->show(ui::Show::Hide);
    }
    currentPage_ = 0;
    // 15. Alt+F4 hides the window.
    accelerators_ = ui::resources().accelerators(IDR_ACCELERATORS);
    // 16. The language re-localises every window. The combo box was filled when the dialog
    // bound it, before the saved options named the language: it shows that language now.
    combo_.ShowCurrentLanguage();
    ApplyLanguage(context_.programFolder, context_.options.language);
    // 17. Hidden, with only the tray icon.
    post(ui::msg::kCommand, ui::commandParam(ID_HIDE_WINDOW, 0));
    if (!browsersSet) {
        post(WM_BROWSERS_NOT_SET);
    }
    std::cout << "veilproxy: the anonymising proxy listens on " << kLocalProxyHost << ":"
              << listener_->BoundPort() << std::endl;
    return true;
}

bool CVeilproxyDlg::preTranslateMessage(ui::Message& m) {
    if (accelerators_ != nullptr && accelerators_->translate(*this, m)) {
        return true;
    }
    return CDialogSkin1::preTranslateMessage(m);
}

void CVeilproxyDlg::ShowTrayMenu() {
    ui::Menu menu;
    menu.append(ID_SHOW_WINDOW, Texts().Text(57));
    menu.append(ID_EXIT, Texts().Text(58));
    menu.setDefault(ID_SHOW_WINDOW, ui::By::Command);
    ui::trackPopupMenu(menu, ui::popup::kLeftButton, {0, 0}, this);
}

void CVeilproxyDlg::Exit() {
    endDialog(ui::id::kOk);
    CRegistryKey key(kRunKey);
    CRegistryValue value;
    if (key.ReadValue(kAutostartValue, value)) {
        value.Delete();
    }
}

void CVeilproxyDlg::Help() {
    ui::HelpRequest request;
    request.owner = handle();
    request.file = context_.programFolder + "\\Help\\" + context_.options.language + ".chm";
    request.command = ui::helpcmd::kDisplayTopic;
    request.topic = kPages[currentPage_ >= 0 && currentPage_ <= 4 ? currentPage_ : 0].helpTopic;
    ui::host().htmlHelp(request);
}

void CVeilproxyDlg::Relocalise() {
    setText(Texts().Text(1));
    for (int i = 0; i < strip_.TabCount() && i < 5; ++i) {
        strip_.Tab(i).setText(Texts().Text(kPages[i].slot));
    }
    setItemText(IDC_HELP, Texts().Text(7));
}

void CVeilproxyDlg::Shutdown() {
    if (!started_ || shutDown_) {
        return;
    }
    shutDown_ = true;
    // 1. The tray icon goes.
    tray_.reset();
    CTrayIcon::RemoveCallbacks();
    // 2. The proxy stops.
    if (listener_) {
        listener_->Stop();
    }
    // 3. The options are saved.
    {
        std::lock_guard lock(context_.state->listLock);
        context_.options.defaults = context_.state->defaults;
    }
    std::string error;
    {
        std::lock_guard lock(context_.state->listLock);
        error = SaveOptions(context_.OptionsFile(), context_.options, context_.state->sites);
    }
    if (!error.empty()) {
        std::cerr << "veilproxy: " << error << std::endl;
    }
    // 4. The browsers are taken back.
    context_.ReportBrowserSettings(ResetBrowsers(context_.options), nullptr);
}

// ---- the application object ----

CVeilproxyApp::CVeilproxyApp(std::string modulePath)
    : modulePath_(modulePath.empty() ? platform::process::modulePath() : std::move(modulePath)) {
    context_.programFolder = ProgramFolderOf(modulePath_);
    context_.engine = MakeSurferEngine(context_.state);
}

int CVeilproxyApp::InitInstance() {
    LoadSkinBitmaps();
    RegisterTabClasses();
    RegisterSurferResources();
    ui::setApplicationTitle(kProductTitle);
    context_.state->listenerError = [](const std::string& text) {
        std::cerr << "veilproxy: " << text << std::endl;
    };
    context_.state->listenerMessage = [](const std::string& text, const std::string& caption) {
        ui::messageBox(nullptr, text, caption, ui::mb::kOk | ui::mb::kIconError);
    };
    CVeilproxyDlg dlg(context_, modulePath_);
    // A session end that came before the window existed is posted once it does.
    dlg.onStarted = [this](ui::WindowHandle window) {
        mainWindow_ = window.value;
        if (endRequested_) {
            ui::post(window, WM_END_SESSION_REQUEST);
        }
    };
    dlg.runModal();
    mainWindow_ = 0;
    return dlg.ListenerFailed() ? 1 : 0;
}

void CVeilproxyApp::RequestEnd() {
    endRequested_ = true;
    if (const std::uint64_t window = mainWindow_.load()) {
        ui::post(ui::WindowHandle{window}, WM_END_SESSION_REQUEST);
    }
}

}  // namespace veilproxy
