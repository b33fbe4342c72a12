// The library as its client sees it: installed in the system folder, registered by its own
// DllRegisterServer, created by its ProgID and driven through automation only.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "platform/com.h"
#include "platform/com_dispatch.h"
#include "platform/com_server.h"
#include "platform/registry.h"
#include "platform/sched.h"
#include "platform/sched_sheet.h"
#include "platform/testing/scripted_host.h"
#include "platform/testing/scripted_user.h"
#include "platform/testing/temp_machine.h"
#include "platform/ui/host.h"
#include "platform/ui/sheet.h"
#include "platform/ui/window_table.h"
#include "raised.h"
#include "taskclock/taskclock.h"

namespace com = platform::com;
namespace registry = platform::registry;
namespace sched = platform::sched;
namespace ui = platform::ui;
namespace id = taskclock::dispid;
using com::Variant;

namespace {

constexpr const char* kLibrary = "C:\\WINDOWS\\system32\\taskclock.dll";
constexpr const char* kProgram = "C:\\Program Files\\Quorvane\\helper.exe";

Variant text(const char16_t* value) {
    return Variant::fromString(value);
}
Variant i2(std::int16_t value) {
    return Variant::fromI2(value);
}
Variant i4(std::int32_t value) {
    return Variant::fromI4(value);
}

class ClientTest : public ::testing::Test {
  protected:
    void SetUp() override {
        auto system = machine_.host("C:\\WINDOWS\\system32");
        std::filesystem::copy_file(TASKCLOCK_LIBRARY, system / "taskclock.dll");
        auto programs = machine_.host("C:\\Program Files\\Quorvane");
        std::filesystem::create_directories(programs);
        std::filesystem::copy_file(QV_TEST_HELPER, programs / "helper.exe");
        ::setenv("QV_REPORT_FILE", machine_.host("C:\\report.txt").c_str(), 1);
        ::setenv("QV_EXIT_CODE", "7", 1);

        com::HResult loaded = com::hr::fail;
        library_ = com::Library::load(system / "taskclock.dll", loaded);
        ASSERT_EQ(loaded, com::hr::ok);
        auto registerServer =
            library_->entryPoint<com::entry::RegisterServer>(com::entry::registerServer);
        ASSERT_NE(registerServer, nullptr);
        ASSERT_EQ(registerServer(), com::hr::ok);

        com::Ptr<com::Dispatch> object;
        ASSERT_EQ(com::createInstance(taskclock::kProgId, object), com::hr::ok);
        schedule_.attach(object);
    }
    void TearDown() override {
        ::unsetenv("QV_REPORT_FILE");
        ::unsetenv("QV_EXIT_CODE");
        sched::setFault(nullptr);
        EXPECT_EQ(host_.pending(), 0u);
    }

    std::int32_t count() { return schedule_.get(id::schedule::count).i4(); }

    com::DispatchDriver job(std::int16_t index) {
        return com::DispatchDriver(
            com::Ptr<com::Dispatch>(schedule_.get(id::schedule::job, {i2(index)}).dispatch()));
    }

    // The position of the listed job with that name; 0 when none.
    std::int16_t find(std::u16string_view name) {
        schedule_.call(id::schedule::refresh);
        for (std::int16_t i = 1; i <= count(); ++i) {
            if (job(i).get(id::job::name).stringView() == name) {
                return i;
            }
        }
        return 0;
    }

    com::DispatchDriver create(const char16_t* name) {
        return com::DispatchDriver(com::Ptr<com::Dispatch>(
            schedule_.call(id::schedule::createTask, {text(name)}).dispatch()));
    }

    static std::string keyValue(const std::string& key, std::string_view name = "") {
        return registry::root(registry::Root::ClassesRoot).open(key).getString(name, "(none)");
    }

    std::string taskFile(const std::string& name) {
        return machine_.readFile("C:\\WINDOWS\\Tasks\\" + name + ".job");
    }

