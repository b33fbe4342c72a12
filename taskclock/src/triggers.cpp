// Triggers: the triggers of one work item, and Trigger: one trigger's cached record.
#include "classes.h"
#include "members.h"

namespace taskclock {

namespace {

using namespace members;

const com::Member<Triggers> kTriggersMembers[] = {
    {dispid::triggers::kAdd, u"Add", kCall,
     [](Triggers& self, com::Arguments& args, com::Variant& result) {
         if (HResult r = args.expect(0); com::failed(r)) {
             return r;
         }
         _Trigger* trigger = nullptr;
         HResult r = self.Add(&trigger);
         if (com::succeeded(r)) {
             result = members::ToVariant(trigger);
         }
         return r;
     }},
    {dispid::triggers::kNewEnum, u"NewEnum", kCall, members::NewEnum<Triggers>},
    {dispid::triggers::kRemove, u"Remove", kCall,
     members::IndexedMethod<Triggers, &Triggers::Remove>},
    {dispid::triggers::kCount, u"Count", kGet,
     PropertyGet<Triggers, std::int32_t, &Triggers::get_Count>},
    {dispid::triggers::kItem, u"Item", kGet,
     [](Triggers& self, com::Arguments& args, com::Variant& result) {
         if (HResult r = args.expect(1); com::failed(r)) {
             return r;
         }
         _Trigger* trigger = nullptr;
         HResult r = self.get_Item(args.at(0), &trigger);
         if (com::succeeded(r)) {
             result = members::ToVariant(trigger);
         }
         return r;
     }},
    {dispid::triggers::kUpdate, u"Update", kCall, members::Method<Triggers, &Triggers::Update>},
};

namespace id = dispid::trigger;

const com::Member<Trigger> kTriggerMembers[] = {
    {id::kDaysInterval, u"DaysInterval", kGet,
     PropertyGet<Trigger, std::int16_t, &Trigger::get_DaysInterval>},
    {id::kDaysInterval, u"DaysInterval", kPut,
     PropertyPut<Trigger, std::int16_t, &Trigger::put_DaysInterval>},
    {id::kDay, u"Day", kGet, PropertyGet<Trigger, std::int16_t, &Trigger::get_Day>},
    {id::kDay, u"Day", kPut, PropertyPut<Trigger, std::int16_t, &Trigger::put_Day>},
    {id::kMonths, u"Months", kGet, PropertyGet<Trigger, saTriggerMonths, &Trigger::get_Months>},
    {id::kMonths, u"Months", kPut, PropertyPut<Trigger, saTriggerMonths, &Trigger::put_Months>},
    {id::kDaysOfTheWeek, u"DaysOfTheWeek", kGet,
     PropertyGet<Trigger, saTriggerDays, &Trigger::get_DaysOfTheWeek>},
    {id::kDaysOfTheWeek, u"DaysOfTheWeek", kPut,
     PropertyPut<Trigger, saTriggerDays, &Trigger::put_DaysOfTheWeek>},
    {id::kWeek, u"Week", kGet, PropertyGet<Trigger, saTriggerWeeks, &Trigger::get_Week>},
    {id::kWeek, u"Week", kPut, PropertyPut<Trigger, saTriggerWeeks, &Trigger::put_Week>},
    {id::kWeeksInterval, u"WeeksInterval", kGet,
     PropertyGet<Trigger, std::int16_t, &Trigger::get_WeeksInterval>},
    {id::kWeeksInterval, u"WeeksInterval", kPut,
     PropertyPut<Trigger, std::int16_t, &Trigger::put_WeeksInterval>},
    {id::kRefresh, u"Refresh", kCall, members::Method<Trigger, &Trigger::Refresh>},
    {id::kUpdate, u"Update", kCall, members::Method<Trigger, &Trigger::Update>},
    {id::kText, u"Text", kGet, PropertyGet<Trigger, com::BStr, &Trigger::get_Text>},
    {id::kTriggerType, u"TriggerType", kGet,
     PropertyGet<Trigger, saTriggerTypes, &Trigger::get_TriggerType>},
    {id::kTriggerType, u"TriggerType", kPut,
     PropertyPut<Trigger, saTriggerTypes, &Trigger::put_TriggerType>},
    {id::kDuration, u"Duration", kGet, PropertyGet<Trigger, std::int32_t, &Trigger::get_Duration>},
    {id::kDuration, u"Duration", kPut, PropertyPut<Trigger, std::int32_t, &Trigger::put_Duration>},
    {id::kInterval, u"Interval", kGet, PropertyGet<Trigger, std::int32_t, &Trigger::get_Interval>},
    {id::kInterval, u"Interval", kPut, PropertyPut<Trigger, std::int32_t, &Trigger::put_Interval>},
    {id::kFlags, u"Flags", kGet, PropertyGet<Trigger, saTriggerFlags, &Trigger::get_Flags>},
    {id::kFlags, u"Flags", kPut, PropertyPut<Trigger, saTriggerFlags, &Trigger::put_Flags>},
    {id::kBeginDay, u"BeginDay", kGet, PropertyGet<Trigger, double, &Trigger::get_BeginDay>},
    {id::kBeginDay, u"BeginDay", kPut, PropertyPut<Trigger, double, &Trigger::put_BeginDay>},
    {id::kEndDay, u"EndDay", kGet, PropertyGet<Trigger, double, &Trigger::get_EndDay>},
    {id::kEndDay, u"EndDay", kPut, PropertyPut<Trigger, double, &Trigger::put_EndDay>},
    {id::kRandomInterval, u"RandomInterval", kGet,
     PropertyGet<Trigger, std::int16_t, &Trigger::get_RandomInterval>},
    {id::kRandomInterval, u"RandomInterval", kPut,
     PropertyPut<Trigger, std::int16_t, &Trigger::put_RandomInterval>},
    {id::kStartTime, u"StartTime", kGet, PropertyGet<Trigger, double, &Trigger::get_StartTime>},
    {id::kStartTime, u"StartTime", kPut, PropertyPut<Trigger, double, &Trigger::put_StartTime>},
};

// A 32-bit enumeration value for a 16-bit field; fails with an overflow outside the 16-bit
// range.
HResult Narrow(std::int32_t value, std::uint16_t& field) {
    if (value < -32768 || value > 32767) {
        return kOverflow;
    }
    field = static_cast<std::uint16_t>(static_cast<std::int16_t>(value));
    return com::hr::kOk;
}

// The year, month and day of a date into three fields.
HResult SplitDate(double date, std::uint16_t& year, std::uint16_t& month, std::uint16_t& day) {
    platform::clock::LocalTime t;
    if (!com::fromAutomationDate(date, t)) {
        return kInvalidCallOrArgument;
    }
    year = static_cast<std::uint16_t>(t.year);
    month = static_cast<std::uint16_t>(t.month);
    day = static_cast<std::uint16_t>(t.day);
    return com::hr::kOk;
}

HResult ComposeDate(std::uint16_t year, std::uint16_t month, std::uint16_t day, double* date) {
    if (date == nullptr) {
        return com::hr::kInvalidPointer;
    }
    auto d = com::dateSerial(year, month, day);
    *date = d.value_or(0.0);
    return d ? com::hr::kOk : kInvalidCallOrArgument;
}

template <class Out, class Field>
HResult Read(Field field, Out* value) {
    if (value == nullptr) {
        return com::hr::kInvalidPointer;
    }
    *value = static_cast<Out>(field);
    return com::hr::kOk;
}

// A 16-bit field read back as the runtime's signed 16-bit integer.
template <class Out>
HResult ReadWord(std::uint16_t field, Out* value) {
    return Read(static_cast<std::int16_t>(field), value);
}

}  // namespace

// ---- Triggers -------------------------------------------------------------------------

std::span<const com::Member<Triggers>> Triggers::members() {
    return kTriggersMembers;
}

HResult Triggers::Init(com::Ptr<sched::Task> task) {
    task_ = std::move(task);
    return Update();
}

HResult Triggers::Update() {
    items_.clear();
    if (!task_) {
        return kObjectNotSet;
    }
    std::uint16_t count = 0;
    if (HResult r = task_->triggerCount(&count); com::failed(r)) {
        return r;
    }
    for (std::uint16_t index = 0; index < count; ++index) {
        com::Ptr<sched::TaskTrigger> item;
        if (HResult r = task_->trigger(index, item.put()); com::failed(r)) {
            return r;
        }
        auto trigger = com::make<Trigger>();
        if (HResult r = trigger->Init(item, task_, index); com::failed(r)) {
            return r;
        }
        items_.push_back(trigger);
    }
    return com::hr::kOk;
}

HResult Triggers::Add(_Trigger** result) {
    if (result == nullptr) {
        return com::hr::kInvalidPointer;
    }
    *result = nullptr;
    if (!task_) {
        return kObjectNotSet;
    }
    std::uint16_t index = 0;
    com::Ptr<sched::TaskTrigger> item;
    if (HResult r = task_->createTrigger(&index, item.put()); com::failed(r)) {
        return r;
    }
    auto trigger = com::make<Trigger>();
    if (HResult r = trigger->Init(item, task_, index); com::failed(r)) {
        return r;
    }
    trigger->Cache().flags = 0;
    items_.push_back(trigger);
    return com::hand(trigger, result);
}

HResult Triggers::NewEnum(com::Variant* enumerator) {
    return members::HandEnumerator<_Trigger>(
        items_, [](const com::Ptr<Trigger>& trigger) { return trigger.get(); }, enumerator);
}

// Deletes the trigger from the work item first, so a refusal leaves the collection and the
// work item as they were.
HResult Triggers::Remove(std::int16_t index) {
    if (index < 1 || static_cast<std::size_t>(index) > items_.size()) {
        return kSubscriptOutOfRange;
    }
    if (!task_) {
        return kObjectNotSet;
    }
    if (HResult r = task_->deleteTrigger(static_cast<std::uint16_t>(index - 1)); com::failed(r)) {
        return r;
    }
    items_.erase(items_.begin() + (index - 1));
    return com::hr::kOk;
}

HResult Triggers::get_Count(std::int32_t* count) {
    return Read(static_cast<std::int32_t>(items_.size()), count);
}

HResult Triggers::get_Item(const com::Variant& index, _Trigger** result) {
    if (result == nullptr) {
        return com::hr::kInvalidPointer;
    }
    *result = nullptr;
    // A text would name an item by its key; the triggers have none.
    if (index.type() == com::VarType::String) {
        return kInvalidCallOrArgument;
    }
    com::Variant position;
    if (com::failed(com::changeType(index, com::VarType::I4, position))) {
        return kInvalidCallOrArgument;
    }
    if (position.i4() < 1 || static_cast<std::size_t>(position.i4()) > items_.size()) {
        return kSubscriptOutOfRange;
    }
    return com::hand(items_[static_cast<std::size_t>(position.i4()) - 1], result);
}

// ---- Trigger --------------------------------------------------------------------------

std::span<const com::Member<Trigger>> Trigger::members() {
    return kTriggerMembers;
}

HResult Trigger::Init(com::Ptr<sched::TaskTrigger> trigger, com::Ptr<sched::Task> task,
                      std::uint16_t index) {
    trigger_ = std::move(trigger);
    task_ = std::move(task);
    index_ = index;
    cache_.size = sizeof(sched::TriggerRecord);
    return trigger_->read(&cache_);
}

HResult Trigger::RequireType(std::initializer_list<sched::TriggerType> types) const {
    for (auto type : types) {
        if (cache_.type == type) {
            return com::hr::kOk;
        }
    }
    return com::raiseError(kInvalidTriggerType, u"Invalid trigger type", errorSource);
}

HResult Trigger::get_DaysInterval(std::int16_t* value) {
    if (value != nullptr) {
        *value = 0;
    }
    HResult r = RequireType({sched::TriggerType::Daily});
    return com::failed(r) ? r : ReadWord(cache_.data.daysInterval(), value);
}

HResult Trigger::put_DaysInterval(std::int16_t value) {
    HResult r = RequireType({sched::TriggerType::Daily});
    if (com::succeeded(r)) {
        cache_.data.setDaysInterval(static_cast<std::uint16_t>(value));
    }
    return r;
}

HResult Trigger::get_Day(std::int16_t* value) {
    if (value != nullptr) {
        *value = 0;
    }
    HResult r = RequireType({sched::TriggerType::MonthlyDate});
    return com::failed(r) ? r : ReadWord(static_cast<std::uint16_t>(cache_.data.days()), value);
}

// Days 1 to 16 only: the upper bits of the day set stay as they are.
HResult Trigger::put_Day(std::int16_t value) {
    HResult r = RequireType({sched::TriggerType::MonthlyDate});
    if (com::succeeded(r)) {
        cache_.data.setDays((cache_.data.days() & 0xFFFF0000u) | static_cast<std::uint16_t>(value));
    }
    return r;
}

HResult Trigger::get_Months(saTriggerMonths* value) {
    if (value != nullptr) {
        *value = saTriggerMonths{};
    }
    HResult r =
        RequireType({sched::TriggerType::MonthlyDate, sched::TriggerType::MonthlyDayOfWeek});
    return com::failed(r) ? r : ReadWord(cache_.data.months(), value);
}

HResult Trigger::put_Months(saTriggerMonths value) {
    HResult r =
        RequireType({sched::TriggerType::MonthlyDate, sched::TriggerType::MonthlyDayOfWeek});
    std::uint16_t field = 0;
    if (com::succeeded(r) && com::succeeded(r = Narrow(value, field))) {
        cache_.data.setMonths(field);
    }
    return r;
}

HResult Trigger::get_DaysOfTheWeek(saTriggerDays* value) {
    if (value != nullptr) {
        *value = saTriggerDays{};
    }
    HResult r = RequireType({sched::TriggerType::Weekly, sched::TriggerType::MonthlyDayOfWeek});
    return com::failed(r) ? r : ReadWord(cache_.data.daysOfTheWeek(), value);
}

HResult Trigger::put_DaysOfTheWeek(saTriggerDays value) {
    HResult r = RequireType({sched::TriggerType::Weekly, sched::TriggerType::MonthlyDayOfWeek});
    std::uint16_t field = 0;
    if (com::succeeded(r) && com::succeeded(r = Narrow(value, field))) {
        cache_.data.setDaysOfTheWeek(field);
    }
    return r;
}

HResult Trigger::get_Week(saTriggerWeeks* value) {
    if (value != nullptr) {
        *value = saTriggerWeeks{};
    }
    HResult r = RequireType({sched::TriggerType::MonthlyDayOfWeek});
    return com::failed(r) ? r : ReadWord(cache_.data.whichWeek(), value);
}

HResult Trigger::put_Week(saTriggerWeeks value) {
    HResult r = RequireType({sched::TriggerType::MonthlyDayOfWeek});
    std::uint16_t field = 0;
    if (com::succeeded(r) && com::succeeded(r = Narrow(value, field))) {
        cache_.data.setWhichWeek(field);
    }
    return r;
}

HResult Trigger::get_WeeksInterval(std::int16_t* value) {
    if (value != nullptr) {
        *value = 0;
    }
    HResult r = RequireType({sched::TriggerType::Weekly});
    return com::failed(r) ? r : ReadWord(cache_.data.weeksInterval(), value);
}

HResult Trigger::put_WeeksInterval(std::int16_t value) {
    HResult r = RequireType({sched::TriggerType::Weekly});
    if (com::succeeded(r)) {
        cache_.data.setWeeksInterval(static_cast<std::uint16_t>(value));
    }
    return r;
}

HResult Trigger::Refresh() {
    sched::TriggerRecord record = cache_;
    if (HResult r = trigger_->read(&record); com::failed(r)) {
        return r;
    }
    cache_ = record;
    return com::hr::kOk;
}

// Writes the cache to the work item and reads back what the service kept; a refusal leaves
// the cache as it was.
HResult Trigger::Update() {
    if (HResult r = trigger_->write(&cache_); com::failed(r)) {
        return r;
    }
    return Refresh();
}

HResult Trigger::get_Text(com::BStr* value) {
    if (value == nullptr) {
        return com::hr::kInvalidPointer;
    }
    *value = nullptr;
    char16_t* text = nullptr;
    if (HResult r = task_->triggerText(index_, &text); com::failed(r)) {
        return r;
    }
    return HandOut(TakeCoTaskString(text), value);
}

HResult Trigger::get_TriggerType(saTriggerTypes* value) {
    return Read(cache_.type, value);
}

HResult Trigger::put_TriggerType(saTriggerTypes value) {
    cache_.type = static_cast<sched::TriggerType>(value);
    return com::hr::kOk;
}

HResult Trigger::get_Duration(std::int32_t* minutes) {
    return Read(cache_.minutesDuration, minutes);
}

HResult Trigger::put_Duration(std::int32_t minutes) {
    cache_.minutesDuration = static_cast<std::uint32_t>(minutes);
    return com::hr::kOk;
}

HResult Trigger::get_Interval(std::int32_t* minutes) {
    return Read(cache_.minutesInterval, minutes);
}

HResult Trigger::put_Interval(std::int32_t minutes) {
    cache_.minutesInterval = static_cast<std::uint32_t>(minutes);
    return com::hr::kOk;
}

HResult Trigger::get_Flags(saTriggerFlags* value) {
    return Read(cache_.flags, value);
}

HResult Trigger::put_Flags(saTriggerFlags value) {
    cache_.flags = static_cast<std::uint32_t>(value);
    return com::hr::kOk;
}

HResult Trigger::get_BeginDay(double* date) {
    return ComposeDate(cache_.beginYear, cache_.beginMonth, cache_.beginDay, date);
}

HResult Trigger::put_BeginDay(double date) {
    return SplitDate(date, cache_.beginYear, cache_.beginMonth, cache_.beginDay);
}

HResult Trigger::get_EndDay(double* date) {
    return ComposeDate(cache_.endYear, cache_.endMonth, cache_.endDay, date);
}

HResult Trigger::put_EndDay(double date) {
    return SplitDate(date, cache_.endYear, cache_.endMonth, cache_.endDay);
}

HResult Trigger::get_RandomInterval(std::int16_t* minutes) {
    return ReadWord(cache_.randomMinutesInterval, minutes);
}

HResult Trigger::put_RandomInterval(std::int16_t minutes) {
    cache_.randomMinutesInterval = static_cast<std::uint16_t>(minutes);
    return com::hr::kOk;
}

HResult Trigger::get_StartTime(double* time) {
    if (time == nullptr) {
        return com::hr::kInvalidPointer;
    }
    *time = com::timeSerial(cache_.startHour, cache_.startMinute, 0);
    return com::hr::kOk;
}

HResult Trigger::put_StartTime(double time) {
    platform::clock::LocalTime t;
    if (!com::fromAutomationDate(time, t)) {
        return kInvalidCallOrArgument;
    }
    cache_.startHour = static_cast<std::uint16_t>(t.hour);
    cache_.startMinute = static_cast<std::uint16_t>(t.minute);
    return com::hr::kOk;
}

}  // namespace taskclock
