#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>

#include "engine_fixture.h"
#include "platform/fs.h"
#include "platform/registry.h"
#include "wipewell/algorithms.h"
#include "wipewell/pass_writer.h"
#include "wipewell/path_checks.h"

namespace wipewell {
namespace {

namespace fs = platform::fs;
namespace reg = platform::registry;
using testing::EngineTest;

std::string Bytes(std::size_t size, char value) {
    return std::string(size, value);
}

// What a pass leaves in a file of `size` bytes: the 64 KiB pass buffer repeated.
std::string Repeated(const std::vector<std::uint8_t>& buffer, std::size_t size) {
    std::string out(size, '\0');
    for (std::size_t i = 0; i < size; ++i) {
        out[i] = static_cast<char>(buffer[i % buffer.size()]);
    }
    return out;
}

// The pass contents an algorithm must leave, computed from the generator's known seed.
std::vector<std::string> ExpectedPasses(const ShredAlgorithm& algorithm, std::size_t size) {
    std::vector<std::uint8_t> buffer(kPassBufferSize, 0);
    std::vector<std::string> passes;
    std::srand(testing::kSeed);
    for (const ShredPass& pass : algorithm.Passes) {
        FillPassBuffer(buffer.data(), FillOf(pass), pass.Pattern.data(), pass.PatternLength);
        passes.push_back(Repeated(buffer, size));
    }
    return passes;
}

TEST_F(EngineTest, EveryPassOfEveryAlgorithmReachesTheDisk) {
    reg::root(reg::Root::CurrentUser).create(kProductKey);
    ShredAlgorithm mine;
    mine.Name = "Mine";
    mine.Description = "three-byte pattern, random, complement, unknown";
    ShredPass pattern;
    pattern.Pattern = {0x11, 0x22, 0x33};
    pattern.PatternLength = 3;
    ShredPass random;
    random.Kind = pass_kind::kRandom;
    ShredPass complement;
    complement.Kind = pass_kind::kComplement;
    ShredPass unknown;
    unknown.Kind = 9;
    mine.Passes = {pattern, random, complement, unknown};
    mine.PassesCount = 4;
    ASSERT_TRUE(WriteCustomAlgorithm(mine));
    for (auto& custom : ReadCustomAlgorithms()) {
        algorithms_.push_back(std::move(custom));
    }
    ASSERT_EQ(algorithms_.size(), 6u);

    for (int number = 0; number < 6; ++number) {
        const ShredAlgorithm& algorithm = *algorithms_[static_cast<std::size_t>(number)];
        for (std::size_t size : {std::size_t{0}, std::size_t{65536}, std::size_t{100000}}) {
            SCOPED_TRACE(algorithm.Name + ", " + std::to_string(size) + " bytes");
            UseAlgorithm(number);
            machine_.writeFile("C:\\data\\target.bin", Bytes(size, 'x'));
            std::vector<std::string> passes;
            {
                testing::PassRecorder recorder(machine_, "C:\\data\\target.bin", size);
                ShredTarget target = ShredTarget::File("C:\\data\\target.bin");
                EXPECT_EQ(Engine().OverwriteTarget(target), ShredResult::Continue);
                passes = recorder.passes;
            }
            std::vector<std::string> expected = ExpectedPasses(algorithm, size);
            ASSERT_EQ(passes.size(), size == 0 ? 1u : expected.size());
            if (size != 0) {
                for (std::size_t p = 0; p < expected.size(); ++p) {
                    EXPECT_TRUE(passes[p] == expected[p]) << "pass " << p + 1;
                }
            }
            EXPECT_TRUE(FolderNames("C:\\data").empty()) << "renamed and deleted";
            const std::int64_t steps = static_cast<std::int64_t>(size / 65536) + 2;
            EXPECT_EQ(observer_.passRange, steps);
        }
    }
}

TEST_F(EngineTest, ProgressLinesAndBarsOfAJob) {
    UseAlgorithm(2);
    machine_.writeFile("C:\\data\\a.txt", Bytes(100000, 'a'));
    std::vector<std::string> lines;
    std::mutex linesMutex;  // the passes write from several threads
    {
        fs::ScopedFault watch([&](fs::Operation op, std::string_view) {
            if (op == fs::Operation::Write) {
                std::lock_guard lock(linesMutex);
                lines.push_back(observer_.PassLine());
            }
            return fs::Error::None;
        });
        ShredTarget target = ShredTarget::File("C:\\data\\a.txt");
        ASSERT_EQ(Engine().OverwriteTarget(target), ShredResult::Continue);
    }
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "Pass 1 of 3: Writing 0x01", "Pass 1 of 3: Writing 0x01",
                         "Pass 2 of 3: Writing 0x27FFFFFF", "Pass 2 of 3: Writing 0x27FFFFFF",
                         "Pass 3 of 3: Write random data.", "Pass 3 of 3: Write random data."}));
    EXPECT_EQ(observer_.itemLine, "C:\\data\\a.txt");
    EXPECT_EQ(observer_.totalSteps, 9) << "three steps in each of three passes";
    EXPECT_EQ(observer_.passPosition, 3);
    EXPECT_TRUE(observer_.progressOpen);
    EXPECT_TRUE(observer_.progressShown);
}

