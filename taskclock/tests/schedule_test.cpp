/*
 * Drives the Schedule and its jobs through automation and checks values read back, the .job files
 * on the temporary machine and the errors raised. The schedule's list is a snapshot: items saved
 * through the service appear only after Refresh, while creating or deleting through the schedule
 * changes the list at once. A job's properties reach its file when the job is saved. Injected
 * faults select a service call by name and stay in force until replaced or cleared, so the order
 * of FailCall and setFault matters inside a test.
 */
#include "fixture.h"

namespace {

// The code injected by the pass-through test, whose digits must come back in the error description
// too.
constexpr com::HResult kAccountNotFound = com::makeResult(0x80041310u);

}  // namespace

TEST_F(ScheduleTest, ListsNothingUntilRefreshed) {
    // Saved in another order than the one expected below, so that name order can be told from
    // saving order.
    for (const char16_t* name : {u"beta", u"Alpha", u"gamma"}) {
        SaveItem(name);
    }
    // The three files exist by now, but the list is still empty, so position 1 is out of range
    // too.
    EXPECT_EQ(Count(), 0);
    EXPECT_EQ(Error([&] { Job(1); }).first, taskclock::kSubscriptOutOfRange);
    schedule_.call(id::schedule::kRefresh);
    ASSERT_EQ(Count(), 3);
    EXPECT_EQ(Job(1).get(id::job::kName).stringView(), u"Alpha");
    EXPECT_EQ(Job(3).get(id::job::kName).stringView(), u"gamma");

    // For-each walks the list in order.
    Variant e = schedule_.call(id::schedule::kNewEnum);
    ASSERT_EQ(e.type(), com::VarType::Unknown);
    auto items = com::Ptr<com::Unknown>(e.unknown()).as<com::VariantEnum>();
    // The query for VariantEnum gives null if the interface is not supported, and the loop below
    // would then call through it.
    ASSERT_TRUE(items);
    std::u16string names;
    Variant item;
    // The fetched count may be null because one item is asked for at a time. The loop ends at the
    // first result other than kOk, which includes kOkFalse at the end of the list.
    while (items->next(1, &item, nullptr) == com::hr::kOk) {
        names += Object(item).get(id::job::kName).stringView();
        names += u";";
    }
    EXPECT_EQ(names, u"Alpha;beta;gamma;");
}

TEST_F(ScheduleTest, CreateTaskAddsASavedJob) {
    SaveItem(u"first");
    schedule_.call(id::schedule::kRefresh);
    auto job = Create(u"Nightly");
    // No Refresh came between, so Create itself extended the list from 1 to 2.
    EXPECT_EQ(Count(), 2);
    EXPECT_EQ(this->Job(2).get(id::job::kFileName).stringView(), u"C:\\WINDOWS\\Tasks\\Nightly.job");
    EXPECT_NE(TaskFile("Nightly").find("Creator=Quorvane Task Scheduler Class v1.0\n"),
              std::string::npos);
    // The object from Create has its file name already, but gets its name only when Refresh
    // rebuilds the list from the service.
    EXPECT_EQ(job.get(id::job::kName).stringView(), u"");
    schedule_.call(id::schedule::kRefresh);
    EXPECT_EQ(this->Job(2).get(id::job::kName).stringView(), u"Nightly");

    // Refused by the service, or failing on the way: nothing is added.
    EXPECT_EQ(Error([&] { Create(u"NIGHTLY"); }).first, com::makeResult(0x80070050u));
    FailCall("save", com::hr::kAccessDenied);
    // The fault strikes after the first steps of creation. Neither a list entry nor a file may be
    // left behind.
    EXPECT_EQ(Error([&] { Create(u"Weekly"); }).first, com::hr::kAccessDenied);
    EXPECT_EQ(Count(), 2);
    EXPECT_EQ(TaskFile("Weekly"), "");
}

