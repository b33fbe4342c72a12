// The Shred Recycle Bin page: the Recycle Bins of every fixed drive shredded at once, or the
// job scheduled.
#pragma once

#include "platform/ui_dialog.h"

namespace wipewell {

class CShredderApp;

// Dialog 108 as the program declares it.
platform::ui::DialogTemplate RecyclePageTemplate();

class CMyPropertyPage5 : public platform::ui::PropertyPage {
  public:
    explicit CMyPropertyPage5(CShredderApp& app);

    void OnShredNow();
    void OnSchedule();

  protected:
    bool onInitDialog() override;
    bool onSetActive() override;

  private:
    CShredderApp& app_;
};

}  // namespace wipewell
