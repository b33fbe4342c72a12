#include "veilproxy/surfer_page.h"

#include "platform/text.h"
#include "veilproxy/text_table.h"

namespace veilproxy {

int CompareListTexts(std::string_view a, std::string_view b) {
    return platform::text::compareNoCase(a, b, platform::text::CaseFold::Lower);
}

CSurferPage::CSurferPage(unsigned templateId) : ui::Dialog(templateId) {
    on(kRelocaliseMessage, [this](ui::WParam, ui::LParam) {
        Relocalise();
        return 0;
    });
    on(ui::msg::kControlColor, [this](ui::WParam, ui::LParam l) {
        ui::LResult r = callDefault();
        ColourStaticTransparent(*reinterpret_cast<ui::ControlColorRequest*>(l));
        return r;
    });
}

void CSurferPage::SetUpReport(CShadedListCtrl& list, bool headerDragDrop) {
    list.modifyStyle(ui::lvs::kTypeMask,
                     ui::lvs::kReport | ui::lvs::kSingleSelection | ui::lvs::kShowSelectionAlways);
    list.setExtendedStyle(0, ui::lvsx::kGridLines | ui::lvsx::kFullRowSelect |
                                 (headerDragDrop ? ui::lvsx::kHeaderDragDrop : 0));
}

void CSurferPage::RefreshOnTimer(unsigned timerId, unsigned ms, std::function<bool()> changed,
                                 std::function<void()> refresh) {
    on(ui::msg::kTimer, [timerId, changed, refresh](ui::WParam id, ui::LParam) {
        if (id == timerId && changed()) {
            refresh();
        }
        return 0;
    });
    setTimer(timerId, ui::Duration(ms));
}

void CSurferPage::SortOnColumnClick(int& sortColumn, bool& ascending, std::function<void()> sort) {
    on(WM_LIST_COLUMN_CLICK, [&sortColumn, &ascending, sort](ui::WParam column, ui::LParam) {
        if (static_cast<int>(column) == sortColumn) {
            ascending = !ascending;
        } else {
            sortColumn = static_cast<int>(column);
            ascending = true;
        }
        sort();
        return 0;
    });
}

}  // namespace veilproxy
