/*
 * Tests the triggers of one job through automation. A trigger keeps its settings in a cache: puts
 * change the cache, Update sends it to the service's work item, and Refresh loads the service's
 * values again. The text description comes from the service, so it shows what has been sent and
 * not what is cached. The file changes only when the job is saved. The collection counts from 1,
 * and its triggers remember their own index, so it must be rebuilt after a removal.
 */
#include "fixture.h"

namespace {

// Each test starts with a saved job that has no triggers yet.
class TriggerTest : public ScheduleTest {
  protected:
    void SetUp() override {
        // Must come first, because Create works through the schedule that the base class sets up.
        ScheduleTest::SetUp();
        job_ = Create(u"Triggered");
        triggers_ = TriggersOf(job_);
    }
    com::DispatchDriver Add() { return Object(triggers_.call(id::triggers::kAdd)); }
    com::DispatchDriver Item(std::int32_t index) {
        return Object(triggers_.get(id::triggers::kItem, {I4(index)}));
    }
    std::int32_t TriggerCount() { return triggers_.get(id::triggers::kCount).i4(); }

    com::DispatchDriver job_;
    com::DispatchDriver triggers_;
};

}  // namespace

TEST_F(TriggerTest, WeeklyAndMonthlyFieldsAreIndependent) {
    auto weekly = Add();
    weekly.put(id::trigger::kTriggerType, I4(taskclock::ttWeekly));
    weekly.put(id::trigger::kWeeksInterval, I2(3));
    weekly.put(id::trigger::kDaysOfTheWeek, I4(taskclock::tdTuesday | taskclock::tdSaturday));
    // Both fields are read after both puts, so a second put that overwrote the first would show
    // here.
    EXPECT_EQ(weekly.get(id::trigger::kWeeksInterval).i2(), 3);
    EXPECT_EQ(weekly.get(id::trigger::kDaysOfTheWeek).i4(),
              taskclock::tdTuesday | taskclock::tdSaturday);

    auto monthly = Add();
    // A fixed day and time make the description below independent of the clock.
    monthly.put(id::trigger::kBeginDay, Variant::fromString(u"2004-01-01"));
    monthly.put(id::trigger::kStartTime, Variant::fromString(u"9:00"));
    monthly.put(id::trigger::kTriggerType, I4(taskclock::ttMonthlyWeekDay));
    monthly.put(id::trigger::kWeek, I4(taskclock::twSecond));
    monthly.put(id::trigger::kDaysOfTheWeek, I4(taskclock::tdMonday | taskclock::tdWednesday));
    monthly.put(id::trigger::kMonths, I4(taskclock::tmJanuary | taskclock::tmJuly));
    EXPECT_EQ(monthly.get(id::trigger::kWeek).i4(), taskclock::twSecond);
    EXPECT_EQ(monthly.get(id::trigger::kDaysOfTheWeek).i4(),
              taskclock::tdMonday | taskclock::tdWednesday);
    EXPECT_EQ(monthly.get(id::trigger::kMonths).i4(), taskclock::tmJanuary | taskclock::tmJuly);
    // Not described by the service until written to it.
    EXPECT_EQ(monthly.get(id::trigger::kText).stringView().find(u"second"), std::u16string::npos);
    // Sends the whole cache at once, so the text now reflects the week, the days and the months
    // together.
    monthly.call(id::trigger::kUpdate);
    EXPECT_EQ(monthly.get(id::trigger::kText).stringView(),
              u"At 9:00 AM on the second Mon, Wed of Jan, Jul, starting 1/1/2004");

    // A month set beyond 16 bits overflows; a day set keeps its days above 16.
    EXPECT_EQ(Error([&] { monthly.put(id::trigger::kMonths, I4(70000)); }).first,
              taskclock::kOverflow);
    // 70000 is above 65535, the largest 16-bit value. The refused put must leave the earlier
    // months in the cache.
    EXPECT_EQ(monthly.get(id::trigger::kMonths).i4(), taskclock::tmJanuary | taskclock::tmJuly);
    monthly.put(id::trigger::kTriggerType, I4(taskclock::ttMonthlyDate));
    // As 16 bits, -1 is 0xFFFF, one bit for each day. The property is a set of days, not a day
    // number.
    monthly.put(id::trigger::kDay, I2(-1));  // days 1 to 16
    EXPECT_EQ(monthly.get(id::trigger::kDay).i2(), -1);
}