TEST_F(EngineTest, CancelAfterTheKthWriteStopsWritingButStillDeletesTheFile) {
    UseAlgorithm(1);
    machine_.writeFile("C:\\data\\big.bin", Bytes(300000, 'b'));
    std::atomic<int> writes{0};
    {
        fs::ScopedFault watch([&](fs::Operation op, std::string_view) {
            if (op == fs::Operation::Write && ++writes == 7) {
                // The user presses Cancel; it counts once the engine lets the user interface
                // run after a write. The writes run on threads of their own, which never wait
                // for the user interface's thread.
                observer_.cancelAtNextDispatch = true;
            }
            return fs::Error::None;
        });
        ShredTarget target = ShredTarget::File("C:\\data\\big.bin");
        EXPECT_EQ(Engine().OverwriteTarget(target), ShredResult::Stop);
    }
    // The writes already in flight finish; none starts after the cancel.
    EXPECT_GE(writes.load(), 7);
    EXPECT_LE(writes.load(), 7 + kPassWriters - 1) << "no write after the cancel";
    EXPECT_TRUE(observer_.cancel);
    EXPECT_TRUE(FolderNames("C:\\data").empty());
}

TEST_F(EngineTest, AFailedWriteIsReportedAndTheFileKept) {
    settings_.Scheduled = true;
    machine_.writeFile("C:\\data\\a.bin", Bytes(200000, 'a'));
    machine_.writeFile("C:\\data\\b.bin", Bytes(10, 'b'));
    {
        std::atomic<int> writes{0};  // the passes write from several threads
        fs::ScopedFault full([&](fs::Operation op, std::string_view path) {
            return op == fs::Operation::Write && path == "C:\\data\\a.bin" && ++writes == 2
                       ? fs::Error::DiskFull
                       : fs::Error::None;
        });
        EXPECT_EQ(Engine().ShredItem("C:\\data"), ItemResult::Done);
    }
    EXPECT_EQ(FolderNames("C:\\data"), (std::vector<std::string>{"a.bin"}));
    EXPECT_EQ(observer_.logged,
              (std::vector<std::string>{"Write failed due to unexpected error.\r\nSystem error "
                                        "message: " +
                                        fs::errorText(fs::Error::DiskFull) +
                                        "\r\nSystem error code: 0x 00000070\r\nC:\\data\\a.bin"}));
    EXPECT_TRUE(observer_.incomplete);
}

TEST_F(EngineTest, RandomNamesKeepTheShape) {
    const std::pair<const char*, std::size_t> cases[] = {
        {"C:\\dir\\report.final.doc", 19}, {"C:\\dir\\.profile", 7}, {"C:\\dir\\README", 0}};
    for (auto [path, dot] : cases) {
        const std::string original = path;
        const std::string name = RandomNameOf(original);
        ASSERT_EQ(name.size(), original.size());
        EXPECT_EQ(name.substr(0, 7), "C:\\dir\\");
        for (std::size_t i = 7; i < name.size(); ++i) {
            if (dot != 0 && i == dot) {
                EXPECT_EQ(name[i], '.');
            } else {
                EXPECT_TRUE(std::isalpha(static_cast<unsigned char>(name[i]))) << name;
            }
        }
        EXPECT_NE(name, original);
    }
}

