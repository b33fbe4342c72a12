#include "veilproxy/surfer_list_page.h"

#include "veilproxy/text_table.h"

namespace veilproxy {

CSurferListPage::CSurferListPage(unsigned templateId, CSurferContext& context, Layout layout,
                                 bool& ascending, bool CSurferState::*changed)
    : CSurferPage(templateId),
      context_(context),
      layout_(std::move(layout)),
      ascending_(ascending),
      changed_(changed) {
    bindControl(layout_.listId, list_);
    SortOnColumnClick(sortColumn_, ascending_, [this] {
        std::lock_guard lock(context_.state->listLock);
        Sort();
    });
}

bool CSurferListPage::onInitDialog() {
    ui::Dialog::onInitDialog();
    setUserData(kLocalisedWindowMarker);
    SetUpReport(list_, true);
    list_.Configure(layout_.contextMenu, layout_.doubleClickCommand, layout_.deleteCommand);
    for (std::size_t c = 0; c < layout_.columns.size(); ++c) {
        list_.insertColumn(static_cast<int>(c),
                           {Texts().Text(layout_.columns[c].slot), layout_.columns[c].width});
    }
    RefreshOnTimer(
        layout_.refreshTimer, 3000,
        [this] {
            std::lock_guard lock(context_.state->listLock);
            return (*context_.state).*changed_;
        },
        [this] { Refresh(); });
    sortColumn_ = 2;
    ascending_ = true;
    return true;
}

void CSurferListPage::RelocaliseColumns() {
    for (std::size_t c = 0; c < layout_.columns.size(); ++c) {
        if (static_cast<int>(c) < list_.columnCount()) {
            list_.setColumnText(static_cast<int>(c), Texts().Text(layout_.columns[c].slot));
        }
    }
}

void CSurferListPage::SortRows(std::size_t count,
                               const std::function<int(std::size_t, std::size_t, int)>& compare,
                               const std::function<int(std::size_t, std::size_t)>& tie) {
    const int column = sortColumn_;
    const bool ascending = ascending_;
    list_.sortItems([&](std::intptr_t a, std::intptr_t b) {
        const auto x = static_cast<std::size_t>(a);
        const auto y = static_cast<std::size_t>(b);
        if (x >= count || y >= count) {
            return 0;
        }
        int result = compare(x, y, column);
        if (!ascending) {
            result = -result;
        }
        return result != 0 ? result : tie(x, y);
    });
}

}  // namespace veilproxy
