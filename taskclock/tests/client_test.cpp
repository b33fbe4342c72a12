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

Variant Text(const char16_t* value) {
    return Variant::fromString(value);
}
Variant I2(std::int16_t value) {
    return Variant::fromI2(value);
}
Variant I4(std::int32_t value) {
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

        com::HResult loaded = com::hr::kFail;
        library_ = com::Library::load(system / "taskclock.dll", loaded);
        ASSERT_EQ(loaded, com::hr::kOk);
        auto registerServer =
            library_->entryPoint<com::entry::RegisterServer>(com::entry::kRegisterServer);
        ASSERT_NE(registerServer, nullptr);
        ASSERT_EQ(registerServer(), com::hr::kOk);

        com::Ptr<com::Dispatch> object;
        ASSERT_EQ(com::createInstance(taskclock::kProgId, object), com::hr::kOk);
        schedule_.attach(object);
    }
    void TearDown() override {
        ::unsetenv("QV_REPORT_FILE");
        ::unsetenv("QV_EXIT_CODE");
        sched::setFault(nullptr);
        EXPECT_EQ(host_.pending(), 0u);
    }

    std::int32_t Count() { return schedule_.get(id::schedule::kCount).i4(); }

    com::DispatchDriver Job(std::int16_t index) {
        return com::DispatchDriver(
            com::Ptr<com::Dispatch>(schedule_.get(id::schedule::kJob, {I2(index)}).dispatch()));
    }

    // The position of the listed job with that name; 0 when none.
    std::int16_t Find(std::u16string_view name) {
        schedule_.call(id::schedule::kRefresh);
        for (std::int16_t i = 1; i <= Count(); ++i) {
            if (Job(i).get(id::job::kName).stringView() == name) {
                return i;
            }
        }
        return 0;
    }

    com::DispatchDriver Create(const char16_t* name) {
        return com::DispatchDriver(com::Ptr<com::Dispatch>(
            schedule_.call(id::schedule::kCreateTask, {Text(name)}).dispatch()));
    }

    static std::string KeyValue(const std::string& key, std::string_view name = "") {
        return registry::root(registry::Root::ClassesRoot).open(key).getString(name, "(none)");
    }

    std::string TaskFile(const std::string& name) {
        return machine_.readFile("C:\\WINDOWS\\Tasks\\" + name + ".job");
    }

    // The user presses a button of the property sheet the library shows.
    static std::function<void()> PressOnSheet(std::string title, unsigned button) {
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
    EXPECT_EQ(KeyValue("TaskScheduler.Schedule\\CLSID"), "{455D2573-6E49-4366-B5C9-F36E247BADBE}");
    EXPECT_EQ(KeyValue(clsid + "\\InprocServer32"), kLibrary);
    EXPECT_EQ(KeyValue(clsid + "\\InprocServer32", "ThreadingModel"), "Apartment");
    EXPECT_EQ(KeyValue(clsid + "\\ProgID"), "TaskScheduler.Schedule");
    EXPECT_EQ(KeyValue(clsid + "\\TypeLib"), "{2EF33C64-3801-4E0E-8355-698F39DF038F}");
    const std::string typeLibrary = "TypeLib\\{2EF33C64-3801-4E0E-8355-698F39DF038F}\\1.0";
    EXPECT_EQ(KeyValue(typeLibrary), "Quorvane Task Scheduler Class v1.1");
    EXPECT_EQ(KeyValue(typeLibrary + "\\0\\win32"), kLibrary);
    for (const char* iid :
         {"{436E060E-965B-42CE-90A3-0FD6EF620CE4}", "{A0CBA58B-CB53-44F9-883B-F32649734F1A}",
          "{F824D3A5-1069-4F18-9B04-47787A333D41}", "{B1FB265C-0B3A-4D69-BD66-6D027EFC449B}"}) {
        EXPECT_EQ(KeyValue(std::string("Interface\\") + iid + "\\TypeLib"),
                  "{2EF33C64-3801-4E0E-8355-698F39DF038F}");
    }
    EXPECT_EQ(KeyValue("Interface\\{A0CBA58B-CB53-44F9-883B-F32649734F1A}"), "_Job");

    // While a client holds an object the library stays in use.
    auto canUnload = library_->entryPoint<com::entry::CanUnloadNow>(com::entry::kCanUnloadNow);
    EXPECT_EQ(canUnload(), com::hr::kOkFalse);
    schedule_.release();
    EXPECT_EQ(canUnload(), com::hr::kOk);

    auto unregisterServer =
        library_->entryPoint<com::entry::UnregisterServer>(com::entry::kUnregisterServer);
    ASSERT_EQ(unregisterServer(), com::hr::kOk);
    for (const std::string& key :
         {clsid, std::string("TaskScheduler.Schedule"),
          std::string("TypeLib\\{2EF33C64-3801-4E0E-8355-698F39DF038F}"),
          std::string("Interface\\{436E060E-965B-42CE-90A3-0FD6EF620CE4}")}) {
        EXPECT_FALSE(registry::root(registry::Root::ClassesRoot).open(key)) << key;
    }
    com::Ptr<com::Dispatch> object;
    EXPECT_EQ(com::createInstance(taskclock::kProgId, object), com::hr::kInvalidClassString);
    EXPECT_EQ(unregisterServer(), com::hr::kOk);  // nothing left to remove
}

