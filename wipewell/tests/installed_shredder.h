// The shredder as its installer leaves it on a machine: wipewell.exe and the English language
// file in its program folder, the first values of its profile, the task scheduler library in
// the system folder and the context-menu handler beside the program, each registered by
// itself (so starts show no notice about them); the handler can be left out.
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

enum class MenuHandler { Installed, Missing };

// Loads an in-process server from `file` and lets it register itself.
inline void RegisterServer(const std::filesystem::path& file) {
    namespace com = platform::com;
    com::HResult loaded = com::hr::kFail;
    std::shared_ptr<com::Library> library = com::Library::load(file, loaded);
    ASSERT_TRUE(library) << com::describe(loaded);
    auto registerServer =
        library->entryPoint<com::entry::RegisterServer>(com::entry::kRegisterServer);
    ASSERT_NE(registerServer, nullptr);
    ASSERT_EQ(registerServer(), com::hr::kOk);
}

inline void InstallShredder(const platform::testing::TempMachine& machine,
                            MenuHandler handler = MenuHandler::Installed) {
    const std::filesystem::path folder = machine.host(kProgramFolder);
    std::filesystem::create_directories(folder / "Lang");
    std::filesystem::copy_file(QV_WIPEWELL_PROGRAM, folder / "wipewell.exe");
    std::filesystem::copy_file(std::filesystem::path(QV_WIPEWELL_DATA) / "Lang" / "English.ini",
                               folder / "Lang" / "English.ini");
    platform::registry::Key profile = platform::registry::root(platform::registry::Root::CurrentUser)
                                          .create("Software\\Quorvane Grellon\\Shredder");
    profile.setString("AppPath", kProgramFolder);
    profile.setString("Language", "English");

    const auto system = machine.host("C:\\WINDOWS\\system32");
    std::filesystem::create_directories(system);
    std::filesystem::copy_file(QV_TASKCLOCK_LIBRARY, system / "taskclock.dll");
    RegisterServer(system / "taskclock.dll");

    if (handler == MenuHandler::Installed) {
        std::filesystem::copy_file(QV_WIPEWELLMENU_LIBRARY, folder / "wipewellmenu.dll");
        RegisterServer(folder / "wipewellmenu.dll");
    }
}

}  // namespace wipewell::testing
