/*
 * Tests atomic replacement of a file against a real folder under /tmp. Each test makes its own
 * folder, replaces a file in it, then reads back both the content and the folder listing, since a
 * replace passes through a temporary file beside the target. Failures are brought about by hooks:
 * one makes the replace report an error, the other kills a forked process between writing the
 * temporary file and putting it in place.
 */
#include "platform/atomic_file.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {
fs::path makeTempFolder() {
    // A writable array, not a string literal, because mkdtemp overwrites the six X characters in
    // place and returns the same buffer.
    char pattern[] = "/tmp/qv-atomic-XXXXXX";
    return fs::path(::mkdtemp(pattern));
}
}  // namespace

TEST(ReplaceFile, ReplacesWholeAndLeavesNoTemporaryFiles) {
    fs::path dir = makeTempFolder();
    fs::path target = dir / "settings.ini";
    // replaceFile returns a std::error_code, which converts to false when there is no error, so
    // ASSERT_FALSE means success.
    ASSERT_FALSE(platform::replaceFile(target, "first\r\n"));
    ASSERT_FALSE(platform::replaceFile(target, "second"));
    std::string bytes;
    std::error_code ec;
    ASSERT_TRUE(platform::readFile(target, bytes, ec));
    EXPECT_EQ(bytes, "second");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
    fs::remove_all(dir);
}

TEST(ReplaceFile, FailureKeepsTheOldFile) {
    fs::path dir = makeTempFolder();
    fs::path target = dir / "hosts";
    ASSERT_FALSE(platform::replaceFile(target, "old"));
    platform::setReplaceFault(
        [](const fs::path&) { return std::make_error_code(std::errc::no_space_on_device); });
    EXPECT_EQ(platform::replaceFile(target, "new"),
              std::make_error_code(std::errc::no_space_on_device));
    // Cleared first, so the next failure comes from the missing folder and not from the hook.
    platform::setReplaceFault(nullptr);
    // A folder that does not exist fails with an error, not a crash.
    EXPECT_TRUE(platform::replaceFile(dir / "missing" / "x", "y"));
    std::string bytes;
    std::error_code ec;
    ASSERT_TRUE(platform::readFile(target, bytes, ec));
    EXPECT_EQ(bytes, "old");
    EXPECT_FALSE(platform::readFile(dir / "nope", bytes, ec));
    EXPECT_EQ(ec, std::make_error_code(std::errc::no_such_file_or_directory));
    fs::remove_all(dir);
}

namespace {
// What a file holds; empty when it cannot be read.
std::string contents(const fs::path& file) {
    std::string bytes;
    std::error_code ec;
    platform::readFile(file, bytes, ec);
    return bytes;
}

std::vector<std::string> namesIn(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}
}  // namespace

TEST(ReplaceFile, RemovesTemporariesOfProcessesKilledMidReplaceWhenItNextWritesThatFile) {
    fs::path dir = makeTempFolder();
    fs::path target = dir / "SaveProf.pro";
    ASSERT_FALSE(platform::replaceFile(target, "old"));

    // A process killed once its temporary file is written, before it takes the file's place.
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Set in the child only: after the fork the parent has its own copy of the hook state, so
        // its later replace runs to the end.
        platform::setReplaceInterruption([](const fs::path&) { ::raise(SIGKILL); });
        platform::replaceFile(target, "new");
        ::_exit(0);
    }
    int status = 0;
    // Until it is collected, a killed child remains a zombie whose process number still exists.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // Death by SIGKILL proves the hook was reached; a replace that ran through would have ended in
    // _exit(0).
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    const std::string dead = std::to_string(child);
    const std::string leftover = ".SaveProf.pro.tmp" + dead;
    std::vector<std::string> names = namesIn(dir);
    ASSERT_EQ(names.size(), 2u);
    // The leftover sorts first because "." comes before "S"; rfind from position 0 is a prefix
    // test, leaving the rest of the name open.
    EXPECT_EQ(names[0].rfind(leftover + ".", 0), 0u) << names[0];
    EXPECT_EQ(contents(dir / names[0]), "new");
    EXPECT_EQ(contents(target), "old");

    // What stays: this running process's own temporary, another file's (even one whose name
    // starts like this file's), and names that only look like temporaries.
    const std::string own = ".SaveProf.pro.tmp" + std::to_string(::getpid()) + ".0.1";
    // Each name breaks one condition: another target, a longer target name, an extra suffix, a
    // letter where a number belongs, no counters, and a process that is still running.
    const std::vector<std::string> kept = {
        ".Options.opt.tmp" + dead + ".0.1",
        ".SaveProf.pro.tmp5.tmp" + dead + ".0.1",
        ".SaveProf.pro.tmp" + dead + ".0.1.bak",
        ".SaveProf.pro.tmp" + dead + ".x.1",
        ".SaveProf.pro.tmp" + dead,
        own,
    };
    for (const std::string& name : kept) {
        std::ofstream(dir / name) << "x";
    }
    fs::create_directory(dir / (leftover + ".9.9"));

    ASSERT_FALSE(platform::replaceFile(target, "newer"));
    EXPECT_EQ(contents(target), "newer");
    std::vector<std::string> expected = kept;
    expected.push_back("SaveProf.pro");
    expected.push_back(leftover + ".9.9");  // a folder is never a temporary file
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(namesIn(dir), expected);
    fs::remove_all(dir);
}
