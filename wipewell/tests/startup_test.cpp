// Start-up's component-runtime and kernel32 steps failing, each through its fault switch.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "platform/com_thread.h"
#include "platform/system_library.h"
#include "platform/testing/scripted_host.h"
#include "platform/testing/temp_machine.h"
#include "platform/ui/host.h"
#include "wipewell/shredder_app.h"

namespace wipewell {
namespace {

namespace com = platform::com;
namespace machine = platform::machine;

TEST(StartupTest, FailingStepsShowTheirTextAndStopStartUp) {
    struct Case {
        const char* what;
        int step;  // the failing step of start-up's order
        machine::LibraryFaultHook libraryFault;
        const char* text;
        int exitCode;
    };
    const auto missing = [](std::initializer_list<std::string_view> functions) {
        std::vector<std::string_view> names(functions);
        return [names](std::string_view, std::string_view function) {
            return std::find(names.begin(), names.end(), function) != names.end();
        };
    };
    const Case cases[] = {
        {"component runtime", 10, {}, "COM Library init failed.", kAbnormalEndExitCode},
        {"kernel32", 14, missing({""}), "Could not access KERNEL32.DLL", 1},
        {"free space", 15, missing({"GetDiskFreeSpaceExA", "GetDiskFreeSpaceA"}),
         "Unable to access required functions in kernel32.dll", 1},
        {"64-bit seek", 18, missing({"SetFilePointerEx"}),
         "Unable to access required functions in kernel32.dll", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        platform::testing::TempMachine temp(machine::versions::windowsXp());
        platform::ui::ScriptedHost host([](const std::string& what) { ADD_FAILURE() << what; });
        platform::ui::ScopedHost hostGuard(host);
        if (c.step > 12) {
            host.answerMessageBox(1, "taskclock.dll");  // the scheduler library is not installed
        }
        host.answerMessageBox(1, c.text);
        std::optional<com::ScopedThreadInitFault> comFault;
        if (c.step == 10) {
            comFault.emplace([] { return com::hr::kOutOfMemory; });
        }
        machine::ScopedLibraryFault libraryFault(c.libraryFault);

        CShredderApp app;
        EXPECT_EQ(app.Run(), c.exitCode);
        ASSERT_EQ(host.calls().size(), c.step > 12 ? 2u : 1u);
        EXPECT_EQ(host.calls().back().text, c.text);
        EXPECT_EQ(host.calls().back().style, box::kIconError);
        EXPECT_FALSE(com::threadInitialized()) << "exit undoes the initialisation";
        EXPECT_FALSE(app.m_hKernel32) << "exit frees kernel32";
        // The steps before the failing one ran, those after it did not: the protected
        // folders come next after the runtime, the drives and the user's identifier before
        // the seek look-up.
        EXPECT_EQ(app.m_ProtectedFolders.empty(), c.step < 11);
        EXPECT_EQ(app.m_DriveList.empty(), c.step < 16);
        EXPECT_EQ(app.m_strUserSid.empty(), c.step < 17);
    }
}

}  // namespace
}  // namespace wipewell
