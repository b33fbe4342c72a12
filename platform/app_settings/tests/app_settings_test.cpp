/*
 * Checks the settings store against the registry of a TempMachine, which each test creates first.
 * The cases cover a round trip with fallbacks and an empty text, names that must be refused, and a
 * user hive that cannot be written. Where the place and type of a value matter, the registry key
 * is opened directly instead of going through read.
 */
#include "platform/app_settings.h"

#include <gtest/gtest.h>

#include "platform/registry.h"
#include "platform/testing/temp_machine.h"

namespace settings = platform::app_settings;
namespace registry = platform::registry;
using platform::testing::TempMachine;

TEST(AppSettings, KeepsTextsPerUserUnderTheRuntimesKey) {
    TempMachine m;
    EXPECT_EQ(settings::read("Verdimar", "Language", "Name", "English.ini"), "English.ini");
    EXPECT_EQ(settings::read("Verdimar", "Language", "Name"), "");

    ASSERT_EQ(settings::write("Verdimar", "Language", "Name", "Arabic.ini"),
              registry::Status::Success);
    // Application, section and key are found in another letter case than the one they were written
    // in.
    EXPECT_EQ(settings::read("VERDIMAR", "language", "NAME", "English.ini"), "Arabic.ini");
    ASSERT_EQ(settings::write("Verdimar", "Language", "Name", ""), registry::Status::Success);
    // The stored empty text wins over the fallback, unlike the missing value at the start of the
    // test.
    EXPECT_EQ(settings::read("Verdimar", "Language", "Name", "English.ini"), "");

    // The path is spelled out rather than taken from keyPath, so a changed base key fails here.
    registry::Key stored = registry::root(registry::Root::CurrentUser)
                               .open("Software\\VB and VBA Program Settings\\Verdimar\\Language");
    ASSERT_TRUE(stored);
    registry::Value value;
    ASSERT_EQ(stored.readValue("Name", value), registry::Status::Success);
    EXPECT_EQ(value.type, registry::ValueType::String);
    // Another user of the machine has settings of their own.
    EXPECT_TRUE(registry::root(registry::Root::LocalMachine)
                    .open("Software\\VB and VBA Program Settings")
                    .status() == registry::Status::FileNotFound);
}

TEST(AppSettings, RefusesNamesThatWouldLeaveTheSection) {
    TempMachine m;
    // Each row breaks one rule and leaves the other two names valid.
    const char* names[][3] = {
        {"", "S", "K"}, {"A", "", "K"}, {"A", "S", ""}, {"A\\B", "S", "K"}, {"A", "..\\S", "K"}};
    for (auto& n : names) {
        EXPECT_EQ(settings::write(n[0], n[1], n[2], "v"), registry::Status::InvalidParameter)
            << n[0] << "|" << n[1] << "|" << n[2];
        EXPECT_EQ(settings::read(n[0], n[1], n[2], "fallback"), "fallback");
    }
}

TEST(AppSettings, AReadOnlyHiveIsReported) {
    TempMachine m;
    registry::current().setReadOnly(registry::Root::CurrentUser, true);
    EXPECT_EQ(settings::write("Verdimar", "Language", "Name", "x.ini"),
              registry::Status::AccessDenied);
    registry::current().setReadOnly(registry::Root::CurrentUser, false);
}