TEST_F(ScheduleTest, DeleteRemovesTheWorkItemAndItsPosition) {
    for (const char16_t* name : {u"a", u"b", u"c"}) {
        SaveItem(name);
    }
    schedule_.call(id::schedule::kRefresh);
    schedule_.call(id::schedule::kDeleteJob, {I2(1)});
    EXPECT_EQ(Count(), 2);
    // The later entries move up: b, which was at position 2, is now at 1.
    EXPECT_EQ(Job(1).get(id::job::kName).stringView(), u"b");
    EXPECT_EQ(TaskFile("a"), "");
    // Two jobs are left, so 0 and -1 lie below the range and 3 is one past its end.
    for (std::int16_t outside : {0, 3, -1}) {
        EXPECT_EQ(Error([&] { schedule_.call(id::schedule::kDeleteJob, {I2(outside)}); }).first,
                  taskclock::kSubscriptOutOfRange);
        EXPECT_EQ(Error([&] { Job(outside); }).first, taskclock::kSubscriptOutOfRange);
    }
    // The service refusing: the list stays.
    FailCall("deleteItem", com::hr::kAccessDenied);
    EXPECT_EQ(Error([&] { schedule_.call(id::schedule::kDeleteJob, {I2(1)}); }).first,
              com::hr::kAccessDenied);
    // The entry may be dropped only after the service has deleted the item. In the other order the
    // list would be one short here.
    EXPECT_EQ(Count(), 2);
}

TEST_F(ScheduleTest, DeletingAJobWithoutANameDeletesNothingElse) {
    // A file named ".job" stands for a work item whose name is empty.
    machine_.writeFile("C:\\WINDOWS\\Tasks\\.job", "QUORVANE WORK ITEM 1\n");
    Create(u"Fresh");  // listed without a name until the next Refresh
    // The service is asked to delete by name, and this entry has none. The call must raise and not
    // hit the nameless file, and the entry must stay listed.
    EXPECT_EQ(Error([&] { schedule_.call(id::schedule::kDeleteJob, {I2(1)}); }).first,
              com::makeResult(0x8007007Bu));
    EXPECT_EQ(Count(), 1);
    // With no name, TaskFile builds the path of the ".job" file written above.
    EXPECT_NE(TaskFile(""), "");
    EXPECT_NE(TaskFile("Fresh"), "");
}

TEST_F(ScheduleTest, RefreshNeverFailsAndCountsWhatItLists) {
    for (const char16_t* name : {u"a", u"b", u"c"}) {
        SaveItem(name);
    }
    schedule_.call(id::schedule::kRefresh);
    EXPECT_EQ(Count(), 3);
    // No enumeration: an empty list, and no count left over from before.
    FailCall("enumerate", com::hr::kAccessDenied);
    // Called outside Error, so a raised DispatchError would escape and fail the test.
    schedule_.call(id::schedule::kRefresh);
    EXPECT_EQ(Count(), 0);
    EXPECT_EQ(Error([&] { Job(1); }).first, taskclock::kSubscriptOutOfRange);

    // A work item that cannot be opened is listed by name, without a work item behind it.
    FailCall("activate", sched::hr::kCannotOpenTask);
    // The fault on "activate" has replaced the one on "enumerate", so all three names are found
    // again and only opening them fails.
    schedule_.call(id::schedule::kRefresh);
    ASSERT_EQ(Count(), 3);
    auto broken = Job(2);
    EXPECT_EQ(broken.get(id::job::kName).stringView(), u"b");
    // Triggers answers with a null object, while Creator and Run, which need the work item, raise.
    EXPECT_EQ(broken.get(id::job::kTriggers).dispatch(), nullptr);
    EXPECT_EQ(Error([&] { broken.get(id::job::kCreator); }).first, taskclock::kObjectNotSet);
    EXPECT_EQ(Error([&] { broken.call(id::job::kRun); }).first, taskclock::kObjectNotSet);
    sched::setFault(nullptr);

    // A broken enumeration stops the list where it broke; every listed job can be reached.
    int calls = 0;
    // The && counts only calls named "next". The first two yield a and b, the third fails, so two
    // jobs are listed. The hook holds a reference to calls and must be cleared before that
    // variable goes out of scope.
    sched::setFault([&calls](std::string_view call) {
        return call == "next" && ++calls == 3 ? com::hr::kFail : com::hr::kOk;
    });
    schedule_.call(id::schedule::kRefresh);
    ASSERT_EQ(Count(), 2);
    EXPECT_EQ(Job(2).get(id::job::kName).stringView(), u"b");

    sched::setFault(nullptr);
    std::filesystem::remove_all(machine_.host("C:\\WINDOWS\\Tasks"));
    schedule_.call(id::schedule::kRefresh);
    EXPECT_EQ(Count(), 0);
}

