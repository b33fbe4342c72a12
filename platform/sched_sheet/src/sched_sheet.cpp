// The property sheet of a work item: three pages of the window model's controls, filled from
// the work item's values and read back when the user presses OK.
#include "platform/sched_sheet.h"

#include <string>
#include <utility>

#include "platform/sched.h"
#include "platform/ui/controls/edit.h"
#include "platform/ui/sheet.h"
#include "platform/ui/window_table.h"
#include "sched_page_controls.h"
#include "sched_schedule_page.h"

namespace platform::sched {

namespace {

using detail::checkBox;
using detail::edit;
using detail::label;
using detail::pageTemplate;
using ui::ControlKind;
using ui::ControlTemplate;

// The maxRunTime value that means no limit. The settings page shows it as an unchecked kStopAfter
// box, and every other value is a count of milliseconds.
constexpr std::uint32_t kNoLimit = 0xFFFFFFFFu;
constexpr std::uint32_t kMinute = 60 * 1000;

// The settings page's flags, in the order the page lists them.
constexpr std::pair<std::uint32_t, const char*> kFlags[] = {
    {task_flag::kInteractive, "&Interactive"},
    {task_flag::kDeleteWhenDone, "&Delete the task when it is not scheduled to run again"},
    {task_flag::kStartOnlyIfIdle, "Only start the task if the computer is &idle"},
    {task_flag::kIllOnIdleEnd, "Stop the task if the computer ceases to be idle"},
    {task_flag::kDontStartIfOnBatteries, "Don't start the task if the computer is on &batteries"},
    {task_flag::kIllIfGoingOnBatteries, "Stop the task if battery mode begins"},
    {task_flag::kRunOnlyIfDocked, "Only run the task if the computer is docked"},
    {task_flag::kHidden, "Hidden"},
    {task_flag::kRunIfConnectedToInternet, "Only run the task if connected to the Internet"},
    {task_flag::kRestartOnIdleResume, "Restart the task when the computer is idle again"},
    {task_flag::kSystemRequired, "&Wake the computer to run this task"},
    {task_flag::kRunOnlyIfLoggedOn, "Only run the task if &logged on"},
};

class TaskPage : public ui::PropertyPage {
  public:
    // The creator goes into the template as fixed text and exchangeData has no entry for it, so it
    // is shown but not read back.
    TaskPage(SheetValues& values, const std::string& creator)
        : ui::PropertyPage(pageTemplate(
              "Task",
              {
                  label("&Run:", {10, 10, 90, 30}),
                  edit(sheet::kRun, {95, 10, 350, 30}),
                  label("&Parameters:", {10, 40, 90, 60}),
                  edit(sheet::kParameters, {95, 40, 350, 60}),
                  label("&Start in:", {10, 70, 90, 90}),
                  edit(sheet::kStartIn, {95, 70, 350, 90}),
                  label("&Comments:", {10, 100, 90, 120}),
                  edit(sheet::kComments, {95, 100, 350, 170}, ui::es::kMultiLine),
                  label("Created by:", {10, 180, 90, 200}),
                  ControlTemplate(ControlKind::Static, sheet::kCreatedBy, creator,
                                  {95, 180, 350, 200}),
                  checkBox(sheet::kEnabled, "E&nabled (scheduled task runs at specified time)",
                           {10, 280, 350, 300}),
              })),
          values_(values) {}

  protected:
    // One body serves both directions: dx either fills the controls from values_ or, when saving,
    // reads them back into it.
    void exchangeData(ui::DataExchange& dx) override {
        dx.text(sheet::kRun, values_.applicationName);
        dx.text(sheet::kParameters, values_.parameters);
        dx.text(sheet::kStartIn, values_.workingDirectory);
        dx.text(sheet::kComments, values_.comment);
        // The check box is exchanged as an int, so the bool passes through a local and is turned
        // back afterwards.
        int enabled = values_.enabled ? 1 : 0;
        dx.check(sheet::kEnabled, enabled);
        values_.enabled = enabled != 0;
    }

  private:
    // Refers to the working copy in showPropertySheet, which must outlive the page.
    SheetValues& values_;
};

class SettingsPage : public ui::PropertyPage {
  public:
    explicit SettingsPage(SheetValues& values)
        : ui::PropertyPage(pageTemplate("Settings", controls())), values_(values) {
        // The limit is split into whole hours and minutes, dropping the rest: 90061 ms becomes 0 h
        // 1 min, 259200000 ms becomes 72 h 0 min. Without a limit the fields keep their defaults.
        if (values.maxRunTime != kNoLimit) {
            shownHours_ = static_cast<int>(values.maxRunTime / (60 * kMinute));
            shownMinutes_ = static_cast<int>(values.maxRunTime / kMinute % 60);
        }
    }

