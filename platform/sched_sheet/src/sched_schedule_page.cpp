/*
 * Edits a list of triggers in place through one set of fields. refill() rebuilds the list box from
 * the triggers and show() loads one of them into the fields, remembering its index in shown_.
 * keep() goes the other way: it reads the fields into a copy, checks it and only then stores it at
 * shown_. Selecting another trigger, adding one and leaving the page all call keep() first and
 * stop if it fails, while deleting skips it. Whatever changes the order or number of triggers must
 * therefore bring shown_ up to date before keep() runs again.
 */
#include "sched_schedule_page.h"

#include "platform/clock.h"
#include "platform/sched_sheet.h"
#include "platform/ui/controls/combo_box.h"
#include "platform/ui/controls/edit.h"
#include "platform/ui/controls/list_box.h"
#include "platform/ui/message_box.h"
#include "platform/ui/sheet.h"
#include "sched_fields.h"
#include "sched_page_controls.h"

namespace platform::sched::detail {

namespace {

using ui::ControlKind;
using ui::ControlTemplate;

// The position in this table is the numeric value of the TriggerType: show() casts the type to a
// selection and keep() casts the selection back. A reordered entry would store a different type
// from the one the user reads.
constexpr const char* kTypes[] = {
    "Once",          "Daily",         "Weekly", "Monthly (on dates)", "Monthly (on a weekday)",
    "When idle",     "At system startup", "At logon",
};
// Positions count from 0 but the stored week counts from 1, so "fourth" is selection 3 and week 4.
constexpr const char* kWeeks[] = {"first", "second", "third", "fourth", "last"};
constexpr const char* kDayNames[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr const char* kMonthNames[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                       "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

ui::DialogTemplate schedulePage() {
    ui::DialogTemplate t = pageTemplate(
        "Schedule",
        {
            label("&Schedules:", {10, 5, 350, 20}),
            ControlTemplate(ControlKind::ListBox, sheet::kTriggers, "", {10, 22, 270, 82})
                .withStyle(ui::lbs::kNotify | ui::style::kTabStop),
            button(sheet::kNewTrigger, "&New", {280, 22, 350, 44}),
            button(sheet::kDeleteTrigger, "&Delete", {280, 50, 350, 72}),
            label("Schedule &task:", {10, 90, 95, 108}),
            dropDownList(sheet::kTriggerType, {95, 90, 250, 108}),
            checkBox(sheet::kTriggerEnabled, "&Enabled", {260, 90, 350, 108}),
            label("Start t&ime:", {10, 114, 95, 132}),
            edit(sheet::kStartTime, {95, 114, 150, 132}),
            label("Start d&ate:", {160, 114, 235, 132}),
            edit(sheet::kStartDate, {235, 114, 350, 132}),
            label("E&very (days or weeks):", {10, 138, 170, 156}),
            edit(sheet::kInterval, {175, 138, 220, 156}),
            label("Days of the &month:", {10, 162, 130, 180}),
            edit(sheet::kDaysOfMonth, {135, 162, 350, 180}),
            label("&Week of the month:", {10, 186, 130, 204}),
            dropDownList(sheet::kWhichWeek, {135, 186, 230, 204}),
            checkBox(sheet::kHasEndDate, "End date:", {10, 258, 95, 276}),
            edit(sheet::kEndDate, {95, 258, 200, 276}),
            label("Repeat every (minutes):", {10, 282, 160, 300}),
            edit(sheet::kRepeatEvery, {160, 282, 200, 300}),
            label("for (minutes):", {210, 282, 290, 300}),
            edit(sheet::kRepeatFor, {290, 282, 350, 300}),
        });
    // The ids run on from kFirstWeekday and kFirstMonth, so that show() and keep() can use i both
    // as the control's offset and as the bit in the trigger's mask.
    for (unsigned i = 0; i < 7; ++i) {
        const int left = 10 + static_cast<int>(i) * 48;
        t.controls.push_back(
            checkBox(sheet::kFirstWeekday + i, kDayNames[i], {left, 210, left + 46, 228}));
    }
    // Two rows of six, each 13 high: July (i = 6) starts the second row at left 10, top 245, and
    // that row ends at 258, where the end date begins.
    for (unsigned i = 0; i < 12; ++i) {
        const int left = 10 + static_cast<int>(i % 6) * 56;
        const int top = i < 6 ? 232 : 245;
        t.controls.push_back(
            checkBox(sheet::kFirstMonth + i, kMonthNames[i], {left, top, left + 54, top + 13}));
    }
    return t;
}

}  // namespace

// Handlers are set here only for the list and the two buttons. Edits to the fields, the type
// included, go unnoticed until keep() reads them.
SchedulePage::SchedulePage(std::vector<TriggerRecord>& triggers)
    : ui::PropertyPage(schedulePage()), triggers_(triggers) {
    onControl(ui::lbn::kSelChange, sheet::kTriggers, [this] { onSelect(); });
    onCommand(sheet::kNewTrigger, [this] { onNew(); });
    onCommand(sheet::kDeleteTrigger, [this] { onDelete(); });
}

// The combo boxes are filled before refill(), since show() picks their entries by position and an
// empty box would have nothing to select.
bool SchedulePage::onInitDialog() {
    for (unsigned id : {sheet::kTriggerType, sheet::kWhichWeek}) {
        if (auto* box = control<ui::ComboBox>(id)) {
            if (id == sheet::kTriggerType) {
                for (const char* type : kTypes) {
                    box->addString(type);
                }
            } else {
                for (const char* week : kWeeks) {
                    box->addString(week);
                }
            }
        }
    }
    ui::PropertyPage::onInitDialog();
    refill(triggers_.empty() ? -1 : 0);
    return true;
}

// A field that cannot be kept makes this false before the base class is asked; keep() has told the
// user why by then.
bool SchedulePage::onKillActive() {
    return keep() && ui::PropertyPage::onKillActive();
}

// Overwrites the fields without keeping them, so callers call keep() first or mean to drop the
// edits. A select of -1 leaves no trigger shown.
void SchedulePage::refill(int select) {
    auto* list = control<ui::ListBox>(sheet::kTriggers);
    if (list == nullptr) {
        return;
    }
    list->resetContent();
    for (const TriggerRecord& t : triggers_) {
        list->addString(describe(t));
    }
    list->setCurrentSelection(select);
    show(select);
}

// An index outside the triggers, such as -1 for an empty list, is still recorded in shown_, which
// turns keep() into a successful no-op. The fields are then disabled and their contents left as
// they were.
void SchedulePage::show(int index) {
    shown_ = index;
    const bool any = index >= 0 && index < static_cast<int>(triggers_.size());
    const unsigned fields[] = {sheet::kDeleteTrigger, sheet::kTriggerType, sheet::kTriggerEnabled,
                               sheet::kStartTime,     sheet::kStartDate,   sheet::kInterval,
                               sheet::kDaysOfMonth,   sheet::kWhichWeek,   sheet::kHasEndDate,
                               sheet::kEndDate,       sheet::kRepeatEvery, sheet::kRepeatFor};
    for (unsigned id : fields) {
        enableItem(id, any);
    }
    if (!any) {
        return;
    }
    const TriggerRecord& t = triggers_[static_cast<std::size_t>(index)];
    if (auto* type = control<ui::ComboBox>(sheet::kTriggerType)) {
        type->setCurrentSelection(static_cast<int>(t.type));
    }
    checkButton(sheet::kTriggerEnabled, (t.flags & trigger_flag::kDisabled) == 0 ? 1 : 0);
    setItemText(sheet::kStartTime, timeField(t.startHour, t.startMinute));
    setItemText(sheet::kStartDate, dateField(t.beginYear, t.beginMonth, t.beginDay));
    const bool monthly =
        t.type == TriggerType::MonthlyDate || t.type == TriggerType::MonthlyDayOfWeek;
    // The first data word is read as an interval only for daily and weekly triggers. Other types
    // show "1", which keep() accepts if the user switches to one of those two.
    setItemText(sheet::kInterval, t.type == TriggerType::Daily || t.type == TriggerType::Weekly
                                     ? std::to_string(t.data.words[0])
                                     : std::string("1"));
    setItemText(sheet::kDaysOfMonth,
                t.type == TriggerType::MonthlyDate ? daysField(t.data.days()) : std::string());
    // Week 1 to 5 becomes selection 0 to 4; a trigger of another type shows no selection.
    if (auto* week = control<ui::ComboBox>(sheet::kWhichWeek)) {
        week->setCurrentSelection(t.type == TriggerType::MonthlyDayOfWeek
                                      ? static_cast<int>(t.data.whichWeek()) - 1
                                      : -1);
    }
    // The type is tested before the mask is read, so a type without weekdays or months shows clear
    // boxes instead of another type's data. A weekday mask of 0x22 checks Mon (bit 1) and Fri (bit
    // 5).
    const bool weekdays = t.type == TriggerType::Weekly || t.type == TriggerType::MonthlyDayOfWeek;
    for (unsigned i = 0; i < 7; ++i) {
        checkButton(sheet::kFirstWeekday + i, weekdays && ((t.data.daysOfTheWeek() >> i) & 1));
    }
    for (unsigned i = 0; i < 12; ++i) {
        checkButton(sheet::kFirstMonth + i, monthly && ((t.data.months() >> i) & 1));
    }
    const bool ends = (t.flags & trigger_flag::kHasEndDate) != 0;
    checkButton(sheet::kHasEndDate, ends ? 1 : 0);
    setItemText(sheet::kEndDate, ends ? dateField(t.endYear, t.endMonth, t.endDay) : std::string());
    setItemText(sheet::kRepeatEvery, std::to_string(t.minutesInterval));
    setItemText(sheet::kRepeatFor, std::to_string(t.minutesDuration));
}

void SchedulePage::fail(const std::string& message) {
    ui::messageBox(this, message, "Schedule", ui::mb::kIconError);
}

// Returns true when the trigger was stored or none is shown. Each false return follows a message
// from fail(), so callers add none of their own, and triggers_ is untouched because all work is
// done on the copy.
bool SchedulePage::keep() {
    if (shown_ < 0 || shown_ >= static_cast<int>(triggers_.size())) {
        return true;
    }
    // Starting from the stored record carries over whatever the page has no field for, such as the
    // other flag bits.
    TriggerRecord t = triggers_[static_cast<std::size_t>(shown_)];
    auto* typeBox = control<ui::ComboBox>(sheet::kTriggerType);
    const int type = typeBox != nullptr ? typeBox->currentSelection() : -1;
    if (type < 0 || type > static_cast<int>(TriggerType::AtLogon)) {
        fail("Please choose when the task runs.");
        return false;
    }
    t.type = static_cast<TriggerType>(type);
    // Emptied so that nothing of the former type's data survives a change of type; the switch
    // below fills in only what the new type uses.
    t.data = TriggerTypeData{};
    int hour = 0, minute = 0, year = 0, month = 0, day = 0;
    if (!readTimeField(itemText(sheet::kStartTime), hour, minute)) {
        fail("Please enter the start time as hours and minutes, such as 9:05.");
        return false;
    }
    if (!readDateField(itemText(sheet::kStartDate), year, month, day)) {
        fail("Please enter the start date as month/day/year, such as 3/2/2026.");
        return false;
    }
    t.startHour = static_cast<std::uint16_t>(hour);
    t.startMinute = static_cast<std::uint16_t>(minute);
    t.beginYear = static_cast<std::uint16_t>(year);
    t.beginMonth = static_cast<std::uint16_t>(month);
    t.beginDay = static_cast<std::uint16_t>(day);
    std::uint16_t weekdays = 0;
    for (unsigned i = 0; i < 7; ++i) {
        weekdays |= isButtonChecked(sheet::kFirstWeekday + i) == 1 ? (1u << i) : 0;
    }
    std::uint16_t months = 0;
    for (unsigned i = 0; i < 12; ++i) {
        months |= isButtonChecked(sheet::kFirstMonth + i) == 1 ? (1u << i) : 0;
    }
    int every = 0;
    switch (t.type) {
        case TriggerType::Daily:
        case TriggerType::Weekly:
            // The upper bound matches the 16-bit word the value is cast to: 70000 would otherwise
            // be stored as 4464.
            if (!readNumberField(itemText(sheet::kInterval), every) || every < 1 || every > 0xFFFF) {
                fail("Please enter every how many days or weeks the task runs (1 to 65535).");
                return false;
            }
            t.data.words[0] = static_cast<std::uint16_t>(every);
            if (t.type == TriggerType::Weekly) {
                t.data.setDaysOfTheWeek(weekdays);
            }
            break;
        case TriggerType::MonthlyDate: {
            std::uint32_t days = 0;
            if (!readDaysField(itemText(sheet::kDaysOfMonth), days)) {
                fail("Please enter the days of the month, such as 1, 15.");
                return false;
            }
            t.data.setDays(days);
            t.data.setMonths(months);
            break;
        }
        // No selection is -1 and so becomes week 0, which is not refused here but passed on to the
        // isValidTrigger check below.
        case TriggerType::MonthlyDayOfWeek: {
            auto* week = control<ui::ComboBox>(sheet::kWhichWeek);
            t.data.setWhichWeek(
                static_cast<std::uint16_t>(week != nullptr ? week->currentSelection() + 1 : 0));
            t.data.setDaysOfTheWeek(weekdays);
            t.data.setMonths(months);
            break;
        }
        default:
            break;
    }
    // Only these two bits are rebuilt from their check boxes. The disabled flag is the reverse of
    // the "Enabled" box.
    t.flags &= ~(trigger_flag::kHasEndDate | trigger_flag::kDisabled);
    if (isButtonChecked(sheet::kTriggerEnabled) != 1) {
        t.flags |= trigger_flag::kDisabled;
    }
    // Zeroed first, so that a trigger without an end date keeps no remnant of an old one. The
    // start date is already in t, which frees year, month and day for reuse.
    t.endYear = t.endMonth = t.endDay = 0;
    if (isButtonChecked(sheet::kHasEndDate) == 1) {
        if (!readDateField(itemText(sheet::kEndDate), year, month, day)) {
            fail("Please enter the end date as month/day/year, such as 3/2/2026.");
            return false;
        }
        t.flags |= trigger_flag::kHasEndDate;
        t.endYear = static_cast<std::uint16_t>(year);
        t.endMonth = static_cast<std::uint16_t>(month);
        t.endDay = static_cast<std::uint16_t>(day);
    }
    // Zero passes for either number; how the two relate is left to isValidTrigger.
    int repeatEvery = 0, repeatFor = 0;
    if (!readNumberField(itemText(sheet::kRepeatEvery), repeatEvery) ||
        !readNumberField(itemText(sheet::kRepeatFor), repeatFor)) {
        fail("Please enter the repetition in whole minutes.");
        return false;
    }
    t.minutesInterval = static_cast<std::uint32_t>(repeatEvery);
    t.minutesDuration = static_cast<std::uint32_t>(repeatFor);
    // Runs last because it judges the finished record, including rules that span several fields
    // and cannot be tested while reading one.
    if (!isValidTrigger(t)) {
        fail("This schedule cannot run: check its days, weeks and months, its end date "
             "and that it repeats more often than it lasts.");
        return false;
    }
    // The description may have changed, so the line is replaced at the same index, which keeps
    // list positions equal to trigger positions.
    triggers_[static_cast<std::size_t>(shown_)] = t;
    if (auto* list = control<ui::ListBox>(sheet::kTriggers)) {
        list->deleteString(shown_);
        list->insertString(shown_, describe(t));
    }
    return true;
}

// The list box already has the new selection here while shown_ still names the trigger in the
// fields. If both are the same, returning early avoids reloading the fields over unsaved edits.
void SchedulePage::onSelect() {
    auto* list = control<ui::ListBox>(sheet::kTriggers);
    const int wanted = list != nullptr ? list->currentSelection() : -1;
    if (list == nullptr || wanted == shown_) {
        return;
    }
    // On failure the selection goes back to the trigger whose fields are still on display, so list
    // and fields agree.
    if (!keep()) {
        list->setCurrentSelection(shown_);
        return;
    }
    // Set again because keep() has just deleted and reinserted a line, which can disturb the
    // selection.
    list->setCurrentSelection(wanted);
    show(wanted);
}

// The fields are kept before the limit is tested, so at kMaxTriggers nothing is added but the
// edits are stored.
void SchedulePage::onNew() {
    if (!keep() || triggers_.size() >= kMaxTriggers) {
        return;
    }
    // The new record is switched on and starts at 9:00, whatever time of day it is created.
    TriggerRecord t = newTriggerRecord(clock::localNow());
    t.flags &= ~trigger_flag::kDisabled;
    t.startHour = 9;
    t.startMinute = 0;
    triggers_.push_back(t);
    refill(static_cast<int>(triggers_.size()) - 1);
}

// Edits to the trigger being deleted are dropped, so fields that would not pass keep() cannot
// block the deletion.
void SchedulePage::onDelete() {
    if (shown_ < 0 || shown_ >= static_cast<int>(triggers_.size())) {
        return;
    }
    triggers_.erase(triggers_.begin() + shown_);
    // The following trigger moves into the freed index and is shown next. Deleting the last of
    // three gives min(2, 1) = 1; deleting the only one gives -1.
    const int next = std::min(shown_, static_cast<int>(triggers_.size()) - 1);
    // After the erase, shown_ would point at a different trigger from the one in the fields, and a
    // keep() now would write the deleted trigger's values over it.
    shown_ = -1;
    refill(next);
}

}  // namespace platform::sched::detail
