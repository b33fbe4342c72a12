#include "platform/process.h"
#include "platform/process_probe.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>

#include "platform/clock.h"
#include "platform/testing/temp_machine.h"
#include "platform/testing/temp_folder.h"

namespace proc = platform::process;
namespace fs = std::filesystem;
using Args = std::vector<std::string>;

namespace {

const fs::path kHelper = QV_TEST_HELPER;

// What the helper's "report" command wrote: every key with its values in order.
std::multimap<std::string, std::string> readReport(const fs::path& file) {
    std::multimap<std::string, std::string> out;
    std::ifstream in(file, std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
        std::size_t eq = line.find('=');
        out.emplace(line.substr(0, eq), line.substr(eq + 1));
    }
    return out;
}

std::string one(const std::multimap<std::string, std::string>& report, const std::string& key) {
    auto it = report.find(key);
    return it == report.end() ? "(missing)" : it->second;
}

Args all(const std::multimap<std::string, std::string>& report, const std::string& key) {
    Args out;
    auto [from, to] = report.equal_range(key);
    for (auto it = from; it != to; ++it) {
        out.push_back(it->second);
    }
    return out;
}

class ProcessTest : public ::testing::Test {
  protected:
    platform::testing::TempFolder temp_;
    fs::path reportFile_ = temp_.path() / "report.txt";

