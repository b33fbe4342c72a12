// Lays down a temporary machine with the setup tool, as a user installs the suite: the
// programs under their system names, their data and their first registry values.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <system_error>

#include "platform/machine.h"
#include "platform/process.h"
#include "platform/testing/temp_machine.h"

namespace platform::testing {

// Runs `setupProgram` (the built quorvane-setup) on the machine's root and reloads the
// machine it laid down; fails the test when the tool fails.
inline void layDownWithSetup(const TempMachine& machine,
                             const std::filesystem::path& setupProgram) {
    std::error_code error;
    process::Process setup =
        process::start(setupProgram, {"--root", machine.root().string()}, error);
    ASSERT_TRUE(setup.valid()) << error.message();
    ASSERT_EQ(setup.waitFor(std::chrono::minutes(2)).value_or(-1), 0);
    machine::reset();
}

}  // namespace platform::testing
