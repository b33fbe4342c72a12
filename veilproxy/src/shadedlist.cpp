/*
 * Sets up a list control that paints its rows in a repeating cycle of six colours and passes user
 * actions on to its parent window. The constructor installs the message handlers; Configure then
 * supplies the popup menu and the two command ids they use, where zero switches a feature off.
 * Column clicks, double clicks and the Delete key reach the parent as messages, so the list itself
 * changes no data.
 */
#include "veilproxy/shadedlist.h"

#include "platform/ui/controls/list_view.h"
#include "platform/ui/keyboard.h"
#include "platform/ui/resources.h"

namespace veilproxy {

namespace ui = platform::ui;

CShadedListCtrl::CShadedListCtrl() {
    onReflectedNotify(ui::lvn::kColumnClick, [this](ui::NotifyHeader& h, ui::LResult&) {
        if (ui::Window* owner = parent()) {
            owner->send(WM_LIST_COLUMN_CLICK,
                        static_cast<ui::WParam>(static_cast<ui::ListViewNotify&>(h).subItem), 0);
        }
        return true;
    });
    // Item notifications arrive only if the pre-paint stage asks for them, so the colours need
    // both stages. Row 7 takes colour 1, since 7 % 6 is 1.
    onReflectedNotify(ui::nm::kCustomDraw, [](ui::NotifyHeader& h, ui::LResult& result) {
        auto& draw = static_cast<ui::CustomDrawNotify&>(h);
        if (draw.stage == ui::cdds::kPrePaint) {
            result = ui::cdrf::kNotifyItemDraw;
        } else if (draw.stage == ui::cdds::kItemPrePaint) {
            // By position, not by data: the colours stay in order after sorting.
            draw.textBackground = kRowColours[draw.item % 6];
            result = ui::cdrf::kDoDefault;
        }
        return true;
    });
    on(ui::msg::kContextMenu, [this](ui::WParam, ui::LParam l) -> ui::LResult {
        int selected = selectedItem();
        if (selected < 0) {
            return callDefault();
        }
        if (contextMenuId_ == 0) {
            return 0;
        }
        auto menu = ui::resources().loadMenu(contextMenuId_);
        ui::Menu* first = menu ? menu->submenu(0) : nullptr;
        if (first == nullptr) {
            return 0;
        }
        // A menu opened from the keyboard carries -1 instead of a position, so it opens at the
        // centre of the selected row.
        ui::Point at =
            l == -1 ? clientToScreen(itemRect(selected).center()) : ui::pointFromParam(l);
        ui::trackPopupMenu(*first, ui::popup::kRightAlign | ui::popup::kLeftButton, at, parent());
        return 0;
    });
    on(ui::msg::kLeftButtonDoubleClick, [this](ui::WParam, ui::LParam) {
        // The default handling runs first, so the list has dealt with the click before the owner
        // acts on it.
        ui::LResult r = callDefault();
        if (doubleClickCommand_ != 0) {
            SendCommand(doubleClickCommand_);
        }
        return r;
    });
    on(ui::msg::kKeyDown, [this](ui::WParam key, ui::LParam) {
        if (key == ui::key::kDelete && deleteCommand_ != 0) {
            SendCommand(deleteCommand_);
        }
        return callDefault();
    });
}

void CShadedListCtrl::Configure(unsigned contextMenuId, unsigned doubleClickCommand,
                                unsigned deleteCommand) {
    contextMenuId_ = contextMenuId;
    doubleClickCommand_ = doubleClickCommand;
    deleteCommand_ = deleteCommand;
}

void CShadedListCtrl::SendCommand(unsigned command) {
    if (ui::Window* owner = parent()) {
        owner->send(ui::msg::kCommand, ui::commandParam(command, 0), 0);
    }
}

}  // namespace veilproxy