TEST_F(ScheduleTest, TargetComputerIsTheMachine) {
    std::u16string local = u"\\\\" + com::toUtf16(machine_.machine().computerName());
    EXPECT_EQ(schedule_.get(id::schedule::kTargetComputer).stringView(), local);
    // Writing back the machine's own name is accepted, while the other name below raises.
    schedule_.put(id::schedule::kTargetComputer, Text(local.c_str()));
    EXPECT_EQ(Error([&] { schedule_.put(id::schedule::kTargetComputer, Text(u"FAR")); }).first,
              com::makeResult(0x80070035u));
}

TEST_F(ScheduleTest, JobPropertiesReachTheWorkItem) {
    auto job = Create(u"Props");
    struct Case {
        // One value serves both as what is written and as what must be read back.
        com::DispId id;
        Variant value;
    };
    const Case cases[] = {
        {id::job::kApplicationName, Text(u"C:\\Program Files\\Quorvane\\wipewell.exe")},
        {id::job::kCommandLine, Text(u"\"/s\" \"Props\" \"/O1\" \"C:\\a b\\c.txt\"")},
        {id::job::kComment, Text(u"Nightly shred")},
        {id::job::kCreator, Text(u"Quorvane Grellon")},
        {id::job::kWorkingDirectory, Text(u"C:\\Temp")},
        {id::job::kFlags, I4(taskclock::tfHidden | taskclock::tfDeleteWhenDone |
                            taskclock::tfRunIfConnectedToInternet | taskclock::tfDisabled)},
        {id::job::kIdleWait, I2(25)},
        {id::job::kMaxRunTime, I4(-1)},
        {id::job::kPriority, I4(0x40)},
    };
    for (const auto& c : cases) {
        job.put(c.id, c.value);
    }
    job.call(id::job::kSave);
    schedule_.call(id::schedule::kRefresh);
    // Refresh has rebuilt the list, so this is a new object whose values come from the saved item
    // and not from the object written above.
    auto back = this->Job(1);
    for (const auto& c : cases) {
        Variant got = back.get(c.id);
        // The branches below choose an accessor by type, so a mismatch must stop the test first.
        ASSERT_EQ(got.type(), c.value.type()) << std::hex << c.id;
        if (got.type() == com::VarType::String) {
            EXPECT_EQ(got.stringView(), c.value.stringView());
        } else if (got.type() == com::VarType::I2) {
            EXPECT_EQ(got.i2(), c.value.i2());
        } else {
            EXPECT_EQ(got.i4(), c.value.i4()) << std::hex << c.id;
        }
    }
    // Setting the idle minutes keeps the idle deadline.
    com::Ptr<sched::Task> task;
    // Opened directly at the service, because automation takes only the idle minutes. The put of
    // 25 must hand the existing deadline of 60 back unchanged.
    ASSERT_EQ(service_->activate(u"Props", task.put()), com::hr::kOk);
    std::uint16_t idle = 0;
    std::uint16_t deadline = 0;
    task->idleWait(&idle, &deadline);
    EXPECT_EQ(idle, 25);
    EXPECT_EQ(deadline, 60);

    EXPECT_EQ(back.get(id::job::kLastRunTime).date(), 0.0);  // 30 December 1899
    EXPECT_EQ(back.get(id::job::kNextRunTime).date(), 0.0);  // nothing scheduled
    // Follows from tfDisabled among the flags put above.
    EXPECT_EQ(back.get(id::job::kStatus).i4(), 0x00041302);  // disabled
}

