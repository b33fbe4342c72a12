// The setup tool with the suite's own install table and built files: what it lays down works
// as the programs expect.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "platform/com_dispatch.h"
#include "platform/com_server.h"
#include "platform/process.h"
#include "platform/registry.h"
#include "platform/testing/temp_machine.h"
#include "platform/ui/module_resources.h"
#include "taskclock/taskclock.h"

namespace com = platform::com;
namespace registry = platform::registry;

namespace {

std::string RunSetup(const std::filesystem::path& root, int& status) {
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
    std::string out = RunSetup(machine.root(), status);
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
    ASSERT_EQ(com::createInstance("TaskScheduler.Schedule", schedule), com::hr::kOk);
    ASSERT_TRUE(schedule);

    // A second run registers again and changes nothing else.
    out = RunSetup(machine.root(), status);
    EXPECT_EQ(status, 0) << out;
}

// The Windows folder holds the help program whose hand cursor the hyperlinks load.
TEST(InstalledMachine, TheHelpProgramCarriesTheHandCursor) {
    platform::testing::TempMachine machine;
    int status = 0;
    std::string out = RunSetup(machine.root(), status);
    ASSERT_EQ(status, 0) << out;
    std::string error;
    auto hand = platform::ui::loadModuleCursor(machine.host("C:\\WINDOWS\\winhlp32.exe"), 106,
                                               &error);
    ASSERT_NE(hand, nullptr) << error;
    EXPECT_EQ(hand->image.size(), (platform::ui::Size{32, 32}));
    EXPECT_EQ(hand->hotSpot, (platform::ui::Point{5, 0}));
}

// The machine's browser is registered under App Paths, where programs look it up; given a web
// address it has the desktop's own browser show it, through the desktop's URL handler (a
// stand-in first on its PATH that records what it was given). A file of the machine is not
// handed on.
TEST(InstalledMachine, TheBrowserIsRegisteredAndHandsWebAddressesToTheDesktop) {
    platform::testing::TempMachine machine;
    int status = 0;
    const std::string out = RunSetup(machine.root(), status);
    ASSERT_EQ(status, 0) << out;
    platform::machine::reset();
    const std::string browser = "C:\\Program Files\\Internet Explorer\\iexplore.exe";
    EXPECT_EQ(registry::root(registry::Root::LocalMachine)
                  .open("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\IEXPLORE.EXE")
                  .getString("", ""),
              browser);

    const std::filesystem::path bin = machine.root() / "bin";
    const std::filesystem::path record = machine.root() / "opened.txt";
    std::filesystem::create_directories(bin);
    std::ofstream(bin / "xdg-open") << "#!/bin/sh\nprintf '%s\\n' \"$@\" >> '" << record.string()
                                    << "'\n";
    std::filesystem::permissions(bin / "xdg-open", std::filesystem::perms::owner_all);
    const char* path = std::getenv("PATH");
    platform::process::StartOptions options;
    options.environment = {{"PATH", bin.string() + ":" + (path != nullptr ? path : "")}};
    options.standardInput = "/dev/null";  // its user closes it at once
    options.standardOutput = machine.root() / "browser.txt";
    const auto browse = [&](const std::string& target) {
        std::error_code error;
        platform::process::Process p =
            platform::process::startProgram(browser, {target}, error, options);
        ASSERT_TRUE(p.valid()) << error.message();
        EXPECT_EQ(p.wait(), 0);
    };
    machine.writeFile("C:\\page.htm", "<html></html>");
    browse("C:\\page.htm");
    browse("http://www.quorvane.example/");
    std::string opened;
    for (int i = 0; i < 300 && opened.empty(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        std::getline(std::ifstream(record), opened, '\0');
    }
    EXPECT_EQ(opened, "http://www.quorvane.example/\n");
}

// A shred job scheduled as the shredder schedules it: a task of the scheduler that starts
// wipewell.exe with its switches. Run, it shreds the file and logs the run.
TEST(InstalledMachine, AScheduledShredJobRunsTheShredder) {
    namespace id = taskclock::dispid;
    platform::testing::TempMachine machine;
    int status = 0;
    std::string out = RunSetup(machine.root(), status);
    ASSERT_EQ(status, 0) << out;
    platform::machine::reset();
    const std::string folder = "C:\\Program Files\\Quorvane\\Grellon";
    machine.writeFile("C:\\Old\\secret.doc", std::string(100000, 'S'));
    machine.writeFile("C:\\Old\\keep.doc", "keep");

    com::Ptr<com::Dispatch> object;
    ASSERT_EQ(com::createInstance("TaskScheduler.Schedule", object), com::hr::kOk);
    com::DispatchDriver schedule(object);
    com::DispatchDriver job(com::Ptr<com::Dispatch>(
        schedule.call(id::schedule::kCreateTask, {com::Variant::fromString(u"Nightly shred")})
            .dispatch()));
    job.put(id::job::kCreator, com::Variant::fromString(u"Quorvane Grellon"));
    job.put(id::job::kApplicationName,
            com::Variant::fromString(u"C:\\Program Files\\Quorvane\\Grellon\\wipewell.exe"));
    job.put(id::job::kCommandLine,
            com::Variant::fromString(
                u"\"/s\" \"Nightly shred\" \"/O0\" \"/F0\" \"/R0\" \"C:\\Old\\secret.doc\""));
    job.call(id::job::kSave, {com::Variant::fromString(u"")});
    ASSERT_TRUE(std::filesystem::exists(machine.host("C:\\Old\\secret.doc")));
    job.call(id::job::kRun);

    // The scheduler starts the shredder on its own; wait for its report.
    const std::filesystem::path log = machine.host(folder + "\\log.txt");
    for (int i = 0;
         i < 600 && machine.readFile(folder + "\\log.txt").find("Success") == std::string::npos;
         ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_EQ(machine.readFile(folder + "\\log.txt"),
              "Task Name: Nightly shred\r\n\r\nSuccess\r\n\r\n");
    EXPECT_FALSE(std::filesystem::exists(machine.host("C:\\Old\\secret.doc")));
    EXPECT_EQ(machine.readFile("C:\\Old\\keep.doc"), "keep");
}
