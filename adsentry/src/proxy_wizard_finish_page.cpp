// Page 4 of the proxy settings wizard: Finish applies the choices of the other pages.
#include "adsentry/browser_opera.h"
#include "adsentry/proxy_setting_sheet.h"
#include "adsentry/proxy_wizard_resource.h"
#include "adsentry/proxy_wizard_texts.h"
#include "platform/ui/message_box.h"
#include "platform/ui/sheet.h"
#include "proxy_wizard_templates.h"

namespace adsentry {

namespace ui = platform::ui;
using namespace wizard;

CMyPropertyPage4::CMyPropertyPage4(CProxySettingSheet& sheet)
    : ui::PropertyPage(FinishPageTemplate()), m_sheet(sheet) {
    bindControl(kFinishSkin, m_skin);
}

bool CMyPropertyPage4::onInitDialog() {
    ui::PropertyPage::onInitDialog();
    m_sheet.App().SetDialogSkin(&m_skin);
    m_skin.ApplySkin(handle());
    return true;
}

bool CMyPropertyPage4::onSetActive() {
    setItemText(kFinishText, m_sheet.Text(lang::kPressFinish));
    // Finish takes the place of Next, as no page follows this one.
    m_sheet.setWizardButtons(ui::wizard::kBack | ui::wizard::kFinish);
    m_sheet.RefreshSkin();
    return ui::PropertyPage::onSetActive();
}

// Swaps Finish for Next on leaving. The profiles page sets no buttons of its own on activation and
// would otherwise still show Finish.
bool CMyPropertyPage4::onKillActive() {
    m_sheet.setWizardButtons(ui::wizard::kBack | ui::wizard::kNext);
    return ui::PropertyPage::onKillActive();
}

// Retraces the way in: the profiles page was passed if Netscape was chosen, otherwise the
// connections page led here.
ui::LResult CMyPropertyPage4::onWizardBack() {
    return m_sheet.ChooseNetscape ? kProfilesPage : kConnectionsPage;
}

// Applies each chosen browser in turn, Internet Explorer, then Netscape, then Opera, setting or
// resetting by SetMode. The return value does not depend on how the steps went.
bool CMyPropertyPage4::onWizardFinish() {
    CProxyWizardApp& app = m_sheet.App();
    const bool set = m_sheet.SetMode != 0;
    // The page 1 choice is tested again because the LAN and dial-up choices keep their values when
    // the user goes back and clears Internet Explorer.
    if (m_sheet.ChooseIE) {
        if (set) {
            m_sheet.m_connections.SetIEProxy(m_sheet.ChooseLan, m_sheet.ChooseDialUp);
        } else {
            m_sheet.m_connections.ResetIEProxy(m_sheet.ChooseLan, m_sheet.ChooseDialUp);
        }
    }
    if (m_sheet.ChooseNetscape) {
        CNetscapeProfileList& profiles = m_sheet.m_profiles;
        if (set) {
            profiles.SetProfilesProxy(kBrowserProxyHost, kBrowserProxyPort);
        } else {
            profiles.ResetProfilesProxy();
        }
        // Only a profile that was written in full is told as done.
        if (profiles.ProfileWritten) {
            if (set) {
                app.ShowMessage(m_sheet.Text(adsentry::text::kNetscapeSetDone),
                                m_sheet.Text(adsentry::text::kNetscapeSetCaption),
                                ui::mb::kOk | ui::mb::kIconInformation, this);
            } else {
                app.ShowMessage(m_sheet.Text(adsentry::text::kNetscapeResetDone),
                                m_sheet.Text(adsentry::text::kNetscapeResetCaption), ui::mb::kOk,
                                this);
            }
        }
    }
    if (m_sheet.ChooseOpera) {
        // The version choices go in at construction, so setting needs just the host and port, and
        // resetting needs no arguments.
        COperaProxyConfig opera(app, m_sheet.ChooseOpera6, m_sheet.ChooseOpera7);
        if (set) {
            opera.SetOperaProxy(kBrowserProxyHost, kBrowserProxyPort);
        } else {
            opera.ResetOperaProxy();
        }
    }
    return true;
}

}  // namespace adsentry
