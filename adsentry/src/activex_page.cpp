#include "adsentry/activex_page.h"

#include <optional>

#include "adsentry/app.h"
#include "adsentry/resource.h"
#include "adsentry/resources.h"
#include "adsentry/zone_settings.h"
#include "platform/registry.h"
#include "platform/skin.h"
#include "platform/ui/controls/image_combo.h"
#include "platform/ui/resources.h"
#include "platform/ui/sheet.h"

namespace adsentry {

namespace reg = platform::registry;
namespace ui = platform::ui;

namespace {

struct ZoneEntry {
    const char* name;
    unsigned icon;
};
// The list in the order of the zone numbers; the item index plus 1 is the zone.
constexpr ZoneEntry kZones[] = {
    {"Local intranet", IDI_ZONE_INTRANET},
    {"Trusted sites", IDI_ZONE_TRUSTED},
    {"Internet", IDI_ZONE_INTERNET},
    {"Restricted sites", IDI_ZONE_RESTRICTED},
};

// The controls whose captions keys 8001 to 8023 give, in key order.
constexpr unsigned kCaptionControls[] = {IDC_ZONE_GROUP, 1015, 1024, 1025, 1026, 1009, 1030, 1031,
                                         1032, 1027, 1033, 1034, 1035, 1028, 1036, 1037, 1038,
                                         1029, 1043, 1044, 1045, 1046, IDC_ZONE_NOTE};

}  // namespace

CActiveXPage::CActiveXPage(CAdsentryApp& app) : ui::PropertyPage((RegisterAdsentryResources(), IDD_ACTIVEX_PAGE)), m_app(app) {
    bindControl(IDC_ZONE_LIST, m_zoneList);
    m_zoneList.setImageList(&m_zoneIcons);
    onControl(ui::cbn::kSelChange, IDC_ZONE_LIST, [this] { ShowZoneValues(); });
    for (const PolicyRadios& group : kPolicyRadios) {
        for (unsigned id : {group.enable, group.disable, group.prompt, group.approved}) {
            if (id != 0) {
                onCommand(id, [this] { setModified(true); });
            }
        }
    }
    // The group box of the last policy takes clicks and does nothing with them.
    onCommand(1029, [] {});
    on(ui::msg::kTimer, [this](ui::WParam w, ui::LParam) -> ui::LResult {
        if (w == kZoneNoteTimer) {
            m_noteShown = !m_noteShown;
            showItem(IDC_ZONE_NOTE, m_noteShown);
        }
        return 0;
    });
}

bool CActiveXPage::onInitDialog() {
    ui::PropertyPage::onInitDialog();
    m_zoneIcons.clear();
    for (const ZoneEntry& zone : kZones) {
        ui::ImageComboItem item;
        if (ui::Icon icon = ui::resources().loadIcon(zone.icon)) {
            item.image = item.selectedImage = m_zoneIcons.add(*icon);
        }
        item.text = zone.name;
        m_zoneList.insertItem(item);
    }
    m_zoneList.setCurrentSelection(0);
    ShowZoneValues();
    SetCaptions();
    setTimer(kZoneNoteTimer, ui::Duration(1000));
    if (platform::skin::SkinControl* skin = m_app.DialogSkin()) {
        skin->ApplySkin(handle());
    }
    m_created = true;
    return true;
}

bool CActiveXPage::onSetActive() {
    SetCaptions();
    return ui::PropertyPage::onSetActive();
}

void CActiveXPage::SetCaptions() {
    m_app.LocalizeControls(*this, 8001, kCaptionControls);
}

int CActiveXPage::SelectedZone() const {
    const int index = m_zoneList.currentSelection();
    return index < 0 ? 1 : index + 1;
}

bool CActiveXPage::IsNoteShown() const {
    const ui::Window* note = item(IDC_ZONE_NOTE);
    return note != nullptr && note->isShown();
}

void CActiveXPage::ShowZoneValues() {
    const int zone = SelectedZone();
    // A value that cannot be read takes the one read before it (0 for the first).
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < kZonePolicies.size(); ++i) {
        if (std::optional<std::uint32_t> read = ReadZonePolicy(zone, kZonePolicies[i])) {
            value = *read;
        }
        const PolicyRadios& group = kPolicyRadios[i];
        unsigned checked = 0;
        switch (value) {
            case kPolicyEnable:
                checked = group.enable;
                break;
            case kPolicyPrompt:
                checked = group.prompt;
                break;
            case kPolicyDisable:
                checked = group.disable;
                break;
            default:
                checked = group.approved;
                break;
        }
        // Another value leaves a group without Administrator Approved as it was.
        if (checked == 0) {
            continue;
        }
        for (unsigned id : {group.enable, group.disable, group.prompt, group.approved}) {
            if (id != 0) {
                checkButton(id, id == checked ? 1 : 0);
            }
        }
    }
}

void CActiveXPage::ApplyZoneValues() {
    const reg::Key key =
        reg::root(reg::Root::CurrentUser).open(ZoneKeyPath(SelectedZone()), reg::Access::All);
    if (!key) {
        return;
    }
    for (std::size_t i = 0; i < kZonePolicies.size(); ++i) {
        const PolicyRadios& group = kPolicyRadios[i];
        std::optional<std::uint32_t> value;
        if (isButtonChecked(group.enable) == 1) {
            value = kPolicyEnable;
        } else if (isButtonChecked(group.disable) == 1) {
            value = kPolicyDisable;
        } else if (isButtonChecked(group.prompt) == 1) {
            value = kPolicyPrompt;
        } else if (group.approved != 0 && isButtonChecked(group.approved) == 1) {
            value = kPolicyAdminApproved;
        }
        if (value) {
            key.setDword(kZonePolicies[i], *value);
        }
    }
}

void CActiveXPage::ShowFirstZone() {
    m_zoneList.setCurrentSelection(0);
    ShowZoneValues();
}

}  // namespace adsentry
