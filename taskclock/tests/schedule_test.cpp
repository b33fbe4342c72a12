#include "fixture.h"

namespace {

constexpr com::HResult kAccountNotFound = com::makeResult(0x80041310u);

}  // namespace

TEST_F(ScheduleTest, ListsNothingUntilRefreshed) {
    for (const char16_t* name : {u"beta", u"Alpha", u"gamma"}) {
        saveItem(name);
    }
    EXPECT_EQ(count(), 0);
    EXPECT_EQ(error([&] { job(1); }).first, taskclock::kSubscriptOutOfRange);
    schedule_.call(id::schedule::refresh);
    ASSERT_EQ(count(), 3);
    EXPECT_EQ(job(1).get(id::job::name).stringView(), u"Alpha");
    EXPECT_EQ(job(3).get(id::job::name).stringView(), u"gamma");

    // For-each walks the list in order.
    Variant e = schedule_.call(id::schedule::newEnum);
    ASSERT_EQ(e.type(), com::VarType::Unknown);
    auto items = com::Ptr<com::Unknown>(e.unknown()).as<com::VariantEnum>();
    ASSERT_TRUE(items);
    std::u16string names;
    Variant item;
    while (items->next(1, &item, nullptr) == com::hr::ok) {
        names += object(item).get(id::job::name).stringView();
        names += u";";
    }
    EXPECT_EQ(names, u"Alpha;beta;gamma;");
}

TEST_F(ScheduleTest, CreateTaskAddsASavedJob) {
    saveItem(u"first");
    schedule_.call(id::schedule::refresh);
    auto job = create(u"Nightly");
    EXPECT_EQ(count(), 2);
    EXPECT_EQ(this->job(2).get(id::job::fileName).stringView(), u"C:\\WINDOWS\\Tasks\\Nightly.job");
    EXPECT_NE(taskFile("Nightly").find("Creator=Quorvane Task Scheduler Class v1.0\n"),
              std::string::npos);
    EXPECT_EQ(job.get(id::job::name).stringView(), u"");
    schedule_.call(id::schedule::refresh);
    EXPECT_EQ(this->job(2).get(id::job::name).stringView(), u"Nightly");

    // Refused by the service, or failing on the way: nothing is added.
    EXPECT_EQ(error([&] { create(u"NIGHTLY"); }).first, com::makeResult(0x80070050u));
    failCall("save", com::hr::accessDenied);
    EXPECT_EQ(error([&] { create(u"Weekly"); }).first, com::hr::accessDenied);
    EXPECT_EQ(count(), 2);
    EXPECT_EQ(taskFile("Weekly"), "");
}

TEST_F(ScheduleTest, DeleteRemovesTheWorkItemAndItsPosition) {
    for (const char16_t* name : {u"a", u"b", u"c"}) {
        saveItem(name);
    }
    schedule_.call(id::schedule::refresh);
    schedule_.call(id::schedule::deleteJob, {i2(1)});
    EXPECT_EQ(count(), 2);
    EXPECT_EQ(job(1).get(id::job::name).stringView(), u"b");
    EXPECT_EQ(taskFile("a"), "");
    for (std::int16_t outside : {0, 3, -1}) {
        EXPECT_EQ(error([&] { schedule_.call(id::schedule::deleteJob, {i2(outside)}); }).first,
                  taskclock::kSubscriptOutOfRange);
        EXPECT_EQ(error([&] { job(outside); }).first, taskclock::kSubscriptOutOfRange);
    }
    // The service refusing: the list stays.
    failCall("deleteItem", com::hr::accessDenied);
    EXPECT_EQ(error([&] { schedule_.call(id::schedule::deleteJob, {i2(1)}); }).first,
              com::hr::accessDenied);
    EXPECT_EQ(count(), 2);
}