    proc::StartOptions options(std::vector<std::pair<std::string, std::string>> more = {}) {
        proc::StartOptions o;
        o.environment = {{"QV_REPORT_FILE", reportFile_.string()}};
        o.environment.insert(o.environment.end(), more.begin(), more.end());
        return o;
    }
};

TEST(CommandLine, SplitsAsTheDesktopRuntimeDoes) {
    struct Case {
        std::string line;
        Args args;
    };
    const Case cases[] = {
        {"", {}},
        {"   ", {}},
        {"a b  c", {"a", "b", "c"}},
        {"tab\tsep", {"tab", "sep"}},
        {"\"C:\\Program Files\\a b.txt\" \"D:\\c.txt\"",
         {"C:\\Program Files\\a b.txt", "D:\\c.txt"}},
        {"\"\"", {""}},
        {"a\"b c\"d", {"ab cd"}},
        {"\\\\server\\share\\", {"\\\\server\\share\\"}},
        {"a\\\\\"b c\"", {"a\\b c"}},
        {"a\\\"b", {"a\"b"}},
        {"a\\\\\\\"b", {"a\\\"b"}},
        {"\"a\"\"b\"", {"a\"b"}},
        {"\"open quote at the end", {"open quote at the end"}},
        {"/s \"Nightly\" /O2 \"C:\\x\" \"", {"/s", "Nightly", "/O2", "C:\\x", ""}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(proc::splitCommandLine(c.line), c.args) << c.line;
    }
}

TEST(CommandLine, JoinedArgumentsSplitBackUnchanged) {
    const Args cases[] = {
        {"plain", "C:\\Windows\\notepad.exe"},
        {"with blank", "", "tab\there"},
        {"\"quoted\"", "end\\", "end\\\\", "mid\\\"dle", "\\\\server\\share"},
        {"$(touch x)", ";", "|", "&&", "*", "'single'"},
    };
    for (const Args& args : cases) {
        EXPECT_EQ(proc::splitCommandLine(proc::joinCommandLine(args)), args);
    }
    EXPECT_EQ(proc::quoteArgument("plain"), "plain");
    EXPECT_EQ(proc::quoteArgument("a b"), "\"a b\"");
    EXPECT_EQ(proc::quoteArgument(""), "\"\"");
    // Where one argument needs quotes every one has them, so a reader that takes a line with
    // a quote as quoted items only loses none.
    EXPECT_EQ(proc::joinCommandLine({"/s", "Z:\\a b.txt", "Z:\\c.txt"}),
              R"("/s" "Z:\a b.txt" "Z:\c.txt")");
    EXPECT_EQ(proc::joinCommandLine({"/s", "Z:\\c.txt"}), R"(/s Z:\c.txt)");
}

TEST_F(ProcessTest, AnArgumentVectorReachesTheChildUnchangedWithoutAShell) {
    Args args{"report",         "two words",      "", "\"quoted\"", "back\\slash\\",
              "$(touch pwned)", "; touch pwned2", "*"};
    std::error_code ec;
    proc::StartOptions o = options({{"QV_EXIT_CODE", "7"}});
    o.workingFolder = temp_.path();
    proc::Process p = proc::start(kHelper, args, ec, o);
    ASSERT_TRUE(p) << ec.message();
    EXPECT_GT(p.id(), 0);
    EXPECT_EQ(p.wait(), 7);
    EXPECT_EQ(p.wait(), 7);
    EXPECT_FALSE(p.running());

    auto report = readReport(reportFile_);
    EXPECT_EQ(all(report, "arg"), args);
    EXPECT_EQ(one(report, "tail"), proc::joinCommandLine(args));
    EXPECT_EQ(one(report, "cwd"), fs::canonical(temp_.path()).string());
    EXPECT_EQ(one(report, "module"), kHelper.lexically_normal().string());
    EXPECT_FALSE(fs::exists(temp_.path() / "pwned"));
    EXPECT_FALSE(fs::exists(temp_.path() / "pwned2"));
}

TEST_F(ProcessTest, ARawCommandLineReachesTheChildAsItWasWritten) {
    struct Case {
        std::string tail;
        Args args;
    };
    const Case cases[] = {
        {"report \"C:\\Program Files\\a b.txt\" \"D:\\c.txt\"",
         {"report", "C:\\Program Files\\a b.txt", "D:\\c.txt"}},
        {"report   /s  \"Nightly\"  /O2 \"", {"report", "/s", "Nightly", "/O2", ""}},
        {"report recycle", {"report", "recycle"}},
    };
    for (const Case& c : cases) {
        std::error_code ec;
        proc::Process p = proc::startWithCommandLine(kHelper, c.tail, ec, options());
        ASSERT_TRUE(p) << ec.message();
        EXPECT_EQ(p.wait(), 0);
        auto report = readReport(reportFile_);
        EXPECT_EQ(one(report, "tail"), c.tail);
        EXPECT_EQ(all(report, "arg"), c.args);
    }
}

TEST_F(ProcessTest, ChildrenInheritTheMachineButNoForeignCommandLine) {
    ::setenv("QUORVANE_ROOT", "/tmp/machine-root", 1);
    ::setenv("QUORVANE_TIME_SCALE", "0.01", 1);
    ::setenv("QUORVANE_COMMAND_LINE", "report not this", 1);
    std::error_code ec;
    proc::Process p = proc::start(kHelper, {"report", "mine"}, ec, options());
    ::unsetenv("QUORVANE_ROOT");
    ::unsetenv("QUORVANE_TIME_SCALE");
    ::unsetenv("QUORVANE_COMMAND_LINE");
    ASSERT_TRUE(p) << ec.message();
    EXPECT_EQ(p.wait(), 0);
    auto report = readReport(reportFile_);
    EXPECT_EQ(one(report, "root"), "/tmp/machine-root");
    EXPECT_EQ(one(report, "scale"), "0.01");
    EXPECT_EQ(one(report, "cmdvar"), "-");
    EXPECT_EQ(one(report, "tail"), "report mine");

    // A command line that does not match the arguments is not taken for the child's own.
    p = proc::start(kHelper, {"report", "real"}, ec,
                    options({{"QUORVANE_COMMAND_LINE", "report forged"}}));
    ASSERT_TRUE(p);
    EXPECT_EQ(p.wait(), 0);
    EXPECT_EQ(one(readReport(reportFile_), "tail"), "report real");
}

TEST_F(ProcessTest, FailuresToStartAreReported) {
    fs::path notExecutable = temp_.path() / "data.txt";
    std::ofstream(notExecutable) << "text";
    struct Case {
        fs::path program;
        fs::path folder;
        std::errc expected;
    };
    const Case cases[] = {
        {"relative/program", {}, std::errc::invalid_argument},
        {temp_.path() / "missing.exe", {}, std::errc::no_such_file_or_directory},
        {notExecutable, {}, std::errc::permission_denied},
        {kHelper, temp_.path() / "no-folder", std::errc::not_a_directory},
    };
    for (const Case& c : cases) {
        std::error_code ec;
        proc::StartOptions o;
        o.workingFolder = c.folder;
        proc::Process p = proc::start(c.program, {"report"}, ec, o);
        EXPECT_FALSE(p) << c.program;
        EXPECT_EQ(ec, std::make_error_code(c.expected)) << c.program << ": " << ec.message();
    }
    std::error_code ec;
    EXPECT_FALSE(proc::start(kHelper, {std::string("nul\0byte", 8)}, ec));
    EXPECT_EQ(ec, std::make_error_code(std::errc::invalid_argument));
}

TEST_F(ProcessTest, WaitingWithATimeOutAndTerminating) {
    std::error_code ec;
    proc::Process p = proc::start(kHelper, {"sleep", "60000"}, ec);
    ASSERT_TRUE(p) << ec.message();
    {
        // A prescribed wait scaled to nothing returns at once.
        platform::clock::ScopedSource instant(
            std::make_unique<platform::clock::ManualSource>(platform::clock::WallTime{}, 0.0));
        EXPECT_FALSE(p.waitFor(std::chrono::hours(1)).has_value());
    }
    EXPECT_FALSE(p.waitFor(std::chrono::milliseconds(20)).has_value());
    EXPECT_TRUE(p.running());
    p.terminate();
    EXPECT_FALSE(p.running());
    EXPECT_EQ(p.wait(), 128 + 9);

    proc::Process quick = proc::start(kHelper, {"sleep", "1"}, ec);
    ASSERT_TRUE(quick);
    EXPECT_EQ(quick.waitFor(std::chrono::seconds(60)), 0);
}

TEST_F(ProcessTest, ProcessesAreProbedAndEndedByTheirId) {
    std::error_code ec;
    proc::Process p = proc::start(kHelper, {"sleep", "60000"}, ec);
    ASSERT_TRUE(p) << ec.message();
    const std::optional<std::uint64_t> started = proc::startTimeOf(p.id());
    ASSERT_TRUE(started);
    EXPECT_EQ(proc::startTimeOf(p.id()), started);
    EXPECT_TRUE(proc::startTimeOf(::getpid()));
    EXPECT_TRUE(proc::terminateProcess(p.id()));
    // Seen ended, and still there to be collected by its owner.
    EXPECT_EQ(proc::exitCodeOnceEnded(p.id()), 128 + 9);
    EXPECT_EQ(p.wait(), 128 + 9);
    EXPECT_FALSE(proc::startTimeOf(p.id()));
    for (std::int64_t id : {std::int64_t{0}, std::int64_t{-1}}) {
        EXPECT_FALSE(proc::startTimeOf(id));
        EXPECT_FALSE(proc::terminateProcess(id));
        EXPECT_FALSE(proc::exitCodeOnceEnded(id));
    }
}

TEST(ModulePath, NamesTheFileOfTheProgram) {
    fs::path self = proc::hostModulePath();
    EXPECT_TRUE(self.is_absolute());
    EXPECT_EQ(self.filename(), "platform_process_tests");
    static int marker = 0;
    EXPECT_EQ(proc::hostModulePathOf(&marker), self);
    EXPECT_EQ(proc::commandLineTail().find("platform_process_tests"), std::string::npos);
}

TEST_F(ProcessTest, ProgramsOfTheMachineAreStartedByTheirSystemPath) {
    platform::testing::TempMachine machine;
    fs::path installed = machine.host("C:\\Program Files\\Quorvane\\wipewell.exe");
    fs::create_directories(installed.parent_path());
    fs::copy_file(kHelper, installed);

    std::error_code ec;
    proc::StartOptions o = options();
    o.systemWorkingFolder = "C:\\WINDOWS";
    proc::Process p = proc::startProgramWithCommandLine("c:\\program files\\QUORVANE\\WipeWell.exe",
                                                        "report \"C:\\a b.txt\"", ec, o);
    ASSERT_TRUE(p) << ec.message();
    EXPECT_EQ(p.wait(), 0);
    auto report = readReport(reportFile_);
    EXPECT_EQ(one(report, "systemModule"), "C:\\Program Files\\Quorvane\\wipewell.exe");
    EXPECT_EQ(one(report, "cwd"), machine.host("C:\\WINDOWS").string());
    EXPECT_EQ(one(report, "root"), machine.root().string());
    EXPECT_EQ(all(report, "arg"), (Args{"report", "C:\\a b.txt"}));

    p = proc::startProgram("C:\\Program Files\\Quorvane\\wipewell.exe", {"report", "x"}, ec,
                           options());
    ASSERT_TRUE(p) << ec.message();
    EXPECT_EQ(p.wait(), 0);
    EXPECT_EQ(all(readReport(reportFile_), "arg"), (Args{"report", "x"}));

    EXPECT_FALSE(proc::startProgram("Q:\\nowhere.exe", {}, ec));
    EXPECT_EQ(ec, std::make_error_code(std::errc::no_such_file_or_directory));
    EXPECT_FALSE(proc::startProgram("C:\\Program Files\\missing.exe", {}, ec));
    EXPECT_EQ(ec, std::make_error_code(std::errc::no_such_file_or_directory));

    // This test program lies outside the machine's own drive, on the drive of the host's root.
    std::string self = proc::modulePath();
    EXPECT_EQ(self.rfind("Z:\\", 0), 0u) << self;
    EXPECT_EQ(self.substr(self.size() - 22), "platform_process_tests");
    static int marker = 0;
    EXPECT_EQ(proc::modulePathOf(&marker), self);
}

}  // namespace
