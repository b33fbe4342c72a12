#include "adsentry/proxy_setting_sheet.h"
#include "adsentry/proxy_wizard_resource.h"

namespace adsentry {

CCheckListPage::CCheckListPage(platform::ui::DialogTemplate dialog, CProxySettingSheet& sheet,
                               unsigned listId)
    : platform::ui::PropertyPage(std::move(dialog)), m_sheet(sheet), m_list(*this) {
    bindControl(listId, m_list);
    bindControl(wizard::kSkin, m_skin);
    onCommand(wizard::kCheckAll, [this] { OnCheckAll(true); });
    onCommand(wizard::kUncheckAll, [this] { OnCheckAll(false); });
}

bool CCheckListPage::IsRowLocked(int row) const {
    const std::vector<int>& locked = LockedTable();
    return row >= 0 && static_cast<std::size_t>(row) < locked.size() &&
           locked[static_cast<std::size_t>(row)] != 0;
}

void CCheckListPage::OnCheckAll(bool tick) {
    m_ticked = m_list.CheckAll(tick);
    RecomputeNext();
}

}  // namespace adsentry