    // The user presses a button of the property sheet the library shows.
    static std::function<void()> pressOnSheet(std::string title, unsigned button) {
        return [title = std::move(title), button] {
            auto* sheet = dynamic_cast<ui::PropertySheet*>(ui::findWindow(title));
            ASSERT_NE(sheet, nullptr) << title;
            sheet->pressButton(button);
        };
    }

    platform::testing::TempMachine machine_;
    // The boxes the library shows appear in this process's host, its sheets in its windows.
    ui::ScriptedHost host_{[](const std::string& what) { ADD_FAILURE() << what; }};
    ui::ScopedHost scopedHost_{host_};
    std::shared_ptr<com::Library> library_;
    com::DispatchDriver schedule_;
};

}  // namespace

TEST_F(ClientTest, RegistrationNamesTheInstalledLibrary) {
    const std::string clsid = "CLSID\\{455D2573-6E49-4366-B5C9-F36E247BADBE}";
    EXPECT_EQ(keyValue("TaskScheduler.Schedule\\CLSID"), "{455D2573-6E49-4366-B5C9-F36E247BADBE}");
    EXPECT_EQ(keyValue(clsid + "\\InprocServer32"), kLibrary);
    EXPECT_EQ(keyValue(clsid + "\\InprocServer32", "ThreadingModel"), "Apartment");
    EXPECT_EQ(keyValue(clsid + "\\ProgID"), "TaskScheduler.Schedule");
    EXPECT_EQ(keyValue(clsid + "\\TypeLib"), "{2EF33C64-3801-4E0E-8355-698F39DF038F}");
    const std::string typeLibrary = "TypeLib\\{2EF33C64-3801-4E0E-8355-698F39DF038F}\\1.0";
    EXPECT_EQ(keyValue(typeLibrary), "Quorvane Task Scheduler Class v1.1");
    EXPECT_EQ(keyValue(typeLibrary + "\\0\\win32"), kLibrary);
    for (const char* iid :
         {"{436E060E-965B-42CE-90A3-0FD6EF620CE4}", "{A0CBA58B-CB53-44F9-883B-F32649734F1A}",
          "{F824D3A5-1069-4F18-9B04-47787A333D41}", "{B1FB265C-0B3A-4D69-BD66-6D027EFC449B}"}) {
        EXPECT_EQ(keyValue(std::string("Interface\\") + iid + "\\TypeLib"),
                  "{2EF33C64-3801-4E0E-8355-698F39DF038F}");
    }
    EXPECT_EQ(keyValue("Interface\\{A0CBA58B-CB53-44F9-883B-F32649734F1A}"), "_Job");

    // While a client holds an object the library stays in use.
    auto canUnload = library_->entryPoint<com::entry::CanUnloadNow>(com::entry::canUnloadNow);
    EXPECT_EQ(canUnload(), com::hr::okFalse);
    schedule_.release();
    EXPECT_EQ(canUnload(), com::hr::ok);

    auto unregisterServer =
        library_->entryPoint<com::entry::UnregisterServer>(com::entry::unregisterServer);
    ASSERT_EQ(unregisterServer(), com::hr::ok);
    for (const std::string& key :
         {clsid, std::string("TaskScheduler.Schedule"),
          std::string("TypeLib\\{2EF33C64-3801-4E0E-8355-698F39DF038F}"),
          std::string("Interface\\{436E060E-965B-42CE-90A3-0FD6EF620CE4}")}) {
        EXPECT_FALSE(registry::root(registry::Root::ClassesRoot).open(key)) << key;
    }
    com::Ptr<com::Dispatch> object;
    EXPECT_EQ(com::createInstance(taskclock::kProgId, object), com::hr::invalidClassString);
    EXPECT_EQ(unregisterServer(), com::hr::ok);  // nothing left to remove
}

