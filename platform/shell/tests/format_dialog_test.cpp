#include <gtest/gtest.h>

#include "platform/shell_format.h"
#include "platform/testing/temp_machine.h"

namespace shell = platform::shell;
using platform::testing::TempMachine;

TEST(FormatDialog, Placeholder) {
    TempMachine m;
    EXPECT_EQ(shell::formatWindowTitle('c'), "Format Local Disk (C:)");
}
