// The setup tool with the suite's own install table and built files: what it lays down works
// as the programs expect.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "platform/com_dispatch.h"
#include "platform/com_server.h"
#include "platform/registry.h"
#include "platform/testing/temp_machine.h"

namespace com = platform::com;
namespace registry = platform::registry;

namespace {

std::string runSetup(const std::filesystem::path& root, int& status) {
    std::string command = std::string(QV_SETUP_PROGRAM) + " --root '" + root.string() + "' 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    std::string out;
    char buffer[512];
    while (pipe != nullptr && std::fgets(buffer, sizeof buffer, pipe) != nullptr) {
        out += buffer;
    }
    status = pipe != nullptr ? ::pclose(pipe) : -1;
    return out;
}

}  // namespace

TEST(InstalledMachine, TheSchedulerLibraryIsInstalledRegisteredAndCreatable) {
    platform::testing::TempMachine machine;
    int status = 0;
    std::string out = runSetup(machine.root(), status);
    ASSERT_EQ(status, 0) << out;
    EXPECT_NE(out.find("registered C:\\WINDOWS\\system32\\taskclock.dll"), std::string::npos)
        << out;
    platform::machine::reset();

    auto classes = registry::root(registry::Root::ClassesRoot);
    const std::string clsid = classes.open("TaskScheduler.Schedule\\CLSID").getString("", "");
    ASSERT_FALSE(clsid.empty());
    EXPECT_EQ(classes.open("CLSID\\" + clsid + "\\InprocServer32").getString("", ""),
              "C:\\WINDOWS\\system32\\taskclock.dll");

    com::Ptr<com::Dispatch> schedule;
    ASSERT_EQ(com::createInstance("TaskScheduler.Schedule", schedule), com::hr::ok);
    ASSERT_TRUE(schedule);

    // A second run registers again and changes nothing else.
    out = runSetup(machine.root(), status);
    EXPECT_EQ(status, 0) << out;
}