// What the shredder does: create a task, name its creator, program and command line, save,
// find it again by Count and Job(i), run it, delete it.
TEST_F(ClientTest, CreatesListsRunsAndDeletesAJob) {
    EXPECT_EQ(count(), 0);
    auto created = create(u"Shred Nightly");
    EXPECT_EQ(count(), 1);
    EXPECT_EQ(created.get(id::job::creator).stringView(), u"Quorvane Task Scheduler Class v1.0");
    EXPECT_EQ(created.get(id::job::name).stringView(), u"");
    EXPECT_EQ(created.get(id::job::fileName).stringView(),
              u"C:\\WINDOWS\\Tasks\\Shred Nightly.job");
    created.put(id::job::creator, text(u"Quorvane Grellon"));
    created.put(id::job::applicationName, text(u"C:\\Program Files\\Quorvane\\helper.exe"));
    created.put(id::job::commandLine, text(u"report \"/s\" \"Shred Nightly\" \"/O2\""));
    created.call(id::job::save, {text(u"")});
    {
        // The user closes the sheet with Cancel.
        platform::testing::ScriptedUser user({pressOnSheet("Shred Nightly", ui::id::Cancel)});
        created.call(id::job::showProperties);
    }

    std::int16_t index = find(u"Shred Nightly");
    ASSERT_NE(index, 0);
    auto listed = job(index);
    EXPECT_EQ(listed.get(id::job::creator).stringView(), u"Quorvane Grellon");
    EXPECT_EQ(listed.get(id::job::applicationName).stringView(),
              u"C:\\Program Files\\Quorvane\\helper.exe");
    EXPECT_EQ(listed.get(id::job::lastRunTime).date(), 0.0);  // never ran
    EXPECT_EQ(listed.get(id::job::status).i4(), 0x00041305);  // no trigger: not scheduled

    listed.call(id::job::run);
    for (int i = 0; i < 1000 && listed.get(id::job::status).i4() == 0x00041301; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_NE(listed.get(id::job::status).i4(), 0x00041301);
    EXPECT_NE(
        machine_.readFile("C:\\report.txt").find("tail=report \"/s\" \"Shred Nightly\" \"/O2\"\n"),
        std::string::npos);
    EXPECT_EQ(listed.get(id::job::exitCode).i4(), 7);
    EXPECT_GT(listed.get(id::job::lastRunTime).date(), 0.0);

    schedule_.call(id::schedule::deleteJob, {i2(index)});
    EXPECT_EQ(find(u"Shred Nightly"), 0);
    EXPECT_EQ(machine_.readFile("C:\\WINDOWS\\Tasks\\Shred Nightly.job"), "");
}

// As the shredder makes a task: save it, then show its property sheet for the schedule.
TEST_F(ClientTest, ShowPropertiesSavesWhatTheUserChangedOnOk) {
    auto job = create(u"Weekly");
    job.put(id::job::creator, text(u"Quorvane Grellon"));
    job.put(id::job::applicationName, text(u"C:\\Program Files\\Quorvane\\helper.exe"));
    job.put(id::job::commandLine, text(u"\"/s\" \"Weekly\" \"/O2\""));
    job.call(id::job::save, {text(u"")});
    std::vector<std::string> shown;
    {
        platform::testing::ScriptedUser user({[&] {
            auto* sheet = dynamic_cast<ui::PropertySheet*>(ui::findWindow("Weekly"));
            ASSERT_NE(sheet, nullptr);
            ui::PropertyPage* task = sheet->activePage();
            for (unsigned id :
                 {sched::sheet::run, sched::sheet::parameters, sched::sheet::createdBy}) {
                shown.push_back(task->itemText(id));
            }
            task->setItemText(sched::sheet::comments, "Shreds the temporary files");
            sheet->pressButton(ui::id::Ok);
        }});
        EXPECT_EQ(job.call(id::job::showProperties).type(), com::VarType::Empty);
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"C:\\Program Files\\Quorvane\\helper.exe",
                                               "\"/s\" \"Weekly\" \"/O2\"", "Quorvane Grellon"}));
    const std::string saved = taskFile("Weekly");
    EXPECT_NE(saved.find("Comment=Shreds the temporary files\n"), std::string::npos) << saved;
    EXPECT_EQ(job.get(id::job::comment).stringView(), u"Shreds the temporary files");

    // Edit takes a parent, which it does not use; Cancel leaves the task file as it is.
    {
        platform::testing::ScriptedUser user({pressOnSheet("Weekly", ui::id::Cancel)});
        job.call(id::job::edit, {Variant::fromDispatch(schedule_.get())});
    }
    EXPECT_EQ(taskFile("Weekly"), saved);
}

