#include "fixture.h"

namespace {

class TriggerTest : public ScheduleTest {
  protected:
    void SetUp() override {
        ScheduleTest::SetUp();
        job_ = create(u"Triggered");
        triggers_ = triggersOf(job_);
    }
    com::DispatchDriver add() { return object(triggers_.call(id::triggers::add)); }
    com::DispatchDriver item(std::int32_t index) {
        return object(triggers_.get(id::triggers::item, {i4(index)}));
    }
    std::int32_t triggerCount() { return triggers_.get(id::triggers::count).i4(); }

    com::DispatchDriver job_;
    com::DispatchDriver triggers_;
};

}  // namespace

TEST_F(TriggerTest, WeeklyAndMonthlyFieldsAreIndependent) {
    auto weekly = add();
    weekly.put(id::trigger::triggerType, i4(taskclock::ttWeekly));
    weekly.put(id::trigger::weeksInterval, i2(3));
    weekly.put(id::trigger::daysOfTheWeek, i4(taskclock::tdTuesday | taskclock::tdSaturday));
    EXPECT_EQ(weekly.get(id::trigger::weeksInterval).i2(), 3);
    EXPECT_EQ(weekly.get(id::trigger::daysOfTheWeek).i4(),
              taskclock::tdTuesday | taskclock::tdSaturday);

    auto monthly = add();
    monthly.put(id::trigger::beginDay, Variant::fromString(u"2004-01-01"));
    monthly.put(id::trigger::startTime, Variant::fromString(u"9:00"));
    monthly.put(id::trigger::triggerType, i4(taskclock::ttMonthlyWeekDay));
    monthly.put(id::trigger::week, i4(taskclock::twSecond));
    monthly.put(id::trigger::daysOfTheWeek, i4(taskclock::tdMonday | taskclock::tdWednesday));
    monthly.put(id::trigger::months, i4(taskclock::tmJanuary | taskclock::tmJuly));
    EXPECT_EQ(monthly.get(id::trigger::week).i4(), taskclock::twSecond);
    EXPECT_EQ(monthly.get(id::trigger::daysOfTheWeek).i4(),
              taskclock::tdMonday | taskclock::tdWednesday);
    EXPECT_EQ(monthly.get(id::trigger::months).i4(), taskclock::tmJanuary | taskclock::tmJuly);
    // Not described by the service until written to it.
    EXPECT_EQ(monthly.get(id::trigger::text).stringView().find(u"second"), std::u16string::npos);
    monthly.call(id::trigger::update);
    EXPECT_EQ(monthly.get(id::trigger::text).stringView(),
              u"At 9:00 AM on the second Mon, Wed of Jan, Jul, starting 1/1/2004");

    // A month set beyond 16 bits overflows; a day set keeps its days above 16.
    EXPECT_EQ(error([&] { monthly.put(id::trigger::months, i4(70000)); }).first,
              taskclock::kOverflow);
    EXPECT_EQ(monthly.get(id::trigger::months).i4(), taskclock::tmJanuary | taskclock::tmJuly);
    monthly.put(id::trigger::triggerType, i4(taskclock::ttMonthlyDate));
    monthly.put(id::trigger::day, i2(-1));  // days 1 to 16
    EXPECT_EQ(monthly.get(id::trigger::day).i2(), -1);
}