  protected:
    void exchangeData(ui::DataExchange& dx) override {
        for (auto [bit, caption] : kFlags) {
            int on = (values_.flags & bit) != 0 ? 1 : 0;
            dx.check(sheet::flagControl(bit), on);
            // Sets or clears just this one bit, so flags that kFlags does not list pass through
            // unchanged.
            values_.flags = on != 0 ? (values_.flags | bit) : (values_.flags & ~bit);
        }
        int limited = values_.maxRunTime != kNoLimit ? 1 : 0;
        // Works on copies, because shownHours_ and shownMinutes_ must keep the values first
        // displayed for the comparison below.
        int hours = shownHours_;
        int minutes = shownMinutes_;
        dx.check(sheet::kStopAfter, limited);
        dx.text(sheet::kStopHours, hours);
        dx.range(sheet::kStopHours, hours, 0, 999);
        dx.text(sheet::kStopMinutes, minutes);
        dx.range(sheet::kStopMinutes, minutes, 0, 59);
        int idle = values_.idleMinutes;
        int deadline = values_.idleDeadline;
        dx.text(sheet::kIdleMinutes, idle);
        // The upper bound is the largest std::uint16_t, which is what lets the casts at the end
        // keep the value whole.
        dx.range(sheet::kIdleMinutes, idle, 0, 0xFFFF);
        dx.text(sheet::kIdleDeadline, deadline);
        dx.range(sheet::kIdleDeadline, deadline, 0, 0xFFFF);
        // The limit and the idle times are stored only when saving, and only after every
        // conversion and range check has passed.
        if (!dx.saving() || dx.failed()) {
            return;
        }
        // A limit shown in whole minutes keeps its exact value while left as it was.
        if (limited == 0) {
            values_.maxRunTime = kNoLimit;
        } else if (values_.maxRunTime == kNoLimit || hours != shownHours_ ||
                   minutes != shownMinutes_) {
            // The user's figures replace the limit when there was none before or when either field
            // changed: 0 h 2 min gives 120000 ms. The cast comes before the multiplication because
            // 999 h 59 min is 3599940000 ms, too large for a signed 32-bit int but still below
            // kNoLimit.
            values_.maxRunTime = static_cast<std::uint32_t>(hours * 60 + minutes) * kMinute;
        }
        values_.idleMinutes = static_cast<std::uint16_t>(idle);
        values_.idleDeadline = static_cast<std::uint16_t>(deadline);
    }

  private:
    // Static because the constructor calls it to build the base class, before this class's own
    // members exist. A running top places the rows, so another entry in kFlags moves everything
    // below it down by 18.
    static std::vector<ControlTemplate> controls() {
        std::vector<ControlTemplate> list;
        int top = 10;
        for (auto [bit, caption] : kFlags) {
            list.push_back(checkBox(sheet::flagControl(bit), caption, {10, top, 350, top + 18}));
            top += 18;
        }
        top += 6;
        list.push_back(
            checkBox(sheet::kStopAfter, "Stop the task if it runs for:", {10, top, 200, top + 20}));
        list.push_back(edit(sheet::kStopHours, {205, top, 240, top + 20}, ui::es::kNumber));
        list.push_back(label("hour(s)", {245, top, 290, top + 20}));
        list.push_back(edit(sheet::kStopMinutes, {295, top, 320, top + 20}, ui::es::kNumber));
        list.push_back(label("minute(s)", {322, top, 360, top + 20}));
        top += 26;
        list.push_back(label("Idle for at least:", {10, top, 200, top + 20}));
        list.push_back(edit(sheet::kIdleMinutes, {205, top, 250, top + 20}, ui::es::kNumber));
        list.push_back(label("minute(s)", {255, top, 320, top + 20}));
        top += 26;
        list.push_back(label("If not idle, retry for up to:", {10, top, 200, top + 20}));
        list.push_back(edit(sheet::kIdleDeadline, {205, top, 250, top + 20}, ui::es::kNumber));
        list.push_back(label("minute(s)", {255, top, 320, top + 20}));
        return list;
    }

    SheetValues& values_;
    // What the fields offer when the work item has no limit: ticking kStopAfter and changing
    // nothing else gives 72 hours.
    int shownHours_ = 72;
    int shownMinutes_ = 0;
};

}  // namespace

// The pages edit a local copy of the request's values, so any end other than OK returns nullopt
// and drops the edits.
std::optional<SheetValues> showPropertySheet(const SheetRequest& request) {
    SheetValues values = request.values;
    TaskPage task(values, request.creator);
    detail::SchedulePage schedule(values.triggers);
    SettingsPage settings(values);
    // Declared after the pages and the values, so it is destroyed before the pages it was given,
    // and they before the values they refer to.
    ui::PropertySheet sheet(request.name, ui::fromHandle(ui::WindowHandle{request.owner}));
    sheet.removeApplyButton();
    sheet.addPage(task);
    sheet.addPage(schedule);
    sheet.addPage(settings);
    if (sheet.runModal() != ui::id::kOk) {
        return std::nullopt;
    }
    return values;
}

// Installs showPropertySheet as the handler for a work item's properties, so it has to run before
// a work item is asked to show them.
void registerPropertySheet() {
    setPropertiesHandler(showPropertySheet);
}

}  // namespace platform::sched
