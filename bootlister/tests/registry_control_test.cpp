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
    control.setRootKey(RegistryControl::kLocalMachine);
    control.setKeyPath("Software\\Test");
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
        control.setValueName(c.name);
        reg::Status status = reg::Status::InvalidHandle;
        EXPECT_EQ(control.Read(&status), c.text) << c.name;
        EXPECT_EQ(status, c.status) << c.name;
    }

    control.setValueName("Text");
    EXPECT_EQ(control.Delete(), reg::Status::Success);
    EXPECT_EQ(control.Delete(), reg::Status::FileNotFound);

    // Writing creates the key when it is missing.
    control.setRootKey(RegistryControl::kCurrentUser);
    control.setKeyPath("Software\\Microsoft\\Windows\\CurrentVersion\\RunServices");
    control.setValueName("New");
    control.setValueData("C:\\new.exe");
    ASSERT_EQ(control.Write(), reg::Status::Success);
    EXPECT_EQ(reg::root(reg::Root::CurrentUser)
                  .open("Software\\Microsoft\\Windows\\CurrentVersion\\RunServices")
                  .readString("New"),
              "C:\\new.exe");

    control.setRootKey(0x80000004);  // not a root this control knows
    EXPECT_EQ(control.Write(), reg::Status::InvalidHandle);
    EXPECT_EQ(control.Read(), "");
    EXPECT_EQ(RegistryControl::rootOf(0x80000002), reg::Root::LocalMachine);
    EXPECT_EQ(RegistryControl::rootKeyOf(reg::Root::ClassesRoot), 0x80000000u);
}

TEST(RegistryControl, AnswersItsDispatchIdentifiers) {
    namespace com = platform::com;
    namespace id = registry_dispid;
    platform::testing::TempMachine m;
    com::Ptr<RegistryControlObject> object = com::make<RegistryControlObject>();
    com::DispatchDriver control(com::Ptr<com::Dispatch>(object.get()));

    control.put(id::rootKey, com::Variant::fromI4(static_cast<std::int32_t>(0x80000002)));
    control.put(id::keyPath,
                com::Variant::fromUtf8("Software\\Microsoft\\Windows\\CurrentVersion\\Run"));
    control.put(id::valueName, com::Variant::fromUtf8("Tool"));
    control.put(id::valueData, com::Variant::fromUtf8("C:\\tool.exe /q"));
    EXPECT_EQ(object->control().rootKey(), 0x80000002u);
    EXPECT_EQ(control.get(id::keyPath).stringView(),
              u"Software\\Microsoft\\Windows\\CurrentVersion\\Run");

    control.call(id::write);
    EXPECT_EQ(reg::root(reg::Root::LocalMachine)
                  .open("Software\\Microsoft\\Windows\\CurrentVersion\\Run")
                  .readString("Tool"),
              "C:\\tool.exe /q");
    EXPECT_EQ(control.call(id::read).stringView(), u"C:\\tool.exe /q");

    control.call(id::remove);
    EXPECT_EQ(control.call(id::read).stringView(), u"");  // gone: read as empty
    try {
        control.call(id::remove);
        ADD_FAILURE() << "deleting a value that is not there succeeded";
    } catch (const com::DispatchError& e) {
        EXPECT_EQ(e.code(), com::fromSystemError(2));
        EXPECT_EQ(e.source(), "Registry.Reg");
    }

    // Members by name, and what the control does not have.
    const char16_t* name = u"readvalue";
    com::DispId found = 0;
    EXPECT_EQ(object->idsOfNames(&name, 1, &found), com::hr::ok);
    EXPECT_EQ(found, id::read);
    com::CallOutcome missing = com::invoke(*object, 0x60030001, com::invokeKind::method, {});
    EXPECT_EQ(missing.result, com::hr::memberNotFound);
}

}  // namespace
}  // namespace bootlister
