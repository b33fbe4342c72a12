#include "adsentry/check_list_ctrl.h"
#include "platform/ui/controls/list_view.h"
#include "platform/ui/keyboard.h"

namespace adsentry {

namespace ui = platform::ui;

namespace {
constexpr ui::Color kLockedText = ui::rgb(0xC0, 0xC0, 0xC0);
}

CCheckListCtrl::CCheckListCtrl(CCheckListOwner& owner) : m_owner(owner) {
    // Locked rows are drawn disabled, in light gray.
    onReflectedNotify(ui::nm::kCustomDraw, [this](ui::NotifyHeader& header, ui::LResult& result) {
        auto& draw = static_cast<ui::CustomDrawNotify&>(header);
        if (draw.stage == ui::cdds::kPrePaint) {
            result = ui::cdrf::kNotifyItemDraw;
        } else if (draw.stage == ui::cdds::kItemPrePaint && m_owner.IsRowLocked(draw.item)) {
            draw.itemState |= ui::itemstate::kDisabled;
            draw.textColor = kLockedText;
            result = ui::cdrf::kDoDefault;
        }
        return true;
    });
    on(ui::msg::kLeftButtonUp, [this](ui::WParam, ui::LParam l) -> ui::LResult {
        OnButtonUp(ui::pointFromParam(l));
        return 0;
    });
    on(ui::msg::kKeyUp, [this](ui::WParam w, ui::LParam) -> ui::LResult {
        OnKeyUp(static_cast<unsigned>(w));
        return 0;
    });
}

bool CCheckListCtrl::UntickIfLocked(int row) {
    if (row < 0 || !m_owner.IsRowLocked(row)) {
        return false;
    }
    setChecked(row, false);
    return true;
}

int CCheckListCtrl::CheckAll(bool tick) {
    int ticked = 0;
    for (int row = 0; row < itemCount(); ++row) {
        const bool on = tick && !m_owner.IsRowLocked(row);
        setChecked(row, on);
        ticked += on ? 1 : 0;
    }
    return ticked;
}

void CCheckListCtrl::CountRow(int row) {
    m_owner.CountTick(isChecked(row) ? 1 : -1);
}

void CCheckListCtrl::OnButtonUp(ui::Point point) {
    const ui::ListViewHit hit = hitTest(point);
    if (hit.item >= 0 && hit.onCheckBox) {
        if (UntickIfLocked(hit.item)) {
            return;
        }
        setItemState(hit.item, ui::lvis::kSelected | ui::lvis::kFocused,
                     ui::lvis::kSelected | ui::lvis::kFocused);
        for (int i = 0; i < itemCount(); ++i) {
            if (i != hit.item) {
                setItemState(i, 0, ui::lvis::kSelected);
            }
        }
        CountRow(hit.item);
    }
    m_owner.RecomputeNext();
    callDefault();
}

void CCheckListCtrl::OnKeyUp(unsigned key) {
    const int row = selectedItem();
    if (row >= 0) {
        setItemState(row, ui::lvis::kFocused, ui::lvis::kFocused);
        if (key == ui::key::kSpace && !UntickIfLocked(row)) {
            CountRow(row);
        }
    }
    m_owner.RecomputeNext();
    callDefault();
}

}  // namespace adsentry
