// Page 3 of the proxy settings wizard: the Netscape/Mozilla profiles.
#include "adsentry/proxy_setting_sheet.h"
#include "adsentry/proxy_wizard_resource.h"
#include "adsentry/proxy_wizard_texts.h"
#include "proxy_wizard_templates.h"

namespace adsentry {

namespace ui = platform::ui;
using namespace wizard;

CMyPropertyPage3::CMyPropertyPage3(CProxySettingSheet& sheet)
    : CCheckListPage(ProfilesPageTemplate(), sheet, kProfileList) {}

const std::vector<int>& CMyPropertyPage3::LockedTable() const {
    return m_sheet.m_profiles.LockedTable();
}

bool CMyPropertyPage3::onInitDialog() {
    ui::PropertyPage::onInitDialog();
    m_list.setExtendedStyle(0, ui::lvsx::kCheckBoxes);
    m_list.insertColumn(0, {m_sheet.Text(lang::kProfileColumn), 200});
    CNetscapeProfileList& profiles = m_sheet.m_profiles;
    profiles.EnumProfiles(m_sheet.ListMode());
    for (const NetscapeProfileInfo& p : profiles.Profiles()) {
        m_list.insertItem(-1, p.name);
    }
    // No profile to choose: Finish closes the wizard from here and applies nothing.
    if (profiles.LockedCount == profiles.ProfileCount) {
        m_sheet.setWizardButtons(ui::wizard::kFinish);
    }
    setItemText(kProfileNote,
                m_sheet.Text(m_sheet.SetMode ? lang::kGrayProfilesSet : lang::kGrayProfilesReset));
    m_sheet.App().SetDialogSkin(&m_skin);
    m_skin.ApplySkin(handle());
    return true;
}

// Does not touch the wizard buttons, because RecomputeNext here would wipe out the Finish that
// onInitDialog may have set.
bool CMyPropertyPage3::onSetActive() {
    setItemText(kProfileGroup, m_sheet.Text(lang::kProfileGroup));
    setItemText(kCheckAll, m_sheet.Text(lang::kProfileCheckAll));
    setItemText(kUncheckAll, m_sheet.Text(lang::kProfileUncheckAll));
    showItem(kProfileNote, m_sheet.m_profiles.LockedCount != 0);
    m_sheet.RefreshSkin();
    return ui::PropertyPage::onSetActive();
}

// One ticked profile is enough for Next; Back stays available in either case.
void CMyPropertyPage3::RecomputeNext() {
    m_sheet.setWizardButtons(ui::wizard::kBack | (m_ticked != 0 ? ui::wizard::kNext : 0));
}

// Ticks are copied into the profile records here, because the finish page calls the profile list
// and never looks at this control.
ui::LResult CMyPropertyPage3::onWizardNext() {
    CopyTicks(m_sheet.m_profiles.Profiles());
    return kFinishPage;
}

// The mirror of page 1's onWizardNext: with Netscape as the sole choice the connections page was
// skipped, so going back skips it too.
ui::LResult CMyPropertyPage3::onWizardBack() {
    return (m_sheet.ChooseIE || m_sheet.ChooseOpera) ? kConnectionsPage : kBrowsersPage;
}

}  // namespace adsentry
