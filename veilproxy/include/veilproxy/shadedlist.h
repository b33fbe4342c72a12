// The report list of the Sites, Events and Trace pages: rows shaded in six rotating colours,
// and right clicks, double clicks, the Delete key and header clicks turned into commands and
// messages for the page that owns the list.
#pragma once

#include "platform/ui/controls/list_view.h"

namespace veilproxy {

// Sent to the owner when a column header is clicked: wParam the column, lParam 0.
constexpr platform::ui::MessageId WM_LIST_COLUMN_CLICK = 1290;

class CShadedListCtrl : public platform::ui::ListView {
  public:
    static constexpr platform::ui::Color kRowColours[6] = {0xFFEBFF, 0xEBFFFF, 0xEBEBFF,
                                                           0xFFFFEB, 0xFFEBEB, 0xEBFFEB};

    CShadedListCtrl();
    // Each 0 for none: the context-menu resource, the double-click and Delete-key commands.
    void Configure(unsigned contextMenuId, unsigned doubleClickCommand, unsigned deleteCommand);

  private:
    void SendCommand(unsigned command);
    unsigned contextMenuId_ = 0;
    unsigned doubleClickCommand_ = 0;
    unsigned deleteCommand_ = 0;
};

}  // namespace veilproxy
