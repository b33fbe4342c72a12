#include "adsentry/browser_app.h"

#include "adsentry/app.h"
#include "adsentry/browser_detection.h"
#include "adsentry/proxy_wizard.h"
#include "adsentry/texts.h"
#include "platform/ui/message_box.h"
#include "platform/ui/window.h"
#include "platform/ui/window_table.h"

namespace adsentry {

namespace ui = platform::ui;

BrowserProxyState& CAdsentryProxyConfig::ProxyState() {
    return m_app.m_proxyState;
}

std::string CAdsentryProxyConfig::GetLangString(std::string_view key,
                                                std::string_view defaultText) const {
    return m_app.GetLangString(key, defaultText);
}

std::string CAdsentryProxyConfig::ProxyErrorTitle() const {
    return m_app.m_messageBoxTitle.empty() ? m_app.GetLangString(texts::kProductTitle.key, texts::kProductTitle.text)
                                           : m_app.m_messageBoxTitle;
}

int CAdsentryProxyConfig::ShowMessage(const std::string& text, const std::string& caption,
                                      unsigned style, ui::Window* owner) {
    return ui::messageBox(owner, text, caption, style);
}

std::string CAdsentryProxyConfig::ProgramFolder() const {
    return m_app.m_path;
}

std::string CAdsentryProxyConfig::ProgramName() const {
    return ui::applicationTitle().empty() ? m_app.ProgramFileName() : ui::applicationTitle();
}

void CAdsentryProxyConfig::SetWizardMessage(const std::string& value) {
    m_app.m_wizardMessage = value;
}

void CAdsentryProxyConfig::SetDialogSkin(platform::skin::SkinControl* control) {
    m_dialogSkin = control != nullptr ? control->handle() : ui::WindowHandle{};
}

platform::skin::SkinControl* CAdsentryProxyConfig::DialogSkin() const {
    return dynamic_cast<platform::skin::SkinControl*>(ui::fromHandle(m_dialogSkin));
}

void CAdsentryApp::LoadProxyState() {
    CAdsentryProxyConfig config(*this);
    if (!adsentry::LoadProxyState(config) && CatchingEnabled()) {
        SetCatchingEnabled(false);
    }
}

void CAdsentryApp::RunProxyWizard(ui::Window* owner, bool setMode) {
    if (m_proxyWizard) {
        m_proxyWizard(owner, setMode);
    }
}

void RunProxySettingSheet(CAdsentryApp& app, ui::Window* owner, bool setMode) {
    CAdsentryProxyConfig config(app);
    CProxySettingSheet sheet(config, owner);
    sheet.SetMode = setMode ? 1 : 0;
    sheet.runModal();
}

}  // namespace adsentry