TEST_F(ClientTest, PropertySheetFailuresPassThroughUnchanged) {
    auto job = create(u"Refused");
    const std::string before = taskFile("Refused");
    const com::HResult denied = com::makeResult(0x80070005u);
    sched::setFault([&](std::string_view call) { return call == "edit" ? denied : com::hr::ok; });
    EXPECT_EQ(error([&] { job.call(id::job::showProperties); }),
              std::make_pair(denied, std::string("Access is denied.")));
    EXPECT_EQ(error([&] { job.call(id::job::edit, {Variant::fromDispatch(nullptr)}); }).first,
              denied);
    EXPECT_TRUE(host_.calls().empty());  // no message box, and no sheet (it would find no user)
    EXPECT_EQ(taskFile("Refused"), before);
}

TEST_F(ClientTest, PassesErrorsThroughUnchanged) {
    create(u"Existing");
    struct Case {
        const char* what;
        std::function<void()> call;
        com::HResult code;
        std::string description;
    };
    auto existing = create(u"Other");
    const Case cases[] = {
        {"name exists", [&] { create(u"EXISTING"); }, com::makeResult(0x80070050u),
         "The file exists."},
        {"name cannot be a file name", [&] { create(u"a/b"); }, com::makeResult(0x8007007Bu),
         "The filename, directory name, or volume label syntax is incorrect."},
        {"job outside the list", [&] { schedule_.get(id::schedule::job, {i2(3)}); },
         com::makeResult(0x800A0009u), "Subscript out of range"},
        {"delete outside the list", [&] { schedule_.call(id::schedule::deleteJob, {i2(0)}); },
         com::makeResult(0x800A0009u), "Subscript out of range"},
        {"not implemented by the service", [&] { existing.get(id::job::errorRetryCount); },
         com::hr::notImplemented, "Not implemented"},
        {"priority the service refuses", [&] { existing.put(id::job::priority, i4(7)); },
         com::hr::invalidArgument, "The parameter is incorrect."},
        {"another computer",
         [&] { schedule_.put(id::schedule::targetComputer, text(u"\\\\ELSEWHERE")); },
         com::makeResult(0x80070035u), "The network path was not found."},
    };
    for (const auto& c : cases) {
        auto [code, description] = error(c.call);
        EXPECT_EQ(code, c.code) << c.what;
        EXPECT_EQ(description, c.description) << c.what;
    }
    EXPECT_EQ(count(), 2);

    // A program that is not there fails the run with the service's code.
    existing.put(id::job::applicationName, text(u"C:\\Program Files\\Quorvane\\missing.exe"));
    existing.call(id::job::save);
    EXPECT_EQ(error([&] { existing.call(id::job::run); }).first, com::hr::fileNotFound);
}

TEST_F(ClientTest, TypeSpecificTriggerPropertiesFollowTheTriggerType) {
    auto job = create(u"Triggers");
    com::DispatchDriver triggers(com::Ptr<com::Dispatch>(job.get(id::job::triggers).dispatch()));
    com::DispatchDriver trigger(
        com::Ptr<com::Dispatch>(triggers.call(id::triggers::add).dispatch()));

    struct Property {
        const char* name;
        com::DispId id;
        std::int32_t value;
        std::vector<std::int32_t> types;  // the trigger types it works for
    };
    const Property properties[] = {
        {"DaysInterval", id::trigger::daysInterval, 3, {taskclock::ttDaily}},
        {"Day", id::trigger::day, 0x4001, {taskclock::ttMonthlyDate}},
        {"Months",
         id::trigger::months,
         taskclock::tmMarch | taskclock::tmMay,
         {taskclock::ttMonthlyDate, taskclock::ttMonthlyWeekDay}},
        {"DaysOfTheWeek",
         id::trigger::daysOfTheWeek,
         taskclock::tdMonday | taskclock::tdFriday,
         {taskclock::ttWeekly, taskclock::ttMonthlyWeekDay}},
        {"Week", id::trigger::week, taskclock::twLast, {taskclock::ttMonthlyWeekDay}},
        {"WeeksInterval", id::trigger::weeksInterval, 2, {taskclock::ttWeekly}},
    };
    for (std::int32_t type = taskclock::ttOnce; type <= taskclock::ttAtLogon; ++type) {
        trigger.put(id::trigger::triggerType, i4(type));
        for (const auto& p : properties) {
            bool works = std::find(p.types.begin(), p.types.end(), type) != p.types.end();
            auto put = error([&] { trigger.put(p.id, i4(p.value)); });
            auto get = error([&] { trigger.get(p.id); });
            if (works) {
                EXPECT_EQ(put.first, com::hr::ok) << p.name << " of type " << type;
                EXPECT_EQ(trigger.get(p.id).i4() & 0xFFFF, p.value) << p.name << " of " << type;
            } else {
                EXPECT_EQ(put, std::make_pair(taskclock::kInvalidTriggerType,
                                              std::string("Invalid trigger type")))
                    << p.name << " of type " << type;
                EXPECT_EQ(get, put) << p.name << " of type " << type;
            }
        }
    }
}

