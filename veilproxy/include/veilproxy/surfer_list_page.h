// A page of the anonymous surfer that lists the records of one of the layer's lists (the sites
// or the events): its report list set up alike, refreshed on a timer while the list changed,
// and sorted by the clicked column.
#pragma once

#include <cstddef>
#include <functional>
#include <vector>

#include "veilproxy/shadedlist.h"
#include "veilproxy/surfer_context.h"
#include "veilproxy/surfer_page.h"

namespace veilproxy {

class CSurferListPage : public CSurferPage {
  public:
    CShadedListCtrl& List() { return list_; }
    // Rebuilds the rows from the layer's list (holding its lock) and sorts them.
    virtual void Refresh() = 0;

  protected:
    // A column: its text slot (Texts) and its width.
    struct Column {
        int slot;
        int width;
    };
    struct Layout {
        unsigned listId;
        // CShadedListCtrl::Configure: context menu, double-click and Delete-key commands.
        unsigned contextMenu;
        unsigned doubleClickCommand;
        unsigned deleteCommand;
        std::vector<Column> columns;
        unsigned refreshTimer;
    };

    // `ascending`: the page class's ascending flag (process-wide); `changed`: the layer's
    // change flag of the listed list.
    CSurferListPage(unsigned templateId, CSurferContext& context, Layout layout, bool& ascending,
                    bool CSurferState::*changed);

    // Window user data 801, the list set up and configured, its columns, a refresh every 3000
    // ms while the change flag is set, sort column 2 ascending.
    bool onInitDialog() override;
    // The column texts again, from the text table.
    void RelocaliseColumns();
    // Sorts the rows (holds the list lock).
    virtual void Sort() = 0;
    // Sorts the rows by the sort column: `compare(a, b, column)` orders the records of two rows
    // by their indices in the layer's list; descending order negates it, and `tie(a, b)`
    // decides between the records it finds equal, in either direction. Rows whose index is
    // `count` or more keep their place.
    void SortRows(std::size_t count,
                  const std::function<int(std::size_t, std::size_t, int)>& compare,
                  const std::function<int(std::size_t, std::size_t)>& tie);
    // Orders two values: negative, zero or positive.
    template <class T>
    static int Order(const T& a, const T& b) {
        return a < b ? -1 : (b < a ? 1 : 0);
    }

    CSurferContext& context_;
    CShadedListCtrl list_;
    int sortColumn_ = 2;

  private:
    Layout layout_;
    bool& ascending_;
    bool CSurferState::*changed_;
};

}  // namespace veilproxy
