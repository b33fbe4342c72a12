// The shredder installed on a temporary machine as its installer leaves it: the program and
// its language file in its program folder, its first settings, and its context-menu handler
// beside it, registered by itself (so starts show no notice about it) unless left out.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/com.h"
#include "platform/com_server.h"
#include "platform/registry.h"
#include "platform/testing/temp_machine.h"

namespace wipewell::testing {

inline constexpr const char* kInstalledFolder = "C:\\Program Files\\Quorvane\\Grellon";
inline constexpr const char* kInstalledProgram =
    "C:\\Program Files\\Quorvane\\Grellon\\wipewell.exe";

enum class MenuHandler { Installed, Missing };

inline void InstallShredder(const platform::testing::TempMachine& machine,
                            MenuHandler handler = MenuHandler::Installed) {
    const std::filesystem::path folder = machine.host(kInstalledFolder);
    std::filesystem::create_directories(folder / "Lang");
    std::filesystem::copy_file(QV_WIPEWELL_PROGRAM, folder / "wipewell.exe");
    std::filesystem::copy_file(std::filesystem::path(QV_WIPEWELL_DATA) / "Lang" / "English.ini",
                               folder / "Lang" / "English.ini");
    const platform::registry::Key profile =
        platform::registry::root(platform::registry::Root::CurrentUser)
            .create("Software\\Quorvane Grellon\\Shredder");
    profile.setString("AppPath", kInstalledFolder);
    profile.setString("Language", "English");
    if (handler == MenuHandler::Missing) {
        return;
    }
    std::filesystem::copy_file(QV_WIPEWELLMENU_LIBRARY, folder / "wipewellmenu.dll");
    platform::com::HResult loaded = platform::com::hr::fail;
    auto server = platform::com::Library::load(folder / "wipewellmenu.dll", loaded);
    ASSERT_TRUE(server) << platform::com::describe(loaded);
    auto registerServer = server->entryPoint<platform::com::entry::RegisterServer>(
        platform::com::entry::registerServer);
    ASSERT_NE(registerServer, nullptr);
    ASSERT_EQ(registerServer(), platform::com::hr::ok);
}

}  // namespace wipewell::testing
