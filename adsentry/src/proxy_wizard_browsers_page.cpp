// Page 1 of the proxy settings wizard: the browsers to set or reset.
#include "adsentry/browser_detection.h"
#include "adsentry/proxy_setting_sheet.h"
#include "adsentry/proxy_wizard_resource.h"
#include "adsentry/proxy_wizard_texts.h"
#include "proxy_wizard_templates.h"

namespace adsentry {

namespace ui = platform::ui;
using namespace wizard;

CMyPropertyPage1::CMyPropertyPage1(CProxySettingSheet& sheet)
    : ui::PropertyPage(BrowsersPageTemplate()), m_sheet(sheet) {
    bindControl(kSkin, m_skin);
    // The handlers write straight into the sheet's choices, which the other pages use to pick
    // their route and controls.
    onCommand(kChooseIE, [this] { OnChoice(kChooseIE, m_sheet.ChooseIE); });
    onCommand(kChooseOpera, [this] { OnChoice(kChooseOpera, m_sheet.ChooseOpera); });
    onCommand(kChooseNetscape, [this] { OnChoice(kChooseNetscape, m_sheet.ChooseNetscape); });
}

bool CMyPropertyPage1::onInitDialog() {
    ui::PropertyPage::onInitDialog();
    CProxyWizardApp& app = m_sheet.App();
    BrowserProxyState& s = app.ProxyState();
    // Has to come first: the boxes below are enabled from what it finds, and the connections page
    // reads the same shared state later.
    DetectBrowsers(s);
    if (m_sheet.SetMode) {
        setItemText(kInstruction, m_sheet.Text(lang::kChooseToSet));
        setItemText(kDisabledNote, m_sheet.Text(lang::kDisabledSet));
        enableItem(kChooseIE, !s.LanConfigured && !s.DialUpConfigured && !s.IEProxySet);
        enableItem(kChooseNetscape, s.MozillaPresent && !s.NetscapeConfigured);
        // One box covers both versions, so one version left to set is enough: Opera 6 configured
        // and Opera 7 present but unconfigured keeps it enabled.
        enableItem(kChooseOpera, (s.Opera6Present && !s.Opera6Configured) ||
                                     (s.Opera7Present && !s.Opera7Configured));
    } else {
        if (s.AnyConfigured()) {
            setItemText(kInstruction, m_sheet.Text(lang::kChooseToReset));
        } else {
            // Nothing to reset: the wizard can only be closed.
            setItemText(kInstruction, m_sheet.Text(lang::kNothingToReset));
            // Keeps onSetActive from calling RecomputeNext, which would replace the Finish button
            // with none.
            m_finishOnly = true;
            m_sheet.setWizardButtons(ui::wizard::kFinish);
        }
        setItemText(kDisabledNote, m_sheet.Text(lang::kDisabledReset));
        enableItem(kChooseIE, s.LanConfigured || s.DialUpConfigured || s.IEProxySet);
        enableItem(kChooseNetscape, s.NetscapeConfigured);
        enableItem(kChooseOpera, (s.Opera6Present && s.Opera6Configured) ||
                                     (s.Opera7Present && s.Opera7Configured));
    }
    // Asks the controls themselves, so it must follow the enabling above in either mode.
    const bool someDisabled = !item(kChooseIE)->isEnabled() ||
                              !item(kChooseNetscape)->isEnabled() ||
                              !item(kChooseOpera)->isEnabled();
    showItem(kDisabledNote, someDisabled);
    app.SetDialogSkin(&m_skin);
    m_skin.LoadSkin(app.ProgramFolder() + "\\Title.skn");
    m_skin.ApplySkin(m_sheet.handle());
    m_skin.ApplySkin(handle());
    return true;
}

bool CMyPropertyPage1::onSetActive() {
    if (!m_finishOnly) {
        RecomputeNext();
    }
    setItemText(kChooseIE, m_sheet.Text(lang::kIEBox));
    setItemText(kChooseNetscape, m_sheet.Text(lang::kNetscapeBox));
    setItemText(kChooseOpera, m_sheet.Text(lang::kOperaBox));
    m_sheet.RefreshSkin();
    return ui::PropertyPage::onSetActive();
}

// Adds Back to the buttons for the page that follows. The profiles page sets no buttons when it
// becomes active, so when reached straight from here it depends on this.
bool CMyPropertyPage1::onKillActive() {
    m_sheet.setWizardButtons(m_sheet.wizardButtons() | ui::wizard::kBack);
    return ui::PropertyPage::onKillActive();
}

// Next needs at least one choice, so if neither Internet Explorer nor Opera is chosen, Netscape
// is, and the connections page has nothing to ask.
ui::LResult CMyPropertyPage1::onWizardNext() {
    return (m_sheet.ChooseIE || m_sheet.ChooseOpera) ? kConnectionsPage : kProfilesPage;
}

void CMyPropertyPage1::OnChoice(unsigned box, int& choice) {
    choice = isButtonChecked(box) == 1 ? 1 : 0;
    RecomputeNext();
}

// Without a choice no button flag is left, and Back is not offered either, as this is the first
// page.
void CMyPropertyPage1::RecomputeNext() {
    const bool any = m_sheet.ChooseIE || m_sheet.ChooseOpera || m_sheet.ChooseNetscape;
    m_sheet.setWizardButtons(any ? ui::wizard::kNext : 0);
}

}  // namespace adsentry