TEST_F(ScheduleTest, SaveWritesTheOwnFileOrACopy) {
    auto job = Create(u"Copy me");
    job.put(id::job::kComment, Text(u"one"));
    job.call(id::job::kSave);
    EXPECT_NE(TaskFile("Copy me").find("Comment=one\n"), std::string::npos);
    job.put(id::job::kComment, Text(u"two"));
    job.call(id::job::kSave, {Text(u"")});
    EXPECT_NE(TaskFile("Copy me").find("Comment=two\n"), std::string::npos);

    job.put(id::job::kComment, Text(u"three"));
    job.call(id::job::kSave, {Text(u"C:\\copy.job")});
    EXPECT_NE(machine_.readFile("C:\\copy.job").find("Comment=three\n"), std::string::npos);
    // Saving under another path writes a copy: the job's own file still holds "two", and its file
    // name does not move to the copy.
    EXPECT_NE(TaskFile("Copy me").find("Comment=two\n"), std::string::npos);
    EXPECT_EQ(job.get(id::job::kFileName).stringView(), u"C:\\WINDOWS\\Tasks\\Copy me.job");
}

TEST_F(ScheduleTest, ServiceFailuresPassThroughUnchanged) {
    auto job = Create(u"Faults");
    struct Case {
        // Pairs the service call to fail with an automation call that must reach it.
        const char* call;
        std::function<void()> use;
    };
    // Some pairs are not obvious: setting the idle minutes reaches "idleWait", and both Edit and
    // ShowProperties end in "edit".
    const Case cases[] = {
        {"setApplicationName", [&] { job.put(id::job::kApplicationName, Text(u"x")); }},
        {"parameters", [&] { job.get(id::job::kCommandLine); }},
        {"status", [&] { job.get(id::job::kStatus); }},
        {"exitCode", [&] { job.get(id::job::kExitCode); }},
        {"nextRunTime", [&] { job.get(id::job::kNextRunTime); }},
        {"currentFile", [&] { job.get(id::job::kFileName); }},
        {"idleWait", [&] { job.put(id::job::kIdleWait, I2(3)); }},
        {"run", [&] { job.call(id::job::kRun); }},
        {"edit", [&] { job.call(id::job::kEdit, {Variant::fromDispatch(nullptr)}); }},
        {"edit", [&] { job.call(id::job::kShowProperties); }},
        {"terminate", [&] { job.call(id::job::kTerminate); }},
        {"triggerCount", [&] { TriggersOf(job).call(id::triggers::kUpdate); }},
        {"createTrigger", [&] { TriggersOf(job).call(id::triggers::kAdd); }},
        {"targetComputer", [&] { schedule_.get(id::schedule::kTargetComputer); }},
        {"newWorkItem", [&] { Create(u"Another"); }},
    };
    for (const auto& c : cases) {
        // Replaces the fault of the previous round. Only the named call fails, so steps on the
        // way, such as TriggersOf, still work.
        FailCall(c.call, kAccountNotFound);
        auto [code, description] = Error(c.use);
        EXPECT_EQ(code, kAccountNotFound) << c.call;
        EXPECT_EQ(description, "Error 0x80041310") << c.call;
    }
    // What the service does not implement.
    sched::setFault(nullptr);
    // With the fault cleared, this error comes from the service itself.
    EXPECT_EQ(Error([&] { job.put(id::job::kErrorRetryInterval, I2(1)); }).first,
              com::hr::kNotImplemented);
}

TEST_F(ScheduleTest, ATriggerTheServiceRefusesStopsSaveBeforeAnything) {
    auto job = Create(u"Refused");
    auto trigger = Object(TriggersOf(job).call(id::triggers::kAdd));
    job.put(id::job::kComment, Text(u"changed"));
    // The put accepts 0, since it changes only the trigger's cached value. The service sees it
    // when Save hands the trigger over.
    trigger.put(id::trigger::kDaysInterval, I2(0));  // every 0 days
    // Taken after the puts, so the comparison covers Save alone. The changed comment must not
    // reach the file either.
    const std::string before = TaskFile("Refused");
    EXPECT_EQ(Error([&] { job.call(id::job::kSave); }).first, com::hr::kInvalidArgument);
    EXPECT_EQ(TaskFile("Refused"), before);
}
