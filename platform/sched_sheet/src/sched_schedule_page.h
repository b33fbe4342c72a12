// The schedule page of a work item's property sheet: its triggers, added, changed and deleted
// in place.
#pragma once

#include <string>
#include <vector>

#include "platform/sched.h"
#include "platform/ui_dialog.h"

namespace platform::sched::detail {

class SchedulePage : public ui::PropertyPage {
  public:
    explicit SchedulePage(std::vector<TriggerRecord>& triggers);

    bool onKillActive() override;

  protected:
    bool onInitDialog() override;

  private:
    void refill(int select);
    void show(int index);
    // Keeps the fields in the selected trigger; false (with a message) when they are not a
    // trigger the service keeps.
    bool keep();
    void onSelect();
    void onNew();
    void onDelete();
    void fail(const std::string& message);

    std::vector<TriggerRecord>& triggers_;
    int shown_ = -1;
};

}  // namespace platform::sched::detail