TEST_F(ScheduleTest, DeletingAJobWithoutANameDeletesNothingElse) {
    // A file named ".job" stands for a work item whose name is empty.
    machine_.writeFile("C:\\WINDOWS\\Tasks\\.job", "QUORVANE WORK ITEM 1\n");
    create(u"Fresh");  // listed without a name until the next Refresh
    EXPECT_EQ(error([&] { schedule_.call(id::schedule::deleteJob, {i2(1)}); }).first,
              com::makeResult(0x8007007Bu));
    EXPECT_EQ(count(), 1);
    EXPECT_NE(taskFile(""), "");
    EXPECT_NE(taskFile("Fresh"), "");
}

TEST_F(ScheduleTest, RefreshNeverFailsAndCountsWhatItLists) {
    for (const char16_t* name : {u"a", u"b", u"c"}) {
        saveItem(name);
    }
    schedule_.call(id::schedule::refresh);
    EXPECT_EQ(count(), 3);
    // No enumeration: an empty list, and no count left over from before.
    failCall("enumerate", com::hr::accessDenied);
    schedule_.call(id::schedule::refresh);
    EXPECT_EQ(count(), 0);
    EXPECT_EQ(error([&] { job(1); }).first, taskclock::kSubscriptOutOfRange);

    // A work item that cannot be opened is listed by name, without a work item behind it.
    failCall("activate", sched::hr::cannotOpenTask);
    schedule_.call(id::schedule::refresh);
    ASSERT_EQ(count(), 3);
    auto broken = job(2);
    EXPECT_EQ(broken.get(id::job::name).stringView(), u"b");
    EXPECT_EQ(broken.get(id::job::triggers).dispatch(), nullptr);
    EXPECT_EQ(error([&] { broken.get(id::job::creator); }).first, taskclock::kObjectNotSet);
    EXPECT_EQ(error([&] { broken.call(id::job::run); }).first, taskclock::kObjectNotSet);
    sched::setFault(nullptr);

    // A broken enumeration stops the list where it broke; every listed job can be reached.
    int calls = 0;
    sched::setFault([&calls](std::string_view call) {
        return call == "next" && ++calls == 3 ? com::hr::fail : com::hr::ok;
    });
    schedule_.call(id::schedule::refresh);
    ASSERT_EQ(count(), 2);
    EXPECT_EQ(job(2).get(id::job::name).stringView(), u"b");

    sched::setFault(nullptr);
    std::filesystem::remove_all(machine_.host("C:\\WINDOWS\\Tasks"));
    schedule_.call(id::schedule::refresh);
    EXPECT_EQ(count(), 0);
}

TEST_F(ScheduleTest, TargetComputerIsTheMachine) {
    std::u16string local = u"\\\\" + com::toUtf16(machine_.machine().computerName());
    EXPECT_EQ(schedule_.get(id::schedule::targetComputer).stringView(), local);
    schedule_.put(id::schedule::targetComputer, text(local.c_str()));
    EXPECT_EQ(error([&] { schedule_.put(id::schedule::targetComputer, text(u"FAR")); }).first,
              com::makeResult(0x80070035u));
}

