#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>

#include "platform/fs.h"
#include "platform/registry.h"
#include "platform/testing/scripted_host.h"
#include "platform/ui/controls/button.h"
#include "platform/ui/window_table.h"
#include "shred_fixture.h"
#include "wipewell/algorithms.h"
#include "wipewell/pass_writer.h"
#include "wipewell/path_checks.h"
#include "wipewell/progress_dlg.h"

namespace wipewell {
namespace {

namespace fs = platform::fs;
namespace ui = platform::ui;
namespace reg = platform::registry;
using Kind = ui::HostCall::Kind;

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

class EngineTest : public testing::ShredTest {};

TEST_F(EngineTest, EveryPassOfEveryAlgorithmReachesTheDisk) {
    reg::root(reg::Root::CurrentUser).create(kProductKey);
    ShredAlgorithm mine;
    mine.Name = "Mine";
    mine.Description = "three-byte pattern, random, complement, unknown";
    ShredPass pattern;
    pattern.Pattern = {0x11, 0x22, 0x33};
    pattern.PatternLength = 3;
    ShredPass random;
    random.Kind = PassKind::Random;
    ShredPass complement;
    complement.Kind = PassKind::Complement;
    ShredPass unknown;
    unknown.Kind = 9;
    mine.Passes = {pattern, random, complement, unknown};
    mine.PassesCount = 4;
    ASSERT_TRUE(app.SaveAlgorithm(mine));
    app.m_Algorithms.clear();
    app.LoadAlgorithms();
    ASSERT_EQ(app.m_Algorithms.size(), 6u);

    for (int number = 0; number < 6; ++number) {
        const ShredAlgorithm& algorithm = *app.m_Algorithms[static_cast<std::size_t>(number)];
        for (std::size_t size : {std::size_t{0}, std::size_t{65536}, std::size_t{100000}}) {
            SCOPED_TRACE(algorithm.Name + ", " + std::to_string(size) + " bytes");
            app.WriteProfileInt("Method", number);
            machine.writeFile("C:\\data\\target.bin", Bytes(size, 'x'));
            std::vector<std::string> passes;
            {
                testing::PassRecorder recorder(machine, "C:\\data\\target.bin", size);
                EXPECT_EQ(
                    app.OverwriteTarget("C:\\data\\target.bin", false, 0, false, nullptr, 0, 0), 0);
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
            EXPECT_EQ(app.m_pProgressDlg->m_PassBar.range().second, steps);
            app.CloseProgressDialog();
            app.m_nTotalRange = 1000000;
        }
    }
}

TEST_F(EngineTest, ProgressLinesAndBarsOfAJob) {
    app.WriteProfileInt("Method", 2);
    machine.writeFile("C:\\data\\a.txt", Bytes(100000, 'a'));
    std::vector<std::string> lines;
    std::mutex linesMutex;  // the passes write from several threads
    {
        fs::ScopedFault watch([&](fs::Operation op, std::string_view) {
            if (op == fs::Operation::Write && app.m_pProgressDlg != nullptr) {
                std::lock_guard lock(linesMutex);
                lines.push_back(app.m_pProgressDlg->m_PassLine.text());
            }
            return fs::Error::None;
        });
        ASSERT_EQ(app.OverwriteTarget("C:\\data\\a.txt", false, 0, false, nullptr, 0, 0), 0);
    }
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "Pass 1 of 3: Writing 0x01", "Pass 1 of 3: Writing 0x01",
                         "Pass 2 of 3: Writing 0x27FFFFFF", "Pass 2 of 3: Writing 0x27FFFFFF",
                         "Pass 3 of 3: Write random data.", "Pass 3 of 3: Write random data."}));
    CShredProgressDlg& dialog = *app.m_pProgressDlg;
    EXPECT_EQ(dialog.m_ItemLine.text(), "C:\\data\\a.txt");
    EXPECT_EQ(dialog.m_TotalBar.position(), 9) << "three steps in each of three passes";
    EXPECT_EQ(dialog.text(), "Shredding.....");
    EXPECT_TRUE(dialog.isVisible());
}

TEST_F(EngineTest, CancelAfterTheKthWriteStopsWritingButStillDeletesTheFile) {
    app.WriteProfileInt("Method", 1);
    machine.writeFile("C:\\data\\big.bin", Bytes(300000, 'b'));
    std::atomic<int> writes{0};
    {
        fs::ScopedFault watch([&](fs::Operation op, std::string_view) {
            if (op == fs::Operation::Write && ++writes == 7) {
                // The user presses Cancel; the button's command waits in the queue until the
                // engine dispatches messages after a write. The writes run on threads of
                // their own, which never wait for the window's thread.
                ui::post(app.m_pProgressDlg->handle(), ui::msg::Command,
                         ui::commandParam(ui::id::Cancel, ui::bn::Clicked));
            }
            return fs::Error::None;
        });
        EXPECT_EQ(app.OverwriteTarget("C:\\data\\big.bin", false, 0, false, nullptr, 0, 0), 1);
    }
    // The writes already in flight finish; none starts after the cancel.
    EXPECT_GE(writes.load(), 7);
    EXPECT_LE(writes.load(), 7 + kPassWriters - 1) << "no write after the cancel";
    EXPECT_TRUE(app.m_bCancel);
    EXPECT_FALSE(app.m_pProgressDlg->m_CancelButton.isEnabled());
    EXPECT_TRUE(FolderNames("C:\\data").empty());
}

