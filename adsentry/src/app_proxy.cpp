// The blocking proxy the program runs.
#include <iostream>

#include "adsentry/app.h"
#include "adsentry/proxy_hooks.h"
#include "proxyengine/engine.h"
#include "proxyengine/listener.h"

namespace adsentry {

int CAdsentryApp::StartProxyListener() {
    if (!m_listener) {
        m_listener = std::make_unique<proxyengine::ProxyListener>(m_engine);
    }
    const int started = m_listener->Start();
    if (started == 1) {
        std::cout << "adsentry: the popup-blocking proxy listens on 127.0.0.1:" << ListeningPort()
                  << "; Ctrl+C ends it" << std::endl;
    }
    return started;
}

int CAdsentryApp::ListeningPort() const {
    return m_listener && m_listener->ListenSocket() != -1 ? m_listener->BoundPort() : 0;
}

void CAdsentryApp::PublishEngineSettings() {
    m_engine->SetSettings(m_settings.proxy);
    m_engine->Filter().SetOptions(FilterOptions(m_settings.proxy));
}

}  // namespace adsentry
