// Lays the shredder's context-menu handler down beside the program, registered as its
// installer leaves it, so that starts of wipewell.exe find it and show no notice.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/com.h"
#include "platform/com_server.h"
#include "platform/testing/temp_machine.h"

namespace wipewell::testing {

inline void InstallMenuHandler(const platform::testing::TempMachine& machine,
                               const std::string& programFolder) {
    const std::filesystem::path library = machine.host(programFolder + "\\wipewellmenu.dll");
    std::filesystem::copy_file(QV_WIPEWELLMENU_LIBRARY, library,
                               std::filesystem::copy_options::overwrite_existing);
    platform::com::HResult loaded = platform::com::hr::fail;
    auto server = platform::com::Library::load(library, loaded);
    ASSERT_TRUE(server) << platform::com::describe(loaded);
    auto registerServer = server->entryPoint<platform::com::entry::RegisterServer>(
        platform::com::entry::registerServer);
    ASSERT_NE(registerServer, nullptr);
    ASSERT_EQ(registerServer(), platform::com::hr::ok);
}

}  // namespace wipewell::testing
