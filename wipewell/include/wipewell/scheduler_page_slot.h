// The sixth page of the main sheet, the Scheduler page, as the sheet hosts it.
//
// PLACEHOLDER: the Scheduler page (tasks listed, run and deleted) is not part of this tree
// yet. Until it is, the sheet shows an empty page with the same caption and dialog number;
// the page class that replaces it is named by the one `using` line below.
#pragma once

#include "platform/ui_dialog.h"

namespace wipewell {

class CSchedulerPlaceholderPage : public platform::ui::PropertyPage {
  public:
    CSchedulerPlaceholderPage();
};

using SchedulerPage = CSchedulerPlaceholderPage;

}  // namespace wipewell