// What the shredder does: create a task, name its creator, program and command line, save,
// find it again by Count and Job(i), run it, delete it.
TEST_F(ClientTest, CreatesListsRunsAndDeletesAJob) {
    EXPECT_EQ(Count(), 0);
    auto created = Create(u"Shred Nightly");
    EXPECT_EQ(Count(), 1);
    EXPECT_EQ(created.get(id::job::kCreator).stringView(), u"Quorvane Task Scheduler Class v1.0");
    EXPECT_EQ(created.get(id::job::kName).stringView(), u"");
    EXPECT_EQ(created.get(id::job::kFileName).stringView(),
              u"C:\\WINDOWS\\Tasks\\Shred Nightly.job");
    created.put(id::job::kCreator, Text(u"Quorvane Grellon"));
    created.put(id::job::kApplicationName, Text(u"C:\\Program Files\\Quorvane\\helper.exe"));
    created.put(id::job::kCommandLine, Text(u"report \"/s\" \"Shred Nightly\" \"/O2\""));
    created.call(id::job::kSave, {Text(u"")});
    {
        // The user closes the sheet with Cancel.
        platform::testing::ScriptedUser user({PressOnSheet("Shred Nightly", ui::id::kCancel)});
        created.call(id::job::kShowProperties);
    }

    std::int16_t index = Find(u"Shred Nightly");
    ASSERT_NE(index, 0);
    auto listed = Job(index);
    EXPECT_EQ(listed.get(id::job::kCreator).stringView(), u"Quorvane Grellon");
    EXPECT_EQ(listed.get(id::job::kApplicationName).stringView(),
              u"C:\\Program Files\\Quorvane\\helper.exe");
    EXPECT_EQ(listed.get(id::job::kLastRunTime).date(), 0.0);  // never ran
    EXPECT_EQ(listed.get(id::job::kStatus).i4(), 0x00041305);  // no trigger: not scheduled

    listed.call(id::job::kRun);
    for (int i = 0; i < 1000 && listed.get(id::job::kStatus).i4() == 0x00041301; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_NE(listed.get(id::job::kStatus).i4(), 0x00041301);
    EXPECT_NE(
        machine_.readFile("C:\\report.txt").find("tail=report \"/s\" \"Shred Nightly\" \"/O2\"\n"),
        std::string::npos);
    EXPECT_EQ(listed.get(id::job::kExitCode).i4(), 7);
    EXPECT_GT(listed.get(id::job::kLastRunTime).date(), 0.0);

    schedule_.call(id::schedule::kDeleteJob, {I2(index)});
    EXPECT_EQ(Find(u"Shred Nightly"), 0);
    EXPECT_EQ(machine_.readFile("C:\\WINDOWS\\Tasks\\Shred Nightly.job"), "");
}

// As the shredder makes a task: save it, then show its property sheet for the schedule.
TEST_F(ClientTest, ShowPropertiesSavesWhatTheUserChangedOnOk) {
    auto job = Create(u"Weekly");
    job.put(id::job::kCreator, Text(u"Quorvane Grellon"));
    job.put(id::job::kApplicationName, Text(u"C:\\Program Files\\Quorvane\\helper.exe"));
    job.put(id::job::kCommandLine, Text(u"\"/s\" \"Weekly\" \"/O2\""));
    job.call(id::job::kSave, {Text(u"")});
    std::vector<std::string> shown;
    {
        platform::testing::ScriptedUser user({[&] {
            auto* sheet = dynamic_cast<ui::PropertySheet*>(ui::findWindow("Weekly"));
            ASSERT_NE(sheet, nullptr);
            ui::PropertyPage* task = sheet->activePage();
            for (unsigned id :
                 {sched::sheet::kRun, sched::sheet::kParameters, sched::sheet::kCreatedBy}) {
                shown.push_back(task->itemText(id));
            }
            task->setItemText(sched::sheet::kComments, "Shreds the temporary files");
            sheet->pressButton(ui::id::kOk);
        }});
        EXPECT_EQ(job.call(id::job::kShowProperties).type(), com::VarType::Empty);
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"C:\\Program Files\\Quorvane\\helper.exe",
                                               "\"/s\" \"Weekly\" \"/O2\"", "Quorvane Grellon"}));
    const std::string saved = TaskFile("Weekly");
    EXPECT_NE(saved.find("Comment=Shreds the temporary files\n"), std::string::npos) << saved;
    EXPECT_EQ(job.get(id::job::kComment).stringView(), u"Shreds the temporary files");

    // Edit takes a parent, which it does not use; Cancel leaves the task file as it is.
    {
        platform::testing::ScriptedUser user({PressOnSheet("Weekly", ui::id::kCancel)});
        job.call(id::job::kEdit, {Variant::fromDispatch(schedule_.get())});
    }
    EXPECT_EQ(TaskFile("Weekly"), saved);
}

