#include "platform/atomic_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

namespace fs = std::filesystem;

namespace {
fs::path makeTempFolder() {
    char pattern[] = "/tmp/qv-atomic-XXXXXX";
    return fs::path(::mkdtemp(pattern));
}
}  // namespace

TEST(ReplaceFile, ReplacesWholeAndLeavesNoTemporaryFiles) {
    fs::path dir = makeTempFolder();
    fs::path target = dir / "settings.ini";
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
