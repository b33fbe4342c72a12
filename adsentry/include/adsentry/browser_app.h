// The popup blocker's application object as the browser proxy configuration and its wizard
// see it.
#pragma once

#include <string>

#include "adsentry/proxy_setting_sheet.h"
#include "platform/ui/window.h"

namespace adsentry {

class CAdsentryApp;

class CAdsentryProxyConfig : public CProxyWizardApp {
  public:
    explicit CAdsentryProxyConfig(CAdsentryApp& app) : m_app(app) {}

    BrowserProxyState& ProxyState() override;
    std::string GetLangString(std::string_view key, std::string_view defaultText) const override;
    // The message-box title held since start-up (key 99990).
    std::string ProxyErrorTitle() const override;
    int ShowMessage(const std::string& text, const std::string& caption, unsigned style,
                    platform::ui::Window* owner) override;
    std::string ProgramFolder() const override;
    std::string ProgramName() const override;
    void SetWizardMessage(const std::string& value) override;
    void SetDialogSkin(platform::skin::SkinControl* control) override;
    platform::skin::SkinControl* DialogSkin() const override;

  private:
    CAdsentryApp& m_app;
    platform::ui::WindowHandle m_dialogSkin{};
};

}  // namespace adsentry