TEST_F(EngineTest, ARandomNameThatIsTakenIsNeverReplaced) {
    // The generator's seed is known, so the first name drawn can be planted beforehand.
    std::srand(testing::kSeed);
    const std::string first = RandomNameOf("C:\\data\\victim.txt");
    machine_.writeFile(first, "precious");
    machine_.writeFile("C:\\data\\victim.txt", "secret");
    ShredTarget target = ShredTarget::File("C:\\data\\victim.txt");
    EXPECT_EQ(Engine().OverwriteTarget(target), ShredResult::Continue);
    EXPECT_EQ(machine_.readFile(first), "precious");
    EXPECT_EQ(FolderNames("C:\\data").size(), 1u);
}

TEST_F(EngineTest, ALockedFileIsReportedAndTheFolderWalkGoesOn) {
    settings_.SubFolders = SubFolderChoice::Always;
    machine_.writeFile("C:\\data\\a.txt", "a");
    machine_.writeFile("C:\\data\\b.txt", "b");
    machine_.writeFile("C:\\data\\c.txt", "c");
    fs::File lock;
    fs::OpenOptions exclusive;
    exclusive.share = fs::share::kNone;
    ASSERT_EQ(lock.open("C:\\data\\b.txt", exclusive), fs::Error::None);
    observer_.Answer(answer::kOk, "Could not obtain exclusive access to\nC:\\data\\b.txt");
    EXPECT_EQ(Engine().ShredItem("C:\\data"), ItemResult::Done);
    EXPECT_EQ(FolderNames("C:\\data"), (std::vector<std::string>{"b.txt"}));
    lock.close();
    EXPECT_EQ(machine_.readFile("C:\\data\\b.txt"), "b");
}

TEST_F(EngineTest, LinksAreRemovedAsLinksAndNeverFollowed) {
    settings_.SubFolders = SubFolderChoice::Always;
    settings_.RemoveSubFolders = RemoveChoice::Always;
    machine_.writeFile("C:\\outside\\keep.txt", "keep me");
    machine_.writeFile("C:\\outside\\sub\\deep.txt", "deep");
    machine_.writeFile("C:\\data\\own.txt", "own");
    const auto data = machine_.host("C:\\data");
    std::filesystem::create_symlink(machine_.host("C:\\outside\\keep.txt"), data / "file-link");
    std::filesystem::create_directory_symlink(machine_.host("C:\\outside"), data / "dir-link");
    std::filesystem::create_symlink(data / "gone", data / "dangling");
    std::filesystem::create_symlink(machine_.host("C:\\outside\\keep.txt"),
                                    machine_.host("C:\\item-link"));

    EXPECT_EQ(Shredder::GetFolderSize("C:\\data"), 3u);
    EXPECT_EQ(Engine().ShredItem("C:\\data"), ItemResult::Done);
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(data)));
    EXPECT_EQ(Engine().ShredItem("C:\\item-link"), ItemResult::Done);
    EXPECT_FALSE(
        std::filesystem::exists(std::filesystem::symlink_status(machine_.host("C:\\item-link"))));
    EXPECT_EQ(machine_.readFile("C:\\outside\\keep.txt"), "keep me");
    EXPECT_EQ(machine_.readFile("C:\\outside\\sub\\deep.txt"), "deep");
}