TEST_F(EngineTest, AFailedWriteIsReportedAndTheFileKept) {
    app.m_bScheduled = true;
    machine.writeFile("C:\\data\\a.bin", Bytes(200000, 'a'));
    machine.writeFile("C:\\data\\b.bin", Bytes(10, 'b'));
    {
        std::atomic<int> writes{0};  // the passes write from several threads
        fs::ScopedFault full([&](fs::Operation op, std::string_view path) {
            return op == fs::Operation::Write && path == "C:\\data\\a.bin" && ++writes == 2
                       ? fs::Error::DiskFull
                       : fs::Error::None;
        });
        EXPECT_EQ(app.ShredItem("C:\\data"), 0);
    }
    EXPECT_EQ(FolderNames("C:\\data"), (std::vector<std::string>{"a.bin"}));
    EXPECT_EQ(machine.readFile("C:\\Prog\\log.txt"),
              "Write failed due to unexpected error.\r\nSystem error message: " +
                  fs::errorText(fs::Error::DiskFull) +
                  "\r\nSystem error code: 0x 00000070\r\nC:\\data\\a.bin\r\n\r\n");
    EXPECT_TRUE(app.m_bJobIncomplete);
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
    machine.writeFile(first, "precious");
    machine.writeFile("C:\\data\\victim.txt", "secret");
    EXPECT_EQ(app.OverwriteTarget("C:\\data\\victim.txt", false, 0, false, nullptr, 0, 0), 0);
    EXPECT_EQ(machine.readFile(first), "precious");
    EXPECT_EQ(FolderNames("C:\\data").size(), 1u);
}

TEST_F(EngineTest, ALockedFileIsReportedAndTheFolderWalkGoesOn) {
    app.WriteProfileInt("Folder", 2);
    machine.writeFile("C:\\data\\a.txt", "a");
    machine.writeFile("C:\\data\\b.txt", "b");
    machine.writeFile("C:\\data\\c.txt", "c");
    fs::File lock;
    fs::OpenOptions exclusive;
    exclusive.share = fs::share::none;
    ASSERT_EQ(lock.open("C:\\data\\b.txt", exclusive), fs::Error::None);
    host.answerMessageBox(ui::id::Ok, "Could not obtain exclusive access to\nC:\\data\\b.txt");
    EXPECT_EQ(app.ShredItem("C:\\data"), 0);
    EXPECT_EQ(FolderNames("C:\\data"), (std::vector<std::string>{"b.txt"}));
    lock.close();
    EXPECT_EQ(machine.readFile("C:\\data\\b.txt"), "b");
}

TEST_F(EngineTest, LinksAreRemovedAsLinksAndNeverFollowed) {
    app.WriteProfileInt("Folder", 2);
    app.WriteProfileInt("Remove", 2);
    machine.writeFile("C:\\outside\\keep.txt", "keep me");
    machine.writeFile("C:\\outside\\sub\\deep.txt", "deep");
    machine.writeFile("C:\\data\\own.txt", "own");
    const auto data = machine.host("C:\\data");
    std::filesystem::create_symlink(machine.host("C:\\outside\\keep.txt"), data / "file-link");
    std::filesystem::create_directory_symlink(machine.host("C:\\outside"), data / "dir-link");
    std::filesystem::create_symlink(data / "gone", data / "dangling");
    std::filesystem::create_symlink(machine.host("C:\\outside\\keep.txt"),
                                    machine.host("C:\\item-link"));

    EXPECT_EQ(app.GetFolderSize("C:\\data"), 3u);
    EXPECT_EQ(app.ShredItem("C:\\data"), 0);
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(data)));
    EXPECT_EQ(app.ShredItem("C:\\item-link"), 0);
    EXPECT_FALSE(
        std::filesystem::exists(std::filesystem::symlink_status(machine.host("C:\\item-link"))));
    EXPECT_EQ(machine.readFile("C:\\outside\\keep.txt"), "keep me");
    EXPECT_EQ(machine.readFile("C:\\outside\\sub\\deep.txt"), "deep");
}

TEST_F(EngineTest, AttributeQuestionOnlyForInteractiveItems) {
    machine.writeFile("C:\\data\\ro.txt", "read-only");
    fs::setAttributes("C:\\data\\ro.txt", platform::machine::attributes::readOnly);
    host.answerMessageBox(ui::id::No, "C:\\data\\ro.txt\nis marked with the System, Hidden,");
    EXPECT_EQ(app.OverwriteTarget("C:\\data\\ro.txt", false, 0, false, nullptr, 0, 0), 0);
    EXPECT_EQ(machine.readFile("C:\\data\\ro.txt"), "read-only");
    host.answerMessageBox(ui::id::Cancel, "is marked with the System, Hidden,");
    EXPECT_EQ(app.OverwriteTarget("C:\\data\\ro.txt", false, 0, false, nullptr, 0, 0), 1);
    EXPECT_EQ(host.pending(), 0u);

    app.m_bScheduled = true;
    EXPECT_EQ(app.OverwriteTarget("C:\\data\\ro.txt", false, 0, false, nullptr, 0, 0), 0);
    EXPECT_TRUE(FolderNames("C:\\data").empty());
}

