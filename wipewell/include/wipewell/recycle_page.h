// The Shred Recycle Bin page: the Recycle Bins of every fixed drive shredded at once, or the
// job scheduled.
#pragma once

#include "platform/ui/sheet.h"

namespace wipewell {

// Dialog 108 as the program declares it.
platform::ui::DialogTemplate RecyclePageTemplate();

class CMyPropertyPage5 : public platform::ui::PropertyPage {
  public:
    CMyPropertyPage5();

    void OnShredNow();
    void OnSchedule();

  protected:
    bool onInitDialog() override;
    bool onSetActive() override;
};

}  // namespace wipewell
