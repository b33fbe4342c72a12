// Page 2 of the proxy settings wizard: Internet Explorer's connection types and dial-up
// connections, and the Opera version.
#include "adsentry/proxy_setting_sheet.h"
#include "adsentry/proxy_wizard_resource.h"
#include "adsentry/proxy_wizard_texts.h"
#include "proxy_wizard_templates.h"

namespace adsentry {

namespace ui = platform::ui;
using namespace wizard;

CMyPropertyPage2::CMyPropertyPage2(CProxySettingSheet& sheet)
    : CCheckListPage(ConnectionsPageTemplate(), sheet, kConnectionList) {
    // Each box stores 0 or 1 in the sheet and then rechecks Next, so the buttons follow the
    // choices without waiting for a page change.
    onCommand(kChooseLan, [this] {
        m_sheet.ChooseLan = isButtonChecked(kChooseLan) == 1 ? 1 : 0;
        RecomputeNext();
    });
    onCommand(kChooseOpera6, [this] {
        m_sheet.ChooseOpera6 = isButtonChecked(kChooseOpera6) == 1 ? 1 : 0;
        RecomputeNext();
    });
    onCommand(kChooseOpera7, [this] {
        m_sheet.ChooseOpera7 = isButtonChecked(kChooseOpera7) == 1 ? 1 : 0;
        RecomputeNext();
    });
    onCommand(kChooseDialUp, [this] { OnDialUp(); });
    // A release on the page itself takes the tick off a locked row the press gave it.
    on(ui::msg::kLeftButtonUp, [this](ui::WParam, ui::LParam) -> ui::LResult {
        m_list.UntickIfLocked(m_list.selectedItem());
        return 0;
    });
}

// Gives the shared check-list code the locked rows of the connection list, which the page itself
// does not keep.
const std::vector<int>& CMyPropertyPage2::LockedTable() const {
    return m_sheet.m_connections.LockedTable();
}

bool CMyPropertyPage2::onInitDialog() {
    ui::PropertyPage::onInitDialog();
    m_list.setExtendedStyle(0, ui::lvsx::kCheckBoxes);
    m_list.insertColumn(0, {m_sheet.Text(lang::kConnectionColumn), 200});
    CIEConnectionList& connections = m_sheet.m_connections;
    connections.EnumDialUpConnections(m_sheet.ListMode());
    // Rows are added in record order, and onWizardNext relies on row n belonging to record n when
    // it writes the names back.
    for (const DialUpConnectionInfo& c : connections.Connections()) {
        m_list.insertItem(-1, c.name);
    }
    const bool set = m_sheet.SetMode != 0;
    setItemText(kGrayNote,
                m_sheet.Text(set ? lang::kGrayConnectionsSet : lang::kGrayConnectionsReset));
    setItemText(kDisabledNote,
                m_sheet.Text(set ? lang::kDisabledItemsSet : lang::kDisabledItemsReset));
    m_sheet.App().SetDialogSkin(&m_skin);
    m_skin.ApplySkin(handle());
    return true;
}

// Runs on each visit, because the user can go back and choose other browsers; the controls of a
// browser not chosen are hidden.
bool CMyPropertyPage2::onSetActive() {
    const std::pair<unsigned, LangText> captions[] = {
        {kOperaGroup, lang::kOperaGroup},   {kChooseOpera6, lang::kOpera6Box},
        {kChooseOpera7, lang::kOpera7Box},  {kConnectionGroup, lang::kConnectionGroup},
        {kChooseLan, lang::kLanBox},        {kChooseDialUp, lang::kDialUpBox},
        {kCheckAll, lang::kCheckAll},       {kUncheckAll, lang::kUncheckAll}};
    for (const auto& [id, caption] : captions) {
        setItemText(id, m_sheet.Text(caption));
    }
    const BrowserProxyState& s = m_sheet.App().ProxyState();
    const bool set = m_sheet.SetMode != 0;
    const bool opera = m_sheet.ChooseOpera != 0;
    for (unsigned id : {kOperaGroup, kChooseOpera6, kChooseOpera7}) {
        showItem(id, opera);
    }
    if (opera) {
        // Setting offers a version that is present and not yet configured, resetting one that is
        // present and configured. With both present and Opera 6 alone configured, setting enables
        // the box for 7 and resetting the box for 6.
        enableItem(kChooseOpera6, s.Opera6Present && (set ? !s.Opera6Configured : s.Opera6Configured));
        enableItem(kChooseOpera7, s.Opera7Present && (set ? !s.Opera7Configured : s.Opera7Configured));
    }
    const bool ie = m_sheet.ChooseIE != 0;
    const CIEConnectionList& connections = m_sheet.m_connections;
    for (unsigned id : {kConnectionGroup, kConnectionList, kCheckAll, kUncheckAll, kChooseLan,
                        kChooseDialUp}) {
        showItem(id, ie);
    }
    showItem(kGrayNote, ie && connections.LockedCount != 0);
    if (ie) {
        // At least one connection must be unlocked: 3 locked of 3 disables the box, as does an
        // empty list with 0 of 0.
        enableItem(kChooseDialUp, static_cast<std::uint32_t>(connections.LockedCount) !=
                                      connections.ConnectionCount);
    }
    showItem(kDisabledNote, !item(kChooseOpera6)->isEnabled() ||
                                !item(kChooseOpera7)->isEnabled() ||
                                !item(kChooseDialUp)->isEnabled());
    RecomputeNext();
    m_sheet.RefreshSkin();
    return ui::PropertyPage::onSetActive();
}

// The list, its two buttons and the note are enabled while dial-up is ticked. Row ticks are not
// cleared here when it is unticked, but RecomputeNext ignores them while the box is off.
void CMyPropertyPage2::OnDialUp() {
    m_sheet.ChooseDialUp = isButtonChecked(kChooseDialUp) == 1 ? 1 : 0;
    for (unsigned id : {kConnectionList, kCheckAll, kUncheckAll, kGrayNote}) {
        enableItem(id, m_sheet.ChooseDialUp != 0);
    }
    RecomputeNext();
}

// Each chosen browser needs something selected, and dial-up counts just with a ticked row. With
// both browsers chosen and LAN ticked but no Opera version, Next stays off.
void CMyPropertyPage2::RecomputeNext() {
    const bool ie = m_sheet.ChooseLan || (m_sheet.ChooseDialUp && m_ticked != 0);
    const bool opera = m_sheet.ChooseOpera6 || m_sheet.ChooseOpera7;
    bool next = false;
    if (m_sheet.ChooseIE && m_sheet.ChooseOpera) {
        next = ie && opera;
    } else if (m_sheet.ChooseIE) {
        next = ie;
    } else if (m_sheet.ChooseOpera) {
        next = opera;
    }
    m_sheet.setWizardButtons(ui::wizard::kBack | (next ? ui::wizard::kNext : 0));
}

// The records are refreshed on leaving by Next, since the finish page works from the connection
// list object and not from the control.
ui::LResult CMyPropertyPage2::onWizardNext() {
    std::vector<DialUpConnectionInfo>& records = m_sheet.m_connections.Connections();
    CopyTicks(records);
    // Stops at the shorter of the two, so a difference in length never indexes past the records.
    for (int row = 0; row < m_list.itemCount() && static_cast<std::size_t>(row) < records.size();
         ++row) {
        records[static_cast<std::size_t>(row)].name = m_list.itemText(row, 0);
    }
    return m_sheet.ChooseNetscape ? kProfilesPage : kFinishPage;
}

ui::LResult CMyPropertyPage2::onWizardBack() {
    return kBrowsersPage;
}

}  // namespace adsentry
