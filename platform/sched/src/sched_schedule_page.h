// The schedule page of a work item's property sheet: its triggers, added, changed and deleted
// in place.
#pragma once

#include <string>
#include <vector>

#include "platform/sched.h"
#include "platform/ui/sheet.h"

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

// The fields' texts: "9:05", "3/2/2026", "1, 15, 31", and back; false for a text that is
// not one.
std::string timeField(int hour, int minute);
bool readTimeField(std::string_view text, int& hour, int& minute);
std::string dateField(int year, int month, int day);
bool readDateField(std::string_view text, int& year, int& month, int& day);
std::string daysField(std::uint32_t days);
bool readDaysField(std::string_view text, std::uint32_t& days);

}  // namespace platform::sched::detail