TEST_F(ClientTest, DatesAndTimesOfTriggers) {
    auto job = create(u"Dates");
    com::DispatchDriver triggers(com::Ptr<com::Dispatch>(job.get(id::job::triggers).dispatch()));
    com::DispatchDriver trigger(
        com::Ptr<com::Dispatch>(triggers.call(id::triggers::add).dispatch()));

    // No end date: all end fields 0, read by the date-serial rule.
    com::Variant endText;
    ASSERT_EQ(com::changeType(trigger.get(id::trigger::endDay), com::VarType::String, endText),
              com::hr::ok);
    EXPECT_EQ(endText.stringView(), u"11/30/1999");

    // A begin date keeps its day only; a start time its hour and minute.
    trigger.put(id::trigger::beginDay, Variant::fromString(u"2004-01-31 18:20"));
    com::Variant beginText;
    com::changeType(trigger.get(id::trigger::beginDay), com::VarType::String, beginText);
    EXPECT_EQ(beginText.stringView(), u"1/31/2004");
    trigger.put(id::trigger::startTime, Variant::fromString(u"14:35:50"));
    com::Variant startText;
    com::changeType(trigger.get(id::trigger::startTime), com::VarType::String, startText);
    EXPECT_EQ(startText.stringView(), u"2:35:00 PM");
    EXPECT_DOUBLE_EQ(trigger.get(id::trigger::startTime).date(), (14 * 60 + 35) / 1440.0);

    trigger.call(id::trigger::update);
    EXPECT_EQ(trigger.get(id::trigger::text).stringView(),
              u"At 2:35 PM every day, starting 1/31/2004");
}

