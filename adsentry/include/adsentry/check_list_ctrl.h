// The wizard's list of connections or profiles: a report list with check boxes whose locked
// rows are drawn gray and cannot be ticked.
#pragma once

#include "platform/ui/controls/list_view.h"

namespace adsentry {

// What the list asks of the page that holds it.
class CCheckListOwner {
  public:
    virtual ~CCheckListOwner() = default;
    // The row's locked flag, from the page's list of connections or profiles.
    virtual bool IsRowLocked(int row) const = 0;
    // A row was ticked (+1) or unticked (-1) by the user.
    virtual void CountTick(int change) = 0;
    // The page's rule for the Next button.
    virtual void RecomputeNext() = 0;
};

class CCheckListCtrl : public platform::ui::ListView {
  public:
    explicit CCheckListCtrl(CCheckListOwner& owner);

    // Unticks the row when it is locked; true when it was.
    bool UntickIfLocked(int row);
    // Check All ticks every row that is not locked and returns how many it ticked; Uncheck
    // All unticks every row and returns 0.
    int CheckAll(bool tick);

  private:
    void OnButtonUp(platform::ui::Point point);
    void OnKeyUp(unsigned key);
    // The count follows the row's new tick.
    void CountRow(int row);

    CCheckListOwner& m_owner;
};

}  // namespace adsentry