TEST_F(EngineTest, AttributeQuestionOnlyForInteractiveItems) {
    machine_.writeFile("C:\\data\\ro.txt", "read-only");
    fs::setAttributes("C:\\data\\ro.txt", platform::machine::attributes::kReadOnly);
    ShredTarget target = ShredTarget::File("C:\\data\\ro.txt");
    observer_.Answer(answer::kNo, "C:\\data\\ro.txt\nis marked with the System, Hidden,");
    EXPECT_EQ(Engine().OverwriteTarget(target), ShredResult::Continue);
    EXPECT_EQ(machine_.readFile("C:\\data\\ro.txt"), "read-only");
    observer_.Answer(answer::kCancel, "is marked with the System, Hidden,");
    EXPECT_EQ(Engine().OverwriteTarget(target), ShredResult::Stop);
    EXPECT_EQ(observer_.Pending(), 0u);
    // Nor for a file of a recycle-bin folder, nor in a scheduled run.
    ShredTarget inBin = ShredTarget::File("C:\\data\\ro.txt", FileRole::InRecycleFolder);
    machine_.writeFile("C:\\data\\ro.txt", "read-only");
    EXPECT_EQ(Engine().OverwriteTarget(inBin), ShredResult::Continue);
    EXPECT_TRUE(FolderNames("C:\\data").empty());

    machine_.writeFile("C:\\data\\ro.txt", "read-only");
    fs::setAttributes("C:\\data\\ro.txt", platform::machine::attributes::kReadOnly);
    settings_.Scheduled = true;
    EXPECT_EQ(Engine().OverwriteTarget(target), ShredResult::Continue);
    EXPECT_TRUE(FolderNames("C:\\data").empty());
}

TEST_F(EngineTest, AFailedDeleteRenamesTheFileBack) {
    machine_.writeFile("C:\\data\\stuck.txt", "stuck");
    fs::ScopedFault noDelete([](fs::Operation op, std::string_view) {
        return op == fs::Operation::Delete ? fs::Error::AccessDenied : fs::Error::None;
    });
    observer_.Answer(answer::kCancel, "The contents of \nC:\\data\\stuck.txt\nhave been shredded");
    ShredTarget target = ShredTarget::File("C:\\data\\stuck.txt");
    EXPECT_EQ(Engine().OverwriteTarget(target), ShredResult::Stop);
    EXPECT_EQ(FolderNames("C:\\data"), (std::vector<std::string>{"stuck.txt"}));
    EXPECT_EQ(machine_.readFile("C:\\data\\stuck.txt"), "") << "overwritten and cut";
}

// A rename that fails for any reason but a taken name leaves the file, overwritten and cut,
// under its own name, where a delete would have left that name on the disk; the user is
// told, whether the file was named or lay in a recycle-bin folder.
TEST_F(EngineTest, AFileWhoseNameCannotBeHiddenIsKeptAndReported) {
    fs::ScopedFault noRename([](fs::Operation op, std::string_view) {
        return op == fs::Operation::Move ? fs::Error::AccessDenied : fs::Error::None;
    });
    for (const FileRole role : {FileRole::Named, FileRole::InRecycleFolder}) {
        machine_.writeFile("C:\\data\\named.txt", "secret");
        observer_.incomplete = false;
        observer_.Answer(answer::kOk,
                         "The contents of \nC:\\data\\named.txt\nhave been shredded, but");
        ShredTarget target = ShredTarget::File("C:\\data\\named.txt", role);
        EXPECT_EQ(Engine().OverwriteTarget(target), ShredResult::Continue);
        EXPECT_EQ(observer_.Pending(), 0u);
        EXPECT_TRUE(observer_.incomplete);
        EXPECT_EQ(FolderNames("C:\\data"), (std::vector<std::string>{"named.txt"}));
        EXPECT_EQ(machine_.readFile("C:\\data\\named.txt"), "") << "overwritten and cut";
    }
}

struct FolderCase {
    SubFolderChoice folder;
    RemoveChoice remove;
    std::vector<std::pair<int, std::string>> answers;  // button, text the box holds
    std::vector<std::string> left;                     // what stays of C:\data
    bool innerShredded;
};