// A client that inspects the objects (an object browser, a late-bound caller) finds what the
// type library holds: each object's interface with its name and id, the library, and the
// members with their dispatch ids.
TEST_F(ClientTest, ObjectsDescribeTheirInterfacesAndTheTypeLibrary) {
    auto created = create(u"Inspected");
    auto triggers = com::DispatchDriver(
        com::Ptr<com::Dispatch>(created.get(id::job::triggers).dispatch()));
    auto trigger =
        com::DispatchDriver(com::Ptr<com::Dispatch>(triggers.call(id::triggers::add).dispatch()));

    auto describe = [](const com::DispatchDriver& object) {
        std::uint32_t count = 0;
        EXPECT_EQ(object.get()->typeInfoCount(&count), com::hr::ok);
        EXPECT_EQ(count, 1u);
        com::Unknown* raw = nullptr;
        EXPECT_EQ(object.get()->typeInfo(1, &raw), com::hr::badIndex);
        EXPECT_EQ(object.get()->typeInfo(0, &raw), com::hr::ok);
        com::Ptr<com::Unknown> unknown = com::Ptr<com::Unknown>::adopt(raw);
        return unknown ? unknown.as<com::TypeInfo>() : com::Ptr<com::TypeInfo>();
    };
    const std::uint16_t flags = com::typeFlag::hidden | com::typeFlag::dual |
                                com::typeFlag::nonExtensible | com::typeFlag::oleAutomation;
    struct Case {
        const com::DispatchDriver* object;
        std::u16string name;
        com::Guid iid;
        std::size_t members;  // a property with get and put counts twice
    };
    for (const Case& c : {Case{&schedule_, u"_Schedule", taskclock::_Schedule::iid, 8},
                          Case{&created, u"_Job", taskclock::_Job::iid, 34},
                          Case{&triggers, u"_Triggers", taskclock::_Triggers::iid, 6},
                          Case{&trigger, u"_Trigger", taskclock::_Trigger::iid, 31}}) {
        SCOPED_TRACE(com::toUtf8(c.name));
        auto info = describe(*c.object);
        ASSERT_TRUE(info);
        com::TypeAttributes type;
        ASSERT_EQ(info->attributes(&type), com::hr::ok);
        EXPECT_EQ(type.name, c.name);
        EXPECT_EQ(type.id, c.iid);
        EXPECT_EQ(type.flags, flags);
        EXPECT_EQ(type.memberCount, c.members);
        com::LibraryAttributes library;
        ASSERT_EQ(info->library(&library), com::hr::ok);
        EXPECT_EQ(library.name, u"TaskScheduler");
        EXPECT_EQ(library.id, taskclock::kLibraryId);
        EXPECT_EQ(library.helpString, u"Quorvane Task Scheduler Class v1.1");
        EXPECT_EQ(library.majorVersion, 1);
        EXPECT_EQ(library.minorVersion, 0);
        EXPECT_EQ(library.locale, 1033u);
        // Every member the description lists is the one the object calls by that name.
        for (std::uint32_t i = 0; i < type.memberCount; ++i) {
            com::MemberAttributes member;
            ASSERT_EQ(info->member(i, &member), com::hr::ok);
            const char16_t* names[] = {member.name.c_str()};
            com::DispId id = com::dispid::unknown;
            EXPECT_EQ(c.object->get()->idsOfNames(names, 1, &id), com::hr::ok);
            EXPECT_EQ(id, member.id) << com::toUtf8(member.name);
            EXPECT_EQ(member.hidden, member.id == com::dispid::newEnum);
        }
        com::MemberAttributes past;
        EXPECT_EQ(info->member(type.memberCount, &past), com::hr::badIndex);
    }

    // _Schedule in full: names, ids and kinds in the interface's order.
    auto info = describe(schedule_);
    ASSERT_TRUE(info);
    const std::vector<std::tuple<std::u16string, com::DispId, std::uint16_t>> expected = {
        {u"CreateTask", 0x60030002, com::invokeKind::method},
        {u"NewEnum", -4, com::invokeKind::method},
        {u"Refresh", 0x60030003, com::invokeKind::method},
        {u"Delete", 0x60030004, com::invokeKind::method},
        {u"Job", 0, com::invokeKind::propertyGet},
        {u"TargetComputer", 0x68030001, com::invokeKind::propertyGet},
        {u"TargetComputer", 0x68030001, com::invokeKind::propertyPut},
        {u"Count", 0x68030000, com::invokeKind::propertyGet},
    };
    std::vector<std::tuple<std::u16string, com::DispId, std::uint16_t>> listed;
    for (std::uint32_t i = 0;; ++i) {
        com::MemberAttributes member;
        if (info->member(i, &member) != com::hr::ok) {
            break;
        }
        listed.emplace_back(member.name, member.id, member.kind);
    }
    EXPECT_EQ(listed, expected);
    const char16_t* names[] = {u"targetcomputer"};
    com::DispId targetComputer = 0;
    EXPECT_EQ(info->idsOfNames(names, 1, &targetComputer), com::hr::ok);
    EXPECT_EQ(targetComputer, 0x68030001);

    // The description stays readable after the object is gone.
    schedule_.release();
    com::TypeAttributes type;
    EXPECT_EQ(info->attributes(&type), com::hr::ok);
    EXPECT_EQ(type.name, u"_Schedule");
}
