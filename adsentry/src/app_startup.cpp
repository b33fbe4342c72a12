// Start-up and exit of the popup blocker.
#include <iostream>

#include "adsentry/app.h"
#include "adsentry/hidden_window.h"
#include "adsentry/main_page.h"
#include "adsentry/popup_counter_wnd.h"
#include "adsentry/proxy_diagnostics.h"
#include "adsentry/proxy_hooks.h"
#include "adsentry/resource.h"
#include "adsentry/resources.h"
#include "adsentry/texts.h"
#include "adsentry/tray_notice_dlg.h"
#include "adsentry/zone_settings.h"
#include "platform/bus.h"
#include "platform/fs.h"
#include "platform/net.h"
#include "platform/process.h"
#include "platform/registry.h"
#include "platform/skin.h"
#include "platform/ui/dialog_colors.h"
#include "platform/ui/host.h"
#include "platform/ui/message_box.h"
#include "platform/ui/resources.h"
#include "platform/ui/sheet.h"
#include "platform/ui/window_table.h"
#include "proxyengine/engine.h"
#include "proxyengine/listener.h"

namespace adsentry {

namespace reg = platform::registry;
namespace ui = platform::ui;

CAdsentryApp::CAdsentryApp(std::string moduleFile)
    : m_moduleFile(moduleFile.empty() ? platform::process::modulePath() : std::move(moduleFile)),
      m_engine(std::make_shared<proxyengine::ProxyEngine>(
          CAdsentryProxyHooks::Behaviour(), std::make_shared<CAdsentryProxyHooks>(),
          std::make_shared<CAdsentryProxyDiagnostics>(
              [this](const std::string& text) { Trace(text); }))) {
    PublishEngineSettings();
}

// The listener goes first: its connection threads may still report through this object.
CAdsentryApp::~CAdsentryApp() {
    m_hiddenHandle = 0;
    m_listener.reset();
}

bool CAdsentryApp::InitInstance() {
    // One instance: a second start finds the guard taken and ends without a word. The guard
    // keeps the built-in name for the whole run, the name every start looks for.
    bool existed = false;
    std::error_code error;
    m_instanceMutex = platform::sync::NamedMutex::create(InstanceName(), true, &existed, error);
    if (existed) {
        m_instanceMutex.close();
        return false;
    }
    if (!m_instanceMutex) {
        Trace("The single-instance guard could not be created: " + error.message());
    }
    ReadStartupFlags();
    // Held for the whole run; the language is not known yet, so this is the built-in text.
    m_messageBoxTitle = GetLangString(texts::kProductTitle.key, texts::kProductTitle.text);
    LoadProxyState();
    if (LoadRegistrySettings() == -1) {
        m_exitCode = 1;
        return false;
    }
    if (m_firstRun && !MakeFirstRunBackups()) {
        m_exitCode = 1;
        return false;
    }
    if (m_wizardMessage == "A") {
        AskAboutUnconfiguredBrowsers();
    }
    // Now the chosen language names the hidden window.
    const std::string title = InstanceName();
    m_settings.PopupIP = std::string(kProxyAlias);
    m_counterCleared = false;
    // Sockets need no start-up here; what the step guards still can fail: when no socket can
    // be made at all, the proxy cannot work and the program ends.
    if (!platform::net::Socket::createTcp().valid()) {
        RegisterAdsentryResources();
        ShowMessage(ui::resources().loadString(IDS_SOCKETS_INIT_FAILED), ProgramFileName(),
                    ui::mb::kOk);
        m_exitCode = 1;
        return false;
    }
    platform::skin::registerControl();
    if (!CreateHiddenWindow(title)) {
        return false;
    }
    AddHostsAliasOrTellHow();
    m_counterWnd = std::make_unique<CPopupCounterWnd>(*this);
    ReloadIniSettings();
    ui::setDialogColors(ui::rgb(148, 148, 148), ui::rgb(0, 0, 0));
    if (!m_firstRun && m_showAtStart && !m_exitRequested) {
        m_trayNotice = std::make_unique<CTrayNoticeDlg>(*this);
        m_trayNotice->runModal();
    }
    if (!m_exitRequested) {
        RunMainSheet();
    }
    m_hiddenHandle = 0;
    m_endpoint.reset();
    m_hiddenWindow->destroy();
    return false;
}

int CAdsentryApp::ExitInstance() {
    m_dialogSkin = {};
    m_counterSkin = {};
    return m_exitCode;
}

void CAdsentryApp::RequestExit() {
    m_exitRequested = true;
    const ui::WindowHandle hidden{m_hiddenHandle.load()};
    if (hidden) {
        ui::post(hidden, kExitRequestMessage);
    }
}

void CAdsentryApp::OnBrowsersClosed() {
    m_exitRequested = true;
    if (m_mainSheet != nullptr) {
        m_mainSheet->ExitWithoutQuestion();
    } else {
        EndModalWindows();
    }
}

void CAdsentryApp::EndModalWindows() {
    for (ui::Window* window : ui::topLevelWindows()) {
        if (window == m_mainSheet) {
            continue;
        }
        if (auto* sheet = dynamic_cast<ui::PropertySheet*>(window)) {
            sheet->endSheet(ui::id::kCancel);
        } else if (auto* dialog = dynamic_cast<ui::Dialog*>(window); dialog && dialog->isModal()) {
            dialog->endDialog(ui::id::kCancel);
        }
    }
}

void CAdsentryApp::RunMainSheet() {
    CMainPage sheet(*this);
    m_mainSheet = &sheet;
    sheet.runModal();
    m_mainSheet = nullptr;
}

// FirstRun and ShowAtStart are read. A missing FirstRun is not a first run; a missing
// ShowAtStart shows the tray notice, as after installation. FirstRun is cleared once the
// first-run backups are made.
void CAdsentryApp::ReadStartupFlags() {
    reg::Key key = reg::root(reg::Root::CurrentUser).open(kProductKey, reg::Access::All);
    if (!key) {
        return;
    }
    m_firstRun = key.readDword("FirstRun").value_or(0) != 0;
    m_showAtStart = key.readDword("ShowAtStart").value_or(1) != 0;
}

// The backups the uninstall helper restores: the hosts file as mHosts and the zone values as
// acRs.ini. FirstRun is cleared only when both were made; otherwise the user is told and the
// next start makes them again. A backup that is there already is kept: it holds what the
// machine had before the program first changed it, and a later first run (one whose FirstRun
// could not be cleared) would copy the program's own changes over it. An acRs.ini that is no
// whole backup (some zone or value missing, another file of that name) is written anew, or
// the uninstall helper would restore nothing real. False when the hosts file cannot be
// located (message 19017 was shown; the program ends).
bool CAdsentryApp::MakeFirstRunBackups() {
    const auto made = [](const std::string& file) {
        std::uint32_t bits = 0;
        return platform::fs::attributes(file, bits) == platform::fs::Error::None;
    };
    std::string problem;
    if (!made(m_path + "\\mHosts") && !BackupHostsFile(problem)) {
        return false;
    }
    if (const std::string zones = m_path + "\\acRs.ini"; !IsCompleteZoneBackup(zones)) {
        std::string zoneProblem = BackupZoneSettings(zones);
        if (!zoneProblem.empty()) {
            problem += (problem.empty() ? "" : "\n") + zoneProblem;
        }
    }
    if (problem.empty()) {
        reg::Key key = reg::root(reg::Root::CurrentUser).open(kProductKey, reg::Access::All);
        if (!key || key.setDword("FirstRun", 0) != reg::Status::Success) {
            Trace("Error writing to the registry: FirstRun");
        }
        return true;
    }
    ShowMessage("The backup of your settings that the uninstaller restores could not be made:\n" +
                    problem + "\nIt will be made again at the next start.",
                m_messageBoxTitle, ui::mb::kOk | ui::mb::kIconWarning);
    return true;
}

bool CAdsentryApp::CreateHiddenWindow(const std::string& title) {
    auto window = std::make_unique<CHiddenWindow>(*this);
    if (!window->Create(title)) {
        return false;
    }
    m_hiddenWindow = std::move(window);
    m_hiddenHandle = m_hiddenWindow->handle().value;
    // Other programs of the user find the window by its title through the bus.
    m_endpoint = std::make_unique<platform::bus::Endpoint>();
    if (!m_endpoint->listening()) {
        Trace("The helper programs cannot reach this program: " + m_endpoint->error().message());
    }
    return true;
}

int CAdsentryApp::ShowMessage(const std::string& text, const std::string& caption, unsigned style,
                              ui::Window* owner) {
    return ui::messageBox(owner, text, caption, style);
}

void CAdsentryApp::Trace(const std::string& text) {
    if (m_traceHandler) {
        m_traceHandler(text);
        return;
    }
    std::cerr << "adsentry: " << text << std::endl;
}

void CAdsentryApp::SetCatchingEnabled(bool on) {
    m_settings.proxy.CatchingEnabled = on ? 1 : 0;
    PublishEngineSettings();
}

void CAdsentryApp::PlaySoundFile(const std::string& file) {
    ui::host().playSound({file, true});
}

platform::skin::SkinControl* CAdsentryApp::DialogSkin() const {
    return dynamic_cast<platform::skin::SkinControl*>(ui::fromHandle(m_dialogSkin));
}

void CAdsentryApp::SetDialogSkin(platform::skin::SkinControl* control) {
    m_dialogSkin = control != nullptr ? control->handle() : ui::WindowHandle{};
}

platform::skin::SkinControl* CAdsentryApp::CounterSkin() const {
    return dynamic_cast<platform::skin::SkinControl*>(ui::fromHandle(m_counterSkin));
}

void CAdsentryApp::SetCounterSkin(platform::skin::SkinControl* control) {
    m_counterSkin = control != nullptr ? control->handle() : ui::WindowHandle{};
}

}  // namespace adsentry