TEST_F(TriggerTest, TheCacheChangesOnlyByPutsUpdateAndRefresh) {
    auto trigger = add();
    trigger.put(id::trigger::beginDay, Variant::fromString(u"2004-01-01"));
    trigger.put(id::trigger::startTime, Variant::fromString(u"9:00"));
    trigger.call(id::trigger::update);
    const std::u16string described(trigger.get(id::trigger::text).stringView());
    EXPECT_EQ(described, u"At 9:00 AM every day, starting 1/1/2004");

    // Reading changes nothing.
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(trigger.get(id::trigger::interval).i4(), 0);
        EXPECT_EQ(trigger.get(id::trigger::flags).i4(), 0);
        EXPECT_EQ(trigger.get(id::trigger::duration).i4(), 0);
    }
    // A change stays in the cache until Update; Refresh brings back the service's values.
    trigger.put(id::trigger::daysInterval, i2(4));
    trigger.put(id::trigger::flags, i4(taskclock::tfTriggerDisabled));
    EXPECT_EQ(trigger.get(id::trigger::text).stringView(), described);
    trigger.call(id::trigger::refresh);
    EXPECT_EQ(trigger.get(id::trigger::daysInterval).i2(), 1);
    EXPECT_EQ(trigger.get(id::trigger::flags).i4(), 0);
    trigger.put(id::trigger::daysInterval, i2(4));
    trigger.call(id::trigger::update);
    EXPECT_EQ(trigger.get(id::trigger::text).stringView(),
              u"At 9:00 AM every 4 days, starting 1/1/2004");

    // The service refusing an update leaves the cache as it was.
    trigger.put(id::trigger::interval, i4(90));
    trigger.put(id::trigger::duration, i4(60));
    EXPECT_EQ(error([&] { trigger.call(id::trigger::update); }).first, com::hr::invalidArgument);
    EXPECT_EQ(trigger.get(id::trigger::interval).i4(), 90);
}

TEST_F(TriggerTest, AddedTriggersReachTheFileWithNoFlags) {
    add();
    job_.call(id::job::save);
    schedule_.call(id::schedule::refresh);
    auto saved = triggersOf(job(1));
    ASSERT_EQ(saved.get(id::triggers::count).i4(), 1);
    auto trigger = object(saved.get(id::triggers::item, {i4(1)}));
    EXPECT_EQ(trigger.get(id::trigger::flags).i4(), 0);
    EXPECT_EQ(trigger.get(id::trigger::triggerType).i4(), taskclock::ttDaily);
}

TEST_F(TriggerTest, RemoveDeletesFromTheWorkItemFirst) {
    auto first = add();
    first.put(id::trigger::daysInterval, i2(2));
    first.call(id::trigger::update);
    auto second = add();
    second.put(id::trigger::triggerType, i4(taskclock::ttAtLogon));
    second.call(id::trigger::update);

    // Refused by the service: nothing is dropped.
    failCall("deleteTrigger", com::hr::accessDenied);
    EXPECT_EQ(error([&] { triggers_.call(id::triggers::remove, {i2(1)}); }).first,
              com::hr::accessDenied);
    EXPECT_EQ(triggerCount(), 2);
    sched::setFault(nullptr);

    triggers_.call(id::triggers::remove, {i2(1)});
    EXPECT_EQ(triggerCount(), 1);
    auto left = item(1);
    EXPECT_EQ(left.get(id::trigger::triggerType).i4(), taskclock::ttAtLogon);
    // It still knows itself by its old index until the collection is rebuilt.
    EXPECT_EQ(error([&] { left.get(id::trigger::text); }).first, sched::hr::triggerNotFound);
    triggers_.call(id::triggers::update);
    EXPECT_EQ(triggerCount(), 1);
    EXPECT_EQ(item(1).get(id::trigger::text).stringView(), u"Run at user logon");

    for (std::int16_t outside : {0, 2}) {
        EXPECT_EQ(error([&] { triggers_.call(id::triggers::remove, {i2(outside)}); }).first,
                  taskclock::kSubscriptOutOfRange);
        EXPECT_EQ(error([&] { item(outside); }).first, taskclock::kSubscriptOutOfRange);
    }
    EXPECT_EQ(error([&] { triggers_.get(id::triggers::item, {text(u"first")}); }).first,
              taskclock::kInvalidCallOrArgument);
    EXPECT_EQ(triggerCount(), 1);
}

TEST_F(TriggerTest, CollectionEnumeratesItsTriggers) {
    add();
    add().put(id::trigger::triggerType, i4(taskclock::ttOnIdle));
    Variant e = triggers_.call(id::triggers::newEnum);
    auto items = com::Ptr<com::Unknown>(e.unknown()).as<com::VariantEnum>();
    ASSERT_TRUE(items);
    Variant got[3];
    std::uint32_t fetched = 0;
    EXPECT_EQ(items->next(3, got, &fetched), com::hr::okFalse);
    ASSERT_EQ(fetched, 2u);
    EXPECT_EQ(object(got[1]).get(id::trigger::triggerType).i4(), taskclock::ttOnIdle);
}