TEST_F(EngineTest, AFailedDeleteRenamesTheFileBack) {
    machine.writeFile("C:\\data\\stuck.txt", "stuck");
    fs::ScopedFault noDelete([](fs::Operation op, std::string_view) {
        return op == fs::Operation::Delete ? fs::Error::AccessDenied : fs::Error::None;
    });
    host.answerMessageBox(ui::id::Cancel,
                          "The contents of \nC:\\data\\stuck.txt\nhave been shredded");
    EXPECT_EQ(app.OverwriteTarget("C:\\data\\stuck.txt", false, 0, false, nullptr, 0, 0), 1);
    EXPECT_EQ(FolderNames("C:\\data"), (std::vector<std::string>{"stuck.txt"}));
    EXPECT_EQ(machine.readFile("C:\\data\\stuck.txt"), "") << "overwritten and cut";
}

struct FolderCase {
    int folder;
    int remove;
    std::vector<std::pair<int, std::string>> answers;  // button, text the box holds
    std::vector<std::string> left;                     // what stays of C:\data
    bool innerShredded;
};

TEST_F(EngineTest, SubFolderOptions) {
    const std::string sub = "C:\\data\\sub?";
    const std::string deeper = "C:\\data\\sub\\deeper?";
    const FolderCase cases[] = {
        {0, 2, {}, {"sub"}, false},
        {2, 0, {}, {"sub"}, true},
        {2, 2, {}, {}, true},
        {1, 2, {{ui::id::No, "Shred subfolder:\n" + sub}}, {"sub"}, false},
        {1,
         1,
         {{ui::id::Yes, "Shred subfolder:\n" + sub},
          {ui::id::Yes, "Shred subfolder:\n" + deeper},
          {ui::id::Yes, "Remove folder:\n" + deeper},
          {ui::id::Yes, "Remove folder:\n" + sub}},
         {},
         true},
        {2,
         1,
         {{ui::id::No, "Remove folder:\n" + deeper}, {ui::id::No, "Remove folder:\n" + sub}},
         {"sub"},
         true},
    };
    for (const FolderCase& c : cases) {
        SCOPED_TRACE("Folder " + std::to_string(c.folder) + ", Remove " + std::to_string(c.remove));
        app.WriteProfileInt("Folder", c.folder);
        app.WriteProfileInt("Remove", c.remove);
        machine.writeFile("C:\\data\\top.txt", "top");
        machine.writeFile("C:\\data\\sub\\inner.txt", "inner");
        machine.writeFile("C:\\data\\sub\\deeper\\x.txt", "x");
        for (const auto& [button, text] : c.answers) {
            host.answerMessageBox(button, text);
        }
        EXPECT_EQ(app.ShredItem("C:\\data"), 0);
        EXPECT_EQ(host.pending(), 0u);
        EXPECT_EQ(FolderNames("C:\\data"), c.left);
        EXPECT_EQ(Exists("C:\\data\\sub\\inner.txt"), !c.innerShredded);
        EXPECT_EQ(Exists("C:\\data"), !c.left.empty());
        std::filesystem::remove_all(machine.host("C:\\data"));
    }
}

TEST_F(EngineTest, ProtectedFoldersAreSkippedHoweverTheyAreNamed) {
    app.m_bScheduled = true;
    const std::string windows = machine.host("C:\\WINDOWS").string();
    const std::string viaZ = "Z:" + std::string(windows.begin(), windows.end());
    std::string viaHost = viaZ;
    for (char& c : viaHost) {
        if (c == '/') {
            c = '\\';
        }
    }
    machine.writeFile("C:\\WINDOWS\\win.ini", "[windows]");
    for (const std::string& path : {std::string("C:\\WINDOWS"), std::string("c:\\windows\\."),
                                    std::string("C:\\Temp\\..\\Windows\\"), viaHost}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(app.ShredItem(path), 0);
    }
    EXPECT_EQ(machine.readFile("C:\\WINDOWS\\win.ini"), "[windows]");
    const std::string skip = "Skipping C:\\WINDOWS folder.\r\n\r\n";
    EXPECT_EQ(machine.readFile("C:\\Prog\\log.txt"), skip + skip + skip + skip);
}

TEST_F(EngineTest, ItemsThatAreNoFileFolderOrFixedDrive) {
    app.m_nOptDrive = 1;
    for (const char* item : {"docs", "C:docs", "\\docs", "\\\\server\\share\\x",
                             "\\\\.\\C:", "Z:\\", "C:\\missing.txt", ""}) {
        EXPECT_EQ(app.ShredItem(item), 2) << item;
    }
    EXPECT_EQ(app.ShredItem("c:\\"), 0) << "a fixed drive skipped by /D1";
}

}  // namespace
}  // namespace wipewell
