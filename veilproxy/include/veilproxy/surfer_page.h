// What the anonymous surfer's pages share: they take their texts again on the re-localise
// message, draw their static controls transparent on the painted background, set their
// report lists up alike, and the list pages refresh on a timer and sort by clicked columns.
#pragma once

#include <functional>
#include <string_view>

#include "veilproxy/shadedlist.h"
#include "veilproxy/skin.h"

namespace veilproxy {

// Orders two texts of a list's rows (site names, addresses) without case, letters folded to
// lower case as the C library's comparison folds them, so "_" comes before the letters.
int CompareListTexts(std::string_view a, std::string_view b);

class CSurferPage : public ui::Dialog {
  public:
    explicit CSurferPage(unsigned templateId);

  protected:
    // Sets the page's texts from the text table.
    virtual void Relocalise() = 0;
    // Report view, single selection, selection always shown; grid lines, full-row
    // selection and, when asked, header drag and drop.
    static void SetUpReport(CShadedListCtrl& list, bool headerDragDrop);
    // Every `ms` milliseconds: `refresh` when `changed` says so.
    void RefreshOnTimer(unsigned timerId, unsigned ms, std::function<bool()> changed,
                        std::function<void()> refresh);
    // A header click: the same column again reverses the order, another one becomes the sort
    // column in ascending order; then `sort`.
    void SortOnColumnClick(int& sortColumn, bool& ascending, std::function<void()> sort);
};

}  // namespace veilproxy