TEST_F(ClientTest, PropertySheetFailuresPassThroughUnchanged) {
    auto job = Create(u"Refused");
    const std::string before = TaskFile("Refused");
    const com::HResult denied = com::makeResult(0x80070005u);
    sched::setFault([&](std::string_view call) { return call == "edit" ? denied : com::hr::kOk; });
    EXPECT_EQ(Error([&] { job.call(id::job::kShowProperties); }),
              std::make_pair(denied, std::string("Access is denied.")));
    EXPECT_EQ(Error([&] { job.call(id::job::kEdit, {Variant::fromDispatch(nullptr)}); }).first,
              denied);
    EXPECT_TRUE(host_.calls().empty());  // no message box, and no sheet (it would find no user)
    EXPECT_EQ(TaskFile("Refused"), before);
}

TEST_F(ClientTest, PassesErrorsThroughUnchanged) {
    Create(u"Existing");
    struct Case {
        const char* what;
        std::function<void()> call;
        com::HResult code;
        std::string description;
    };
    auto existing = Create(u"Other");
    const Case cases[] = {
        {"name exists", [&] { Create(u"EXISTING"); }, com::makeResult(0x80070050u),
         "The file exists."},
        {"name cannot be a file name", [&] { Create(u"a/b"); }, com::makeResult(0x8007007Bu),
         "The filename, directory name, or volume label syntax is incorrect."},
        {"job outside the list", [&] { schedule_.get(id::schedule::kJob, {I2(3)}); },
         com::makeResult(0x800A0009u), "Subscript out of range"},
        {"delete outside the list", [&] { schedule_.call(id::schedule::kDeleteJob, {I2(0)}); },
         com::makeResult(0x800A0009u), "Subscript out of range"},
        {"not implemented by the service", [&] { existing.get(id::job::kErrorRetryCount); },
         com::hr::kNotImplemented, "Not implemented"},
        {"priority the service refuses", [&] { existing.put(id::job::kPriority, I4(7)); },
         com::hr::kInvalidArgument, "The parameter is incorrect."},
        {"another computer",
         [&] { schedule_.put(id::schedule::kTargetComputer, Text(u"\\\\ELSEWHERE")); },
         com::makeResult(0x80070035u), "The network path was not found."},
    };
    for (const auto& c : cases) {
        auto [code, description] = Error(c.call);
        EXPECT_EQ(code, c.code) << c.what;
        EXPECT_EQ(description, c.description) << c.what;
    }
    EXPECT_EQ(Count(), 2);

    // A program that is not there fails the run with the service's code.
    existing.put(id::job::kApplicationName, Text(u"C:\\Program Files\\Quorvane\\missing.exe"));
    existing.call(id::job::kSave);
    EXPECT_EQ(Error([&] { existing.call(id::job::kRun); }).first, com::hr::kFileNotFound);
}