TEST_F(TriggerTest, TheCacheChangesOnlyByPutsUpdateAndRefresh) {
    auto trigger = Add();
    trigger.put(id::trigger::kBeginDay, Variant::fromString(u"2004-01-01"));
    trigger.put(id::trigger::kStartTime, Variant::fromString(u"9:00"));
    trigger.call(id::trigger::kUpdate);
    // Copied, because a view into the temporary Variant would not outlive this statement.
    const std::u16string described(trigger.get(id::trigger::kText).stringView());
    EXPECT_EQ(described, u"At 9:00 AM every day, starting 1/1/2004");

    // Reading changes nothing.
    for (int i = 0; i < 2; ++i) {
        // Read twice, so that a first read which altered the cache would show in the second.
        EXPECT_EQ(trigger.get(id::trigger::kInterval).i4(), 0);
        EXPECT_EQ(trigger.get(id::trigger::kFlags).i4(), 0);
        EXPECT_EQ(trigger.get(id::trigger::kDuration).i4(), 0);
    }
    // A change stays in the cache until Update; Refresh brings back the service's values.
    trigger.put(id::trigger::kDaysInterval, I2(4));
    trigger.put(id::trigger::kFlags, I4(taskclock::tfTriggerDisabled));
    // Two puts are waiting in the cache, yet the service still describes the trigger as last
    // updated.
    EXPECT_EQ(trigger.get(id::trigger::kText).stringView(), described);
    trigger.call(id::trigger::kRefresh);
    EXPECT_EQ(trigger.get(id::trigger::kDaysInterval).i2(), 1);
    EXPECT_EQ(trigger.get(id::trigger::kFlags).i4(), 0);
    // Refresh discarded the earlier 4, so it has to be put again before Update can send it.
    trigger.put(id::trigger::kDaysInterval, I2(4));
    trigger.call(id::trigger::kUpdate);
    EXPECT_EQ(trigger.get(id::trigger::kText).stringView(),
              u"At 9:00 AM every 4 days, starting 1/1/2004");

    // The service refusing an update leaves the cache as it was.
    trigger.put(id::trigger::kInterval, I4(90));
    // An interval of 90 does not fit in a duration of 60. Each put is accepted alone, and the pair
    // is refused only at Update.
    trigger.put(id::trigger::kDuration, I4(60));
    EXPECT_EQ(Error([&] { trigger.call(id::trigger::kUpdate); }).first, com::hr::kInvalidArgument);
    // The cache keeps the refused value and does not fall back to the service's.
    EXPECT_EQ(trigger.get(id::trigger::kInterval).i4(), 90);
}

TEST_F(TriggerTest, AddedTriggersReachTheFileWithNoFlags) {
    // The returned object is dropped at once, because the collection keeps the trigger.
    Add();
    job_.call(id::job::kSave);
    schedule_.call(id::schedule::kRefresh);
    // Taken from the job that Refresh rebuilt, so the count and values below come from the saved
    // item.
    auto saved = TriggersOf(Job(1));
    ASSERT_EQ(saved.get(id::triggers::kCount).i4(), 1);
    auto trigger = Object(saved.get(id::triggers::kItem, {I4(1)}));
    EXPECT_EQ(trigger.get(id::trigger::kFlags).i4(), 0);
    EXPECT_EQ(trigger.get(id::trigger::kTriggerType).i4(), taskclock::ttDaily);
}

TEST_F(TriggerTest, RemoveDeletesFromTheWorkItemFirst) {
    auto first = Add();
    first.put(id::trigger::kDaysInterval, I2(2));
    first.call(id::trigger::kUpdate);
    auto second = Add();
    // A type unlike the first trigger's, so the one that survives the removal can be recognised.
    second.put(id::trigger::kTriggerType, I4(taskclock::ttAtLogon));
    second.call(id::trigger::kUpdate);

    // Refused by the service: nothing is dropped.
    FailCall("deleteTrigger", com::hr::kAccessDenied);
    EXPECT_EQ(Error([&] { triggers_.call(id::triggers::kRemove, {I2(1)}); }).first,
              com::hr::kAccessDenied);
    // The service deletes first and the collection follows, so a refusal leaves both with two
    // triggers.
    EXPECT_EQ(TriggerCount(), 2);
    sched::setFault(nullptr);

    triggers_.call(id::triggers::kRemove, {I2(1)});
    EXPECT_EQ(TriggerCount(), 1);
    auto left = Item(1);
    // The type still reads correctly because it comes from the cache. The text has to ask the
    // service for index 2, which no longer exists.
    EXPECT_EQ(left.get(id::trigger::kTriggerType).i4(), taskclock::ttAtLogon);
    // It still knows itself by its old index until the collection is rebuilt.
    EXPECT_EQ(Error([&] { left.get(id::trigger::kText); }).first, sched::hr::kTriggerNotFound);
    // Rebuilds the collection from the work item. The trigger is then fetched anew, with index 1.
    triggers_.call(id::triggers::kUpdate);
    EXPECT_EQ(TriggerCount(), 1);
    EXPECT_EQ(Item(1).get(id::trigger::kText).stringView(), u"Run at user logon");

    // One trigger is left, so 0 is below the range and 2 is one past its end.
    for (std::int16_t outside : {0, 2}) {
        EXPECT_EQ(Error([&] { triggers_.call(id::triggers::kRemove, {I2(outside)}); }).first,
                  taskclock::kSubscriptOutOfRange);
        EXPECT_EQ(Error([&] { Item(outside); }).first, taskclock::kSubscriptOutOfRange);
    }
    // A key that is not a number raises a different error from a number out of range.
    EXPECT_EQ(Error([&] { triggers_.get(id::triggers::kItem, {Text(u"first")}); }).first,
              taskclock::kInvalidCallOrArgument);
    EXPECT_EQ(TriggerCount(), 1);
}

TEST_F(TriggerTest, CollectionEnumeratesItsTriggers) {
    Add();
    Add().put(id::trigger::kTriggerType, I4(taskclock::ttOnIdle));
    Variant e = triggers_.call(id::triggers::kNewEnum);
    auto items = com::Ptr<com::Unknown>(e.unknown()).as<com::VariantEnum>();
    ASSERT_TRUE(items);
    Variant got[3];
    std::uint32_t fetched = 0;
    // Asking for three when two exist gives kOkFalse, and the fetched count tells how many slots
    // were filled. Here it cannot be null, as more than one item is requested.
    EXPECT_EQ(items->next(3, got, &fetched), com::hr::kOkFalse);
    ASSERT_EQ(fetched, 2u);
    // The array counts from 0, so this is the second trigger added.
    EXPECT_EQ(Object(got[1]).get(id::trigger::kTriggerType).i4(), taskclock::ttOnIdle);
}
