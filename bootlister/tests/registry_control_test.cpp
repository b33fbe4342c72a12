#include "bootlister/registry_control.h"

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

}  // namespace
}  // namespace bootlister