TEST_F(ClientTest, TypeSpecificTriggerPropertiesFollowTheTriggerType) {
    auto job = Create(u"Triggers");
    com::DispatchDriver triggers(com::Ptr<com::Dispatch>(job.get(id::job::kTriggers).dispatch()));
    com::DispatchDriver trigger(
        com::Ptr<com::Dispatch>(triggers.call(id::triggers::kAdd).dispatch()));

    struct Property {
        const char* name;
        com::DispId id;
        std::int32_t value;
        std::vector<std::int32_t> types;  // the trigger types it works for
    };
    const Property properties[] = {
        {"DaysInterval", id::trigger::kDaysInterval, 3, {taskclock::ttDaily}},
        {"Day", id::trigger::kDay, 0x4001, {taskclock::ttMonthlyDate}},
        {"Months",
         id::trigger::kMonths,
         taskclock::tmMarch | taskclock::tmMay,
         {taskclock::ttMonthlyDate, taskclock::ttMonthlyWeekDay}},
        {"DaysOfTheWeek",
         id::trigger::kDaysOfTheWeek,
         taskclock::tdMonday | taskclock::tdFriday,
         {taskclock::ttWeekly, taskclock::ttMonthlyWeekDay}},
        {"Week", id::trigger::kWeek, taskclock::twLast, {taskclock::ttMonthlyWeekDay}},
        {"WeeksInterval", id::trigger::kWeeksInterval, 2, {taskclock::ttWeekly}},
    };
    for (std::int32_t type = taskclock::ttOnce; type <= taskclock::ttAtLogon; ++type) {
        trigger.put(id::trigger::kTriggerType, I4(type));
        for (const auto& p : properties) {
            bool works = std::find(p.types.begin(), p.types.end(), type) != p.types.end();
            auto put = Error([&] { trigger.put(p.id, I4(p.value)); });
            auto get = Error([&] { trigger.get(p.id); });
            if (works) {
                EXPECT_EQ(put.first, com::hr::kOk) << p.name << " of type " << type;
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
    auto job = Create(u"Dates");
    com::DispatchDriver triggers(com::Ptr<com::Dispatch>(job.get(id::job::kTriggers).dispatch()));
    com::DispatchDriver trigger(
        com::Ptr<com::Dispatch>(triggers.call(id::triggers::kAdd).dispatch()));

    // No end date: all end fields 0, read by the date-serial rule.
    com::Variant endText;
    ASSERT_EQ(com::changeType(trigger.get(id::trigger::kEndDay), com::VarType::String, endText),
              com::hr::kOk);
    EXPECT_EQ(endText.stringView(), u"11/30/1999");

    // A begin date keeps its day only; a start time its hour and minute.
    trigger.put(id::trigger::kBeginDay, Variant::fromString(u"2004-01-31 18:20"));
    com::Variant beginText;
    com::changeType(trigger.get(id::trigger::kBeginDay), com::VarType::String, beginText);
    EXPECT_EQ(beginText.stringView(), u"1/31/2004");
    trigger.put(id::trigger::kStartTime, Variant::fromString(u"14:35:50"));
    com::Variant startText;
    com::changeType(trigger.get(id::trigger::kStartTime), com::VarType::String, startText);
    EXPECT_EQ(startText.stringView(), u"2:35:00 PM");
    EXPECT_DOUBLE_EQ(trigger.get(id::trigger::kStartTime).date(), (14 * 60 + 35) / 1440.0);

    trigger.call(id::trigger::kUpdate);
    EXPECT_EQ(trigger.get(id::trigger::kText).stringView(),
              u"At 2:35 PM every day, starting 1/31/2004");
}

// A client that inspects the objects (an object browser, a late-bound caller) finds what the
// type library holds: each object's interface with its name and id, the library, and the
// members with their dispatch ids.
TEST_F(ClientTest, ObjectsDescribeTheirInterfacesAndTheTypeLibrary) {
    auto created = Create(u"Inspected");
    auto triggers = com::DispatchDriver(
        com::Ptr<com::Dispatch>(created.get(id::job::kTriggers).dispatch()));
    auto trigger =
        com::DispatchDriver(com::Ptr<com::Dispatch>(triggers.call(id::triggers::kAdd).dispatch()));

    auto describe = [](const com::DispatchDriver& object) {
        std::uint32_t count = 0;
        EXPECT_EQ(object.get()->typeInfoCount(&count), com::hr::kOk);
        EXPECT_EQ(count, 1u);
        com::Unknown* raw = nullptr;
        EXPECT_EQ(object.get()->typeInfo(1, &raw), com::hr::kBadIndex);
        EXPECT_EQ(object.get()->typeInfo(0, &raw), com::hr::kOk);
        com::Ptr<com::Unknown> unknown = com::Ptr<com::Unknown>::adopt(raw);
        return unknown ? unknown.as<com::TypeInfo>() : com::Ptr<com::TypeInfo>();
    };
    const std::uint16_t flags = com::type_flag::kHidden | com::type_flag::kDual |
                                com::type_flag::kNonExtensible | com::type_flag::kOleAutomation;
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
        ASSERT_EQ(info->attributes(&type), com::hr::kOk);
        EXPECT_EQ(type.name, c.name);
        EXPECT_EQ(type.id, c.iid);
        EXPECT_EQ(type.flags, flags);
        EXPECT_EQ(type.memberCount, c.members);
        com::LibraryAttributes library;
        ASSERT_EQ(info->library(&library), com::hr::kOk);
        EXPECT_EQ(library.name, u"TaskScheduler");
        EXPECT_EQ(library.id, taskclock::kLibraryId);
        EXPECT_EQ(library.helpString, u"Quorvane Task Scheduler Class v1.1");
        EXPECT_EQ(library.majorVersion, 1);
        EXPECT_EQ(library.minorVersion, 0);
        EXPECT_EQ(library.locale, 1033u);
        // Every member the description lists is the one the object calls by that name.
        for (std::uint32_t i = 0; i < type.memberCount; ++i) {
            com::MemberAttributes member;
            ASSERT_EQ(info->member(i, &member), com::hr::kOk);
            const char16_t* names[] = {member.name.c_str()};
            com::DispId id = com::dispid::kUnknown;
            EXPECT_EQ(c.object->get()->idsOfNames(names, 1, &id), com::hr::kOk);
            EXPECT_EQ(id, member.id) << com::toUtf8(member.name);
            EXPECT_EQ(member.hidden, member.id == com::dispid::kNewEnum);
        }
        com::MemberAttributes past;
        EXPECT_EQ(info->member(type.memberCount, &past), com::hr::kBadIndex);
    }

    // _Schedule in full: names, ids and kinds in the interface's order.
    auto info = describe(schedule_);
    ASSERT_TRUE(info);
    const std::vector<std::tuple<std::u16string, com::DispId, std::uint16_t>> expected = {
        {u"CreateTask", 0x60030002, com::invoke_kind::kMethod},
        {u"NewEnum", -4, com::invoke_kind::kMethod},
        {u"Refresh", 0x60030003, com::invoke_kind::kMethod},
        {u"Delete", 0x60030004, com::invoke_kind::kMethod},
        {u"Job", 0, com::invoke_kind::kPropertyGet},
        {u"TargetComputer", 0x68030001, com::invoke_kind::kPropertyGet},
        {u"TargetComputer", 0x68030001, com::invoke_kind::kPropertyPut},
        {u"Count", 0x68030000, com::invoke_kind::kPropertyGet},
    };
    std::vector<std::tuple<std::u16string, com::DispId, std::uint16_t>> listed;
    for (std::uint32_t i = 0;; ++i) {
        com::MemberAttributes member;
        if (info->member(i, &member) != com::hr::kOk) {
            break;
        }
        listed.emplace_back(member.name, member.id, member.kind);
    }
    EXPECT_EQ(listed, expected);
    const char16_t* names[] = {u"targetcomputer"};
    com::DispId targetComputer = 0;
    EXPECT_EQ(info->idsOfNames(names, 1, &targetComputer), com::hr::kOk);
    EXPECT_EQ(targetComputer, 0x68030001);

    // The description stays readable after the object is gone.
    schedule_.release();
    com::TypeAttributes type;
    EXPECT_EQ(info->attributes(&type), com::hr::kOk);
    EXPECT_EQ(type.name, u"_Schedule");
}
