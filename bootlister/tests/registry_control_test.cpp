#include "bootlister/registry_control.h"
#include "bootlister/registry_control_object.h"

#include <gtest/gtest.h>

#include "platform/testing/temp_machine.h"

namespace bootlister {
namespace {

namespace reg = platform::registry;

TEST(RegistryControl, ReadsDeletesAndWritesTheNamedValue) {
    platform::testing::TempMachine m;
    reg::Key run = reg::root(reg::Root::LocalMachine).create("Software\\Test");
    run.setString("Text", "C:\\a.exe /x");
    run.setString("Expand", "%windir%\\b.exe", reg::ValueType::ExpandString);
    run.setDword("Number", 42);
    run.setValue("Binary", reg::ValueType::Binary, std::string("\x01\x02", 2));

    RegistryControl control;
    control.SetRootKey(RegistryControl::kLocalMachine);
    control.SetKeyPath("Software\\Test");
    struct Case {
        const char* name;
        const char* text;
        reg::Status status;
    };
    const Case cases[] = {
        {"text", "C:\\a.exe /x", reg::Status::Success},  // names without case
        {"Expand", "%windir%\\b.exe", reg::Status::Success},
        {"Number", "42", reg::Status::Success},
        {"Binary", "", reg::Status::Success},
        {"Missing", "", reg::Status::FileNotFound},
    };
    for (const Case& c : cases) {
        control.SetValueName(c.name);
        reg::Status status = reg::Status::InvalidHandle;
        EXPECT_EQ(control.Read(&status), c.text) << c.name;
        EXPECT_EQ(status, c.status) << c.name;
    }

    control.SetValueName("Text");
    EXPECT_EQ(control.Delete(), reg::Status::Success);
    EXPECT_EQ(control.Delete(), reg::Status::FileNotFound);

    // Writing creates the key when it is missing.
    control.SetRootKey(RegistryControl::kCurrentUser);
    control.SetKeyPath("Software\\Microsoft\\Windows\\CurrentVersion\\RunServices");
    control.SetValueName("New");
    control.SetValueData("C:\\new.exe");
    ASSERT_EQ(control.Write(), reg::Status::Success);
    EXPECT_EQ(reg::root(reg::Root::CurrentUser)
                  .open("Software\\Microsoft\\Windows\\CurrentVersion\\RunServices")
                  .readString("New"),
              "C:\\new.exe");

    control.SetRootKey(0x80000004);  // not a root this control knows
    EXPECT_EQ(control.Write(), reg::Status::InvalidHandle);
    EXPECT_EQ(control.Read(), "");
    EXPECT_EQ(RegistryControl::RootOf(0x80000002), reg::Root::LocalMachine);
    EXPECT_EQ(RegistryControl::RootKeyOf(reg::Root::ClassesRoot), 0x80000000u);
}

TEST(RegistryControl, AnswersItsDispatchIdentifiers) {
    namespace com = platform::com;
    namespace id = registry_dispid;
    platform::testing::TempMachine m;
    com::Ptr<RegistryControlObject> object = com::make<RegistryControlObject>();
    com::DispatchDriver control(com::Ptr<com::Dispatch>(object.get()));

    control.put(id::kRootKey, com::Variant::fromI4(static_cast<std::int32_t>(0x80000002)));
    control.put(id::kKeyPath,
                com::Variant::fromUtf8("Software\\Microsoft\\Windows\\CurrentVersion\\Run"));
    control.put(id::kValueName, com::Variant::fromUtf8("Tool"));
    control.put(id::kValueData, com::Variant::fromUtf8("C:\\tool.exe /q"));
    EXPECT_EQ(object->Control().RootKey(), 0x80000002u);
    EXPECT_EQ(control.get(id::kKeyPath).stringView(),
              u"Software\\Microsoft\\Windows\\CurrentVersion\\Run");

    control.call(id::kWrite);
    EXPECT_EQ(reg::root(reg::Root::LocalMachine)
                  .open("Software\\Microsoft\\Windows\\CurrentVersion\\Run")
                  .readString("Tool"),
              "C:\\tool.exe /q");
    EXPECT_EQ(control.call(id::kRead).stringView(), u"C:\\tool.exe /q");

    control.call(id::kRemove);
    EXPECT_EQ(control.call(id::kRead).stringView(), u"");  // gone: read as empty
    try {
        control.call(id::kRemove);
        ADD_FAILURE() << "deleting a value that is not there succeeded";
    } catch (const com::DispatchError& e) {
        EXPECT_EQ(e.code(), com::fromSystemError(2));
        EXPECT_EQ(e.source(), "Registry.Reg");
    }

    // Members by name, and what the control does not have.
    const char16_t* name = u"readvalue";
    com::DispId found = 0;
    EXPECT_EQ(object->idsOfNames(&name, 1, &found), com::hr::kOk);
    EXPECT_EQ(found, id::kRead);
    com::CallOutcome missing = com::invoke(*object, 0x60030001, com::invoke_kind::kMethod, {});
    EXPECT_EQ(missing.result, com::hr::kMemberNotFound);
}

}  // namespace
}  // namespace bootlister