TEST_F(EngineTest, SubFolderOptions) {
    const std::string sub = "C:\\data\\sub?";
    const std::string deeper = "C:\\data\\sub\\deeper?";
    const FolderCase cases[] = {
        {SubFolderChoice::Never, RemoveChoice::Always, {}, {"sub"}, false},
        {SubFolderChoice::Always, RemoveChoice::Never, {}, {"sub"}, true},
        {SubFolderChoice::Always, RemoveChoice::Always, {}, {}, true},
        {SubFolderChoice::Prompt,
         RemoveChoice::Always,
         {{answer::kNo, "Shred subfolder:\n" + sub}},
         {"sub"},
         false},
        {SubFolderChoice::Prompt,
         RemoveChoice::Prompt,
         {{answer::kYes, "Shred subfolder:\n" + sub},
          {answer::kYes, "Shred subfolder:\n" + deeper},
          {answer::kYes, "Remove folder:\n" + deeper},
          {answer::kYes, "Remove folder:\n" + sub}},
         {},
         true},
        {SubFolderChoice::Always,
         RemoveChoice::Prompt,
         {{answer::kNo, "Remove folder:\n" + deeper}, {answer::kNo, "Remove folder:\n" + sub}},
         {"sub"},
         true},
    };
    for (const FolderCase& c : cases) {
        SCOPED_TRACE("Folder " + std::to_string(static_cast<int>(c.folder)) + ", Remove " +
                     std::to_string(static_cast<int>(c.remove)));
        settings_.SubFolders = c.folder;
        settings_.RemoveSubFolders = c.remove;
        machine_.writeFile("C:\\data\\top.txt", "top");
        machine_.writeFile("C:\\data\\sub\\inner.txt", "inner");
        machine_.writeFile("C:\\data\\sub\\deeper\\x.txt", "x");
        for (const auto& [button, text] : c.answers) {
            observer_.Answer(button, text);
        }
        EXPECT_EQ(Engine().ShredItem("C:\\data"), ItemResult::Done);
        EXPECT_EQ(observer_.Pending(), 0u);
        EXPECT_EQ(FolderNames("C:\\data"), c.left);
        EXPECT_EQ(Exists("C:\\data\\sub\\inner.txt"), !c.innerShredded);
        EXPECT_EQ(Exists("C:\\data"), !c.left.empty());
        std::filesystem::remove_all(machine_.host("C:\\data"));
    }
}

TEST_F(EngineTest, ProtectedFoldersAreSkippedHoweverTheyAreNamed) {
    settings_.Scheduled = true;
    const std::string windows = machine_.host("C:\\WINDOWS").string();
    const std::string viaZ = "Z:" + std::string(windows.begin(), windows.end());
    std::string viaHost = viaZ;
    for (char& c : viaHost) {
        if (c == '/') {
            c = '\\';
        }
    }
    machine_.writeFile("C:\\WINDOWS\\win.ini", "[windows]");
    for (const std::string& path : {std::string("C:\\WINDOWS"), std::string("c:\\windows\\."),
                                    std::string("C:\\Temp\\..\\Windows\\"), viaHost}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(Engine().ShredItem(path), ItemResult::Done);
    }
    EXPECT_EQ(machine_.readFile("C:\\WINDOWS\\win.ini"), "[windows]");
    const std::string skip = "Skipping C:\\WINDOWS folder.";
    EXPECT_EQ(observer_.logged, (std::vector<std::string>{skip, skip, skip, skip}));
}

TEST_F(EngineTest, ItemsThatAreNoFileFolderOrFixedDrive) {
    settings_.Scheduled = true;
    settings_.DriveItems = DriveItemChoice::Skip;
    settings_.DriveSwitch = 1;
    for (const char* item : {"docs", "C:docs", "\\docs", "\\\\server\\share\\x",
                             "\\\\.\\C:", "Z:\\", "C:\\missing.txt", ""}) {
        EXPECT_EQ(Engine().ShredItem(item), ItemResult::NotAnItem) << item;
    }
    EXPECT_EQ(Engine().ShredItem("c:\\"), ItemResult::Done) << "a fixed drive skipped by /D1";
    EXPECT_EQ(observer_.logged, (std::vector<std::string>{"Drive C:\\ skipped (/D1)."}));
}

}  // namespace
}  // namespace wipewell