TEST_F(ScheduleTest, JobPropertiesReachTheWorkItem) {
    auto job = create(u"Props");
    struct Case {
        com::DispId id;
        Variant value;
    };
    const Case cases[] = {
        {id::job::applicationName, text(u"C:\\Program Files\\Quorvane\\wipewell.exe")},
        {id::job::commandLine, text(u"\"/s\" \"Props\" \"/O1\" \"C:\\a b\\c.txt\"")},
        {id::job::comment, text(u"Nightly shred")},
        {id::job::creator, text(u"Quorvane Grellon")},
        {id::job::workingDirectory, text(u"C:\\Temp")},
        {id::job::flags, i4(taskclock::tfHidden | taskclock::tfDeleteWhenDone |
                            taskclock::tfRunIfConnectedToInternet | taskclock::tfDisabled)},
        {id::job::idleWait, i2(25)},
        {id::job::maxRunTime, i4(-1)},
        {id::job::priority, i4(0x40)},
    };
    for (const auto& c : cases) {
        job.put(c.id, c.value);
    }
    job.call(id::job::save);
    schedule_.call(id::schedule::refresh);
    auto back = this->job(1);
    for (const auto& c : cases) {
        Variant got = back.get(c.id);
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
    ASSERT_EQ(service_->activate(u"Props", task.put()), com::hr::ok);
    std::uint16_t idle = 0;
    std::uint16_t deadline = 0;
    task->idleWait(&idle, &deadline);
    EXPECT_EQ(idle, 25);
    EXPECT_EQ(deadline, 60);

    EXPECT_EQ(back.get(id::job::lastRunTime).date(), 0.0);  // 30 December 1899
    EXPECT_EQ(back.get(id::job::nextRunTime).date(), 0.0);  // nothing scheduled
    EXPECT_EQ(back.get(id::job::status).i4(), 0x00041302);  // disabled
}

TEST_F(ScheduleTest, SaveWritesTheOwnFileOrACopy) {
    auto job = create(u"Copy me");
    job.put(id::job::comment, text(u"one"));
    job.call(id::job::save);
    EXPECT_NE(taskFile("Copy me").find("Comment=one\n"), std::string::npos);
    job.put(id::job::comment, text(u"two"));
    job.call(id::job::save, {text(u"")});
    EXPECT_NE(taskFile("Copy me").find("Comment=two\n"), std::string::npos);

    job.put(id::job::comment, text(u"three"));
    job.call(id::job::save, {text(u"C:\\copy.job")});
    EXPECT_NE(machine_.readFile("C:\\copy.job").find("Comment=three\n"), std::string::npos);
    EXPECT_NE(taskFile("Copy me").find("Comment=two\n"), std::string::npos);
    EXPECT_EQ(job.get(id::job::fileName).stringView(), u"C:\\WINDOWS\\Tasks\\Copy me.job");
}

TEST_F(ScheduleTest, ServiceFailuresPassThroughUnchanged) {
    auto job = create(u"Faults");
    struct Case {
        const char* call;
        std::function<void()> use;
    };
    const Case cases[] = {
        {"setApplicationName", [&] { job.put(id::job::applicationName, text(u"x")); }},
        {"parameters", [&] { job.get(id::job::commandLine); }},
        {"status", [&] { job.get(id::job::status); }},
        {"exitCode", [&] { job.get(id::job::exitCode); }},
        {"nextRunTime", [&] { job.get(id::job::nextRunTime); }},
        {"currentFile", [&] { job.get(id::job::fileName); }},
        {"idleWait", [&] { job.put(id::job::idleWait, i2(3)); }},
        {"run", [&] { job.call(id::job::run); }},
        {"edit", [&] { job.call(id::job::edit, {Variant::fromDispatch(nullptr)}); }},
        {"edit", [&] { job.call(id::job::showProperties); }},
        {"terminate", [&] { job.call(id::job::terminate); }},
        {"triggerCount", [&] { triggersOf(job).call(id::triggers::update); }},
        {"createTrigger", [&] { triggersOf(job).call(id::triggers::add); }},
        {"targetComputer", [&] { schedule_.get(id::schedule::targetComputer); }},
        {"newWorkItem", [&] { create(u"Another"); }},
    };
    for (const auto& c : cases) {
        failCall(c.call, kAccountNotFound);
        auto [code, description] = error(c.use);
        EXPECT_EQ(code, kAccountNotFound) << c.call;
        EXPECT_EQ(description, "Error 0x80041310") << c.call;
    }
    // What the service does not implement.
    sched::setFault(nullptr);
    EXPECT_EQ(error([&] { job.put(id::job::errorRetryInterval, i2(1)); }).first,
              com::hr::notImplemented);
}

TEST_F(ScheduleTest, ATriggerTheServiceRefusesStopsSaveBeforeAnything) {
    auto job = create(u"Refused");
    auto trigger = object(triggersOf(job).call(id::triggers::add));
    job.put(id::job::comment, text(u"changed"));
    trigger.put(id::trigger::daysInterval, i2(0));  // every 0 days
    const std::string before = taskFile("Refused");
    EXPECT_EQ(error([&] { job.call(id::job::save); }).first, com::hr::invalidArgument);
    EXPECT_EQ(taskFile("Refused"), before);
}
