// The shredder's list view whose columns follow the width of their texts.
#pragma once

#include "platform/ui/controls/list_view.h"

namespace wipewell {

// Each column stays as wide as its widest text (header or cell) plus 15 pixels, kept up to
// date from the list's own insert and delete notifications.
class CAutoWidthListCtrl : public platform::ui::ListView {
  public:
    static constexpr int kPadding = 15;
    static constexpr std::size_t kHeaderBuffer = 100;

    CAutoWidthListCtrl();

  private:
    int HeaderWidth(int column) const;
    void FitColumns(int leaveOut);
};

}  // namespace wipewell
