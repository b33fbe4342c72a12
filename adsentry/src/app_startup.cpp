// Start-up and exit of the popup blocker.
#include <iostream>

#include "adsentry/app.h"
#include "adsentry/proxy_hooks.h"
#include "adsentry/texts.h"
#include "platform/process.h"
#include "platform/registry.h"
#include "proxyengine/engine.h"
#include "proxyengine/listener.h"

namespace adsentry {

namespace reg = platform::registry;

CAdsentryApp::CAdsentryApp(std::string moduleFile)
    : m_moduleFile(moduleFile.empty() ? platform::process::modulePath() : std::move(moduleFile)),
      m_engine(std::make_shared<proxyengine::ProxyEngine>(
          CAdsentryProxyHooks::Behaviour(),
          std::make_shared<CAdsentryProxyHooks>(
              [this](const std::string& text) { Trace(text); }))) {
    PublishEngineSettings();
}

CAdsentryApp::~CAdsentryApp() = default;

bool CAdsentryApp::InitInstance() {
    ReadStartupFlags();
    // Held for the whole run; the language is not known yet, so this is the built-in text.
    m_messageBoxTitle = GetLangString("99990", kTextProductTitle);
    if (LoadRegistrySettings() == -1) {
        m_exitCode = 1;
        return false;
    }
    m_settings.PopupIP = std::string(kProxyAlias);
    m_counterCleared = false;
    ReloadIniSettings();
    RunMainSheet();
    return false;
}

int CAdsentryApp::ExitInstance() {
    return m_exitCode;
}

void CAdsentryApp::RequestExit() {
    m_exitRequested.set();
}

void CAdsentryApp::RunMainSheet() {
    if (StartProxyListener() == 1) {
        std::cout << "adsentry: the popup-blocking proxy listens on 127.0.0.1:" << ListeningPort()
                  << "; Ctrl+C ends it" << std::endl;
    }
    m_exitRequested.wait();
    if (!ApplySettings()) {
        m_exitCode = 1;
    }
}

int CAdsentryApp::StartProxyListener() {
    if (!m_listener) {
        m_listener = std::make_unique<proxyengine::ProxyListener>(m_engine);
    }
    return m_listener->Start();
}

int CAdsentryApp::ListeningPort() const {
    return m_listener && m_listener->listenSocket() != -1 ? m_listener->boundPort() : 0;
}

void CAdsentryApp::PublishEngineSettings() {
    m_engine->setSettings(m_settings.proxy);
}

// FirstRun is read and written back as 0 at once; ShowAtStart is read. A missing FirstRun
// is not a first run; a missing ShowAtStart shows the tray notice, as after installation.
void CAdsentryApp::ReadStartupFlags() {
    reg::Key key = reg::root(reg::Root::CurrentUser).open(kProductKey, reg::Access::All);
    if (!key) {
        return;
    }
    m_firstRun = key.readDword("FirstRun").value_or(0) != 0;
    if (key.setDword("FirstRun", 0) != reg::Status::Success) {
        Trace("Error writing to the registry: FirstRun");
    }
    m_showAtStart = key.readDword("ShowAtStart").value_or(1) != 0;
}

int CAdsentryApp::ShowMessage(const std::string& text, const std::string& caption, unsigned style) {
    if (m_messageHandler) {
        return m_messageHandler(text, caption, style);
    }
    std::cerr << caption << ": " << text << std::endl;
    return (style & kMbYesNo) != 0 ? kIdNo : kIdOk;
}

void CAdsentryApp::Trace(const std::string& text) {
    if (m_traceHandler) {
        m_traceHandler(text);
        return;
    }
    std::cerr << "adsentry: " << text << std::endl;
}

}  // namespace adsentry
