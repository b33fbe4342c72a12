#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/registry.h"
#include "platform/shell_open.h"
#include "platform/testing/temp_machine.h"

namespace shell = platform::shell;
namespace ui = platform::ui;
namespace reg = platform::registry;
using platform::testing::TempMachine;

namespace {

// A program that writes its arguments, one a line, then its working folder, into `record`
// once it has them all.
std::string recorderScript(const std::filesystem::path& record) {
    return "#!/bin/sh\nout='" + record.string() +
           "'\n: > \"$out.part\"\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> \"$out.part\"; done\n"
           "pwd >> \"$out.part\"\nmv \"$out.part\" \"$out\"\n";
}

void makeExecutable(const std::filesystem::path& path) {
    ASSERT_EQ(::chmod(path.c_str(), 0755), 0);
}

// The lines a recorder wrote, once it has written them; empty after a few seconds without.
std::optional<std::vector<std::string>> recorded(const std::filesystem::path& record) {
    for (int i = 0; i < 500; ++i) {
        if (std::filesystem::exists(record)) {
            std::ifstream in(record);
            std::vector<std::string> lines;
            for (std::string line; std::getline(in, line);) {
                lines.push_back(line);
            }
            return lines;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return std::nullopt;
}

// A machine with a stand-in URL handler first on PATH; each test's started programs write
// their records into the machine's root.
class ShellOpen : public ::testing::Test {
  protected:
    void SetUp() override {
        bin_ = machine_.root() / "bin";
        std::filesystem::create_directories(bin_);
        const char* path = std::getenv("PATH");
        oldPath_ = path != nullptr ? path : "";
        ::setenv("PATH", (bin_.string() + ":" + oldPath_).c_str(), 1);
    }
    void TearDown() override { ::setenv("PATH", oldPath_.c_str(), 1); }

    std::filesystem::path installUrlHandler() {
        const std::filesystem::path handler = bin_ / "xdg-open";
        std::ofstream(handler) << recorderScript(urlRecord());
        makeExecutable(handler);
        return handler;
    }
    // A program of the machine at `systemPath` that records how it was started.
    void installProgram(const std::string& systemPath) {
        machine_.writeFile(systemPath, recorderScript(programRecord()));
        makeExecutable(machine_.host(systemPath));
    }
    std::filesystem::path urlRecord() const { return machine_.root() / "url.record"; }
    std::filesystem::path programRecord() const { return machine_.root() / "program.record"; }

    static std::intptr_t open(const std::string& file, const std::string& parameters = {},
                              const std::string& folder = {}, const std::string& verb = "open") {
        ui::ShellRequest request;
        request.verb = verb;
        request.file = file;
        request.parameters = parameters;
        request.folder = folder;
        return shell::open(request);
    }

    TempMachine machine_;
    std::filesystem::path bin_;
    std::string oldPath_;
};

TEST_F(ShellOpen, WebAddressesGoToTheUrlHandlerAsOneArgument) {
    const std::filesystem::path handler = installUrlHandler();
    EXPECT_EQ(shell::urlHandler(), handler.string());
    for (const std::string url : {"http://www.example.com/", "https://a.example/x?q=1;touch y&z=$(id)",
                                  "mailto:someone@example.com"}) {
        std::filesystem::remove(urlRecord());
        EXPECT_GT(open(url), 32) << url;
        const auto lines = recorded(urlRecord());
        ASSERT_TRUE(lines) << url;
        ASSERT_EQ(lines->size(), 2u) << url;
        EXPECT_EQ((*lines)[0], url);
    }
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::current_path() / "y"));
}

TEST_F(ShellOpen, WithoutAUrlHandlerAWebAddressHasNoAssociation) {
    ::setenv("PATH", bin_.string().c_str(), 1);
    EXPECT_EQ(shell::urlHandler(), "");
    EXPECT_EQ(open("http://www.example.com/"), shell::openresult::kNoAssociation);
}

TEST_F(ShellOpen, ProgramsTheMachineLacksGiveTheShellsErrors) {
    installUrlHandler();
    const struct {
        std::string file;
        std::string folder;
        std::intptr_t result;
    } cases[] = {
        {"notepad.exe", "", shell::openresult::kFileNotFound},
        {"C:\\WINDOWS\\regedit.exe", "", shell::openresult::kFileNotFound},
        {"Update.exe", "C:\\Program Files\\Quorvane\\Grellon\\Update", shell::openresult::kFileNotFound},
        {"C:\\Program Files\\Nowhere\\Update\\Update.exe", "", shell::openresult::kPathNotFound},
        {"", "", shell::openresult::kFileNotFound},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(open(c.file, {}, c.folder), c.result) << c.file;
    }
    // A file of the machine that is no program cannot be started as one.
    machine_.writeFile("C:\\Tools\\broken.exe", "not a program");
    EXPECT_LE(open("C:\\Tools\\broken.exe"), 32);
    EXPECT_FALSE(std::filesystem::exists(urlRecord()));
}

TEST_F(ShellOpen, AProgramStartsInItsWorkingFolderWithItsParameters) {
    installProgram("C:\\Program Files\\Quorvane\\Grellon\\Update\\Update.exe");
    EXPECT_GT(open("Update.exe", "\"a b\" c", "C:\\Program Files\\Quorvane\\Grellon\\Update"), 32);
    const auto lines = recorded(programRecord());
    ASSERT_TRUE(lines);
    ASSERT_EQ(lines->size(), 3u);
    EXPECT_EQ((*lines)[0], "a b");
    EXPECT_EQ((*lines)[1], "c");
    EXPECT_EQ(std::filesystem::path((*lines)[2]),
              machine_.host("C:\\Program Files\\Quorvane\\Grellon\\Update"));
    // Other verbs are not the program's.
    EXPECT_EQ(open("Update.exe", {}, "C:\\Program Files\\Quorvane\\Grellon\\Update", "print"),
              shell::openresult::kNoAssociation);
}

TEST_F(ShellOpen, DocumentsOpenWithTheRegisteredProgramElseTheDesktopsHandler) {
    installUrlHandler();
    installProgram("C:\\Program Files\\Internet Explorer\\iexplore.exe");
    const reg::Key classes = reg::root(reg::Root::ClassesRoot);
    classes.create(".htm").setString("", "htmlfile");
    classes.create("htmlfile\\shell\\open\\command")
        .setString("", "\"C:\\Program Files\\Internet Explorer\\iexplore.exe\" -nohome \"%1\"");
    machine_.writeFile("C:\\Docs\\page.htm", "<html></html>");
    machine_.writeFile("C:\\Docs\\notes.chm", "help");

    EXPECT_GT(open("C:\\Docs\\page.htm"), 32);
    auto lines = recorded(programRecord());
    ASSERT_TRUE(lines);
    ASSERT_GE(lines->size(), 2u);
    EXPECT_EQ((*lines)[0], "-nohome");
    EXPECT_EQ((*lines)[1], "C:\\Docs\\page.htm");
    EXPECT_FALSE(std::filesystem::exists(urlRecord()));

    // No registered program: the host file goes to the desktop's handler; other verbs fail.
    EXPECT_EQ(open("C:\\Docs\\notes.chm", {}, {}, "print"), shell::openresult::kNoAssociation);
    EXPECT_GT(open("C:\\Docs\\notes.chm"), 32);
    lines = recorded(urlRecord());
    ASSERT_TRUE(lines);
    EXPECT_EQ(std::filesystem::path(lines->at(0)), machine_.host("C:\\Docs\\notes.chm"));

    // A registered program the machine does not have.
    classes.create("htmlfile\\shell\\open\\command").setString("", "nowhere.exe %1");
    EXPECT_EQ(open("C:\\Docs\\page.htm"), shell::openresult::kFileNotFound);
}

TEST_F(ShellOpen, HelpOpensOnlyAFileThatExists) {
    installUrlHandler();
    ui::HelpRequest request;
    request.file = "C:\\Program Files\\Quorvane\\Popup Killer\\Help\\QVHelp.chm";
    request.command = ui::helpcmd::kDisplayTableOfContents;
    EXPECT_FALSE(shell::openHelp(request));
    request.file = "C:\\Program Files";  // a folder is no help file
    EXPECT_FALSE(shell::openHelp(request));
    EXPECT_FALSE(std::filesystem::exists(urlRecord()));

    request.file = "C:\\Program Files\\Quorvane\\Popup Killer\\Help\\QVHelp.chm";
    machine_.writeFile(request.file, "help");
    EXPECT_TRUE(shell::openHelp(request));
    const auto lines = recorded(urlRecord());
    ASSERT_TRUE(lines);
    EXPECT_EQ(std::filesystem::path(lines->at(0)), machine_.host(request.file));
}

}  // namespace
