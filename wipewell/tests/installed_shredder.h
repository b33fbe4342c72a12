// The shredder as its installer leaves it on a machine: wipewell.exe and the English language
// file in its program folder, the first values of its profile, and the task scheduler library
// in the system folder, registered by itself.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "platform/com.h"
#include "platform/com_server.h"
#include "platform/registry.h"
#include "platform/testing/temp_machine.h"

namespace wipewell::testing {

inline constexpr const char* kProgramFolder = "C:\\Program Files\\Quorvane\\Grellon";
inline constexpr const char* kProgram = "C:\\Program Files\\Quorvane\\Grellon\\wipewell.exe";

inline void InstallShredder(const platform::testing::TempMachine& machine) {
    namespace com = platform::com;
    std::filesystem::create_directories(machine.host(kProgramFolder) / "Lang");
    std::filesystem::copy_file(QV_WIPEWELL_PROGRAM, machine.host(kProgram));
    std::filesystem::copy_file(std::filesystem::path(QV_WIPEWELL_DATA) / "Lang" / "English.ini",
                               machine.host(kProgramFolder) / "Lang" / "English.ini");
    platform::registry::Key profile = platform::registry::root(platform::registry::Root::CurrentUser)
                                          .create("Software\\Quorvane Grellon\\Shredder");
    profile.setString("AppPath", kProgramFolder);
    profile.setString("Language", "English");

    const auto system = machine.host("C:\\WINDOWS\\system32");
    std::filesystem::create_directories(system);
    std::filesystem::copy_file(QV_TASKCLOCK_LIBRARY, system / "taskclock.dll");
    com::HResult loaded = com::hr::fail;
    std::shared_ptr<com::Library> library = com::Library::load(system / "taskclock.dll", loaded);
    ASSERT_EQ(loaded, com::hr::ok);
    auto registerServer =
        library->entryPoint<com::entry::RegisterServer>(com::entry::registerServer);
    ASSERT_NE(registerServer, nullptr);
    ASSERT_EQ(registerServer(), com::hr::ok);
}

}  // namespace wipewell::testing
