#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <vector>

#include "drive_fixture.h"
#include "platform/shell_format.h"
#include "platform/testing/user_input.h"
#include "platform/ui/controls/button.h"
#include "platform/ui/message_queue.h"
#include "platform/ui/window_table.h"
#include "wipewell/ntfs_records.h"
#include "wipewell/volume_geometry.h"

namespace wipewell {
namespace {

using testing::ImageKind;
using Kind = platform::ui::HostCall::Kind;
namespace ui = platform::ui;

constexpr const char* kWarning = "WARNING: Shredding will erase ALL data on this drive.";

struct Layout {
    VolumeGeometry g;
    VolumeLayout layout;
};

Layout LayoutOf(const std::string& bytes, std::uint32_t kind) {
    Layout out;
    std::string why;
    EXPECT_TRUE(ParseBootSector(reinterpret_cast<const std::uint8_t*>(bytes.data()), kind,
                                bytes.size(), out.g, out.layout, why))
        << why;
    return out;
}

bool AllBytes(const std::string& bytes, std::uint64_t from, std::uint64_t to, char value) {
    return bytes.find_first_not_of(value, from) >= to;
}

struct FatCase {
    const char* name;
    ImageKind kind;
    int mib;
    std::uint32_t fsKind;
    const char* fileSystem;
    platform::machine::OsVersion os;
    bool allPasses;  // VSITR's seven passes, else one pass; both end with AA
};

class FatWholeDrive : public testing::DriveTest, public ::testing::WithParamInterface<FatCase> {
  protected:
    FatWholeDrive() : testing::DriveTest(GetParam().os) {}
};

// The FAT tables keep their first entries, the root directory its label, every other byte
// after the tables receives the passes, the files are gone and fsck.fat finds no fault.
TEST_P(FatWholeDrive, ClearsTablesAndRootAndOverwritesTheData) {
    const FatCase& c = GetParam();
    ASSERT_TRUE(testing::MakeImage(image_, c.kind, c.mib));
    const std::string small = testing::Secret("small", 700);
    const std::string big = testing::Secret("big", 300000);
    ASSERT_TRUE(testing::Plant(image_, c.kind, "SMALL.TXT", small, machine_.root()));
    ASSERT_TRUE(testing::Plant(image_, c.kind, "BIG.BIN", big, machine_.root()));
    const std::string before = Image();
    ASSERT_TRUE(testing::Leaks(before, big));
    Attach(c.fileSystem);
    if (c.allPasses) {
        app_.WriteProfileInt("Method", 4);
    } else {
        UseOnePassOf(0xAA);
    }

    host_.answerMessageBox(ui::id::kYes, kWarning);
    app_.ShredWholeDrive("E:", c.fileSystem, false);
    EXPECT_EQ(host_.pending(), 0u);

    const std::string after = Image();
    ASSERT_EQ(after.size(), before.size());
    const Layout l = LayoutOf(before, c.fsKind);
    const VolumeGeometry& g = l.g;
    const std::uint64_t bps = g.BytesPerSector;
    // Boot and reserved sectors as they were, but for FAT32's free-cluster count, which is
    // marked unknown.
    std::string reserved = before.substr(0, g.ReservedSectors * bps);
    if (c.fsKind == file_system_kind::kFat32) {
        for (std::size_t info : {std::size_t{1}, std::size_t{7}}) {
            reserved.replace(info * bps + 488, 8, std::string(8, '\xFF'));
        }
    }
    EXPECT_TRUE(after.substr(0, g.ReservedSectors * bps) == reserved);
    const std::uint64_t fatBytes = std::uint64_t{g.SectorsPerFat} * bps;
    const std::size_t head = c.fsKind == file_system_kind::kFat32 ? 8 : 4;
    for (std::uint32_t copy = 0; copy < g.NumberOfFats; ++copy) {
        SCOPED_TRACE("FAT copy " + std::to_string(copy));
        const std::uint64_t base =
            (g.ReservedSectors + copy * std::uint64_t{g.SectorsPerFat}) * bps;
        EXPECT_TRUE(after.substr(base, head) == before.substr(base, head));
        std::string fat = after.substr(base, fatBytes);
        if (c.fsKind == file_system_kind::kFat32) {
            std::uint32_t entry1 = 0, root = 0;
            std::memcpy(&entry1, fat.data() + 4, 4);
            std::memcpy(&root, fat.data() + g.RootCluster * 4, 4);
            EXPECT_EQ(root & 0x0FFFFFFF, entry1 & 0x0FFFFFFF);
            std::memset(fat.data() + g.RootCluster * 4, 0, 4);
        }
        EXPECT_TRUE(AllBytes(fat, head, fat.size(), '\0'));
    }
    // The root directory: the label entry, then zeros.
    EXPECT_EQ(after.substr(g.RootDirOffset, 11), "DATA       ");
    EXPECT_TRUE(AllBytes(after, g.RootDirOffset + 32, g.RootDirOffset + g.RootDirSize, '\0'));
    // Every other byte after the tables holds the last pass.
    EXPECT_TRUE(AllBytes(after, l.layout.StartOffset, g.RootDirOffset, '\xAA'));
    EXPECT_TRUE(AllBytes(after, g.RootDirOffset + g.RootDirSize, l.layout.VolumeBytes, '\xAA'));
    EXPECT_FALSE(testing::Leaks(after, small));
    EXPECT_FALSE(testing::Leaks(after, big));
    EXPECT_TRUE(testing::Recognised(image_, c.kind));
}

INSTANTIATE_TEST_SUITE_P(
    Drives, FatWholeDrive,
    ::testing::Values(FatCase{"Fat16Nt", ImageKind::Fat16, 16, file_system_kind::kFat16, "FAT",
                              platform::machine::versions::windowsXp(), true},
                      FatCase{"Fat32Nt", ImageKind::Fat32, 40, file_system_kind::kFat32, "FAT32",
                              platform::machine::versions::windows2000(), false},
                      FatCase{"Fat16Win98", ImageKind::Fat16, 16, file_system_kind::kFat16, "FAT",
                              platform::machine::versions::windows98(), false},
                      FatCase{"Fat32Win98", ImageKind::Fat32, 40, file_system_kind::kFat32, "FAT32",
                              platform::machine::versions::windows98(), false}),
    [](const auto& test) { return std::string(test.param.name); });

struct LabelCase {
    const char* name;
    ImageKind kind;
    const char* fileSystem;
};

void PrintTo(const LabelCase& c, std::ostream* out) {
    *out << c.name;
}

class DriveLabel : public testing::DriveTest, public ::testing::WithParamInterface<LabelCase> {};

// An image attached without a label in machine.ini is listed with the label its file system
// holds, and a whole-drive shred keeps that label: FAT's root directory keeps its label
// entry, NTFS its volume record.
TEST_P(DriveLabel, TheImagesOwnLabelIsShownAndKeptByAWholeDriveShred) {
    const LabelCase& c = GetParam();
    ASSERT_TRUE(testing::MakeImage(image_, c.kind, 16, "EDATA"));
    Attach(c.fileSystem);
    std::vector<std::string> listed;
    for (const FixedDriveRecord& drive : app_.m_DriveList) {
        listed.push_back(drive.DisplayName);
    }
    EXPECT_EQ(listed, (std::vector<std::string>{"Local Disk (C:)", "EDATA (E:)"}));
    UseOnePassOf(0xAA);

    host_.answerMessageBox(ui::id::kYes, kWarning);
    app_.ShredWholeDrive("E:", c.fileSystem, false);
    EXPECT_EQ(host_.pending(), 0u);
    EXPECT_EQ(testing::LabelOf(image_, c.kind, machine_.root()), "EDATA");
    platform::fs::VolumeInfo volume;
    ASSERT_EQ(platform::fs::volumeInformation("E:\\", volume), platform::fs::Error::None);
    EXPECT_EQ(volume.label, "EDATA");
    EXPECT_TRUE(testing::Recognised(image_, c.kind));
}

INSTANTIATE_TEST_SUITE_P(Drives, DriveLabel,
                         ::testing::Values(LabelCase{"Fat16", ImageKind::Fat16, "FAT"},
                                           LabelCase{"Ntfs", ImageKind::Ntfs, "NTFS"}),
                         [](const auto& test) { return std::string(test.param.name); });

class NtfsWholeDrive : public testing::DriveTest {};

// The first 16 sectors, the head of the master file table and the other system files stay;
// the journal ends up zeroed; every other byte receives the passes.
TEST_F(NtfsWholeDrive, KeepsTheSystemFilesAndOverwritesTheRest) {
    ASSERT_TRUE(testing::MakeImage(image_, ImageKind::Ntfs, 16));
    const std::string small = testing::Secret("resident", 300);  // held in its file record
    const std::string big = testing::Secret("big", 400000);
    ASSERT_TRUE(testing::Plant(image_, ImageKind::Ntfs, "small.txt", small, machine_.root()));
    ASSERT_TRUE(testing::Plant(image_, ImageKind::Ntfs, "big.bin", big, machine_.root()));
    const std::string before = Image();
    ASSERT_TRUE(testing::Leaks(before, small));
    Attach("NTFS");
    UseOnePassOf(0xAA);

    host_.answerMessageBox(ui::id::kYes, kWarning);
    app_.ShredWholeDrive("E:", "NTFS", false);
    EXPECT_EQ(host_.pending(), 0u);

    const std::string after = Image();
    const Layout l = LayoutOf(before, file_system_kind::kNtfs);
    EXPECT_TRUE(after.substr(0, 16 * 512) == before.substr(0, 16 * 512));
    EXPECT_FALSE(testing::Leaks(after, small));
    EXPECT_FALSE(testing::Leaks(after, big));

    // Every byte after the first 16 sectors either kept its place in a system extent or
    // holds the last pass: no gap anywhere.
    ASSERT_FALSE(app_.m_SystemExtents.empty());
    const std::vector<SystemExtent> written =
        UncoveredRanges(l.layout.StartOffset, l.layout.VolumeBytes, app_.m_SystemExtents);
    for (const SystemExtent& r : written) {
        ASSERT_TRUE(AllBytes(after, r.Start, r.End(), '\xAA')) << r.Start;
    }
    // The master file table's head up to the first user record is where it was.
    const std::uint64_t mftHead = 24 * std::uint64_t{l.g.BytesPerFileRecord};
    EXPECT_TRUE(after.substr(l.g.MftOffset, mftHead) == before.substr(l.g.MftOffset, mftHead));
    EXPECT_TRUE(testing::Recognised(image_, ImageKind::Ntfs));
}

TEST_F(NtfsWholeDrive, TheJournalIsZeroed) {
    ASSERT_TRUE(testing::MakeImage(image_, ImageKind::Ntfs, 16));
    Attach("NTFS");
    const std::string before = Image();
    // $LogFile is record 2: its data runs.
    const Layout l = LayoutOf(before, file_system_kind::kNtfs);
    std::string record =
        before.substr(l.g.MftOffset + 2 * l.g.BytesPerFileRecord, l.g.BytesPerFileRecord);
    NtfsFileRecord parsed;
    ASSERT_TRUE(ParseFileRecord(reinterpret_cast<std::uint8_t*>(record.data()), record.size(), 512,
                                parsed));
    std::vector<NtfsRun> runs;
    for (const NtfsAttribute& a : parsed.Attributes) {
        if (a.Type == kNtfsData) {
            runs = a.Runs;
        }
    }
    ASSERT_FALSE(runs.empty());
    ASSERT_FALSE(AllBytes(before, runs[0].Lcn * l.g.ClusterBytes(),
                          (runs[0].Lcn + runs[0].Clusters) * l.g.ClusterBytes(), '\0'));
    app_.WriteProfileInt("Method", 0);
    host_.answerMessageBox(ui::id::kYes, kWarning);
    app_.ShredWholeDrive("E:", "NTFS", false);
    const std::string after = Image();
    for (const NtfsRun& run : runs) {
        EXPECT_TRUE(AllBytes(after, run.Lcn * l.g.ClusterBytes(),
                             (run.Lcn + run.Clusters) * l.g.ClusterBytes(), '\0'));
    }
}

class Win98WholeDrive : public testing::DriveTest {
  protected:
    Win98WholeDrive() : testing::DriveTest(platform::machine::versions::windows98()) {}
};

// The 9x family cannot read NTFS: the drive is given up without a message.
TEST_F(Win98WholeDrive, NtfsFailsSilently) {
    ASSERT_TRUE(testing::MakeImage(image_, ImageKind::Ntfs, 16));
    Attach("NTFS");
    const std::string before = Image();
    host_.answerMessageBox(ui::id::kYes, kWarning);
    app_.ShredWholeDrive("E:", "NTFS", false);
    EXPECT_EQ(host_.pending(), 0u);
    EXPECT_TRUE(Image() == before);
}

// A volume another program holds locked: the failed lock shows the system's error in a box
// captioned "Error", and the drive is given up with nothing written.
TEST_F(Win98WholeDrive, AFailedVolumeLockShowsTheSystemError) {
    ASSERT_TRUE(testing::MakeImage(image_, ImageKind::Fat16, 16));
    Attach("FAT");
    const std::string before = Image();
    platform::fs::ScopedFault fault([](platform::fs::Operation op, std::string_view drive) {
        return op == platform::fs::Operation::LockVolume && drive == "E:"
                   ? platform::fs::Error::AccessDenied
                   : platform::fs::Error::None;
    });
    host_.answerMessageBox(ui::id::kYes, kWarning);
    host_.answerMessageBox(ui::id::kOk, "Access is denied.");
    app_.ShredWholeDrive("E:", "FAT", false);
    EXPECT_EQ(host_.pending(), 0u);
    const auto boxes = host_.callsOf(ui::HostCall::Kind::MessageBox);
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes.back().caption, "Error");
    EXPECT_TRUE(Image() == before);
}

class WholeDriveRefusals : public testing::DriveTest {};

// A boot sector that does not describe a sane volume is refused before anything is written,
// as is a file system the shredder does not know, and the user's No.
TEST_F(WholeDriveRefusals, NothingIsWrittenOnAVolumeThatMakesNoSense) {
    ASSERT_TRUE(testing::MakeImage(image_, ImageKind::Fat16, 16));
    std::string bytes = Image();
    bytes[0x16] = '\0';  // no FAT size
    bytes[0x17] = '\0';
    std::ofstream(image_, std::ios::binary) << bytes;
    Attach("FAT");
    host_.answerMessageBox(ui::id::kNo, kWarning);
    app_.ShredWholeDrive("E:", "FAT", false);
    host_.answerMessageBox(ui::id::kYes, kWarning);
    host_.answerMessageBox(ui::id::kOk, "Failed to detect the drive's file system.");
    app_.ShredWholeDrive("E:", "FAT", false);
    EXPECT_EQ(host_.pending(), 0u);
    EXPECT_TRUE(Image() == bytes);
}

TEST_F(WholeDriveRefusals, UnknownFileSystem) {
    ASSERT_TRUE(testing::MakeImage(image_, ImageKind::Fat16, 16));
    Attach("RAW");
    const std::string before = Image();
    host_.answerMessageBox(ui::id::kYes, kWarning);
    host_.answerMessageBox(ui::id::kOk, "doesn't support this drive's file system");
    app_.ShredWholeDrive("E:", "RAW", false);
    EXPECT_EQ(host_.pending(), 0u);
    EXPECT_TRUE(Image() == before);
}

// A write that fails is reported and the run stops; nothing is counted as written.
TEST_F(WholeDriveRefusals, AFailedWriteIsReported) {
    ASSERT_TRUE(testing::MakeImage(image_, ImageKind::Fat16, 16));
    Attach("FAT");
    std::atomic<int> writes{0};  // the passes write from several threads
    platform::fs::ScopedFault fault([&](platform::fs::Operation op, std::string_view) {
        return op == platform::fs::Operation::Write && ++writes > 40
                   ? platform::fs::Error::WriteFault
                   : platform::fs::Error::None;
    });
    host_.answerMessageBox(ui::id::kYes, kWarning);
    host_.answerMessageBox(ui::id::kOk, "Failed to write on drive.");
    app_.ShredWholeDrive("E:", "FAT", false);
    EXPECT_EQ(host_.pending(), 0u);
    EXPECT_TRUE(app_.m_bJobIncomplete);
}

// After an NTFS drive was shredded, timers 10 and 11 press Start (quick format set) and then
// OK in the shell's Format window; the user closes it, and the drive is a fresh NTFS volume.
TEST_F(NtfsWholeDrive, TheFormatAutomationPressesStartAndOk) {
    ASSERT_TRUE(testing::MakeImage(image_, ImageKind::Ntfs, 16));
    Attach("NTFS");
    app_.WriteProfileInt("Method", 0);
    ASSERT_TRUE(app_.CreateHiddenMainWindow());
    app_.m_strDriveDisplayName = "DATA (E:)";
    const std::string title = platform::shell::formatWindowTitle('E');
    ASSERT_EQ(title, "Format DATA (E:)");
    ASSERT_EQ(app_.FormatWindowTitle(), title);

    // Timer 10 sets the quick-format box and posts its click on Start; the format and its
    // completion window run inside that click, so the Format window's loop is idle again with
    // the box set only once the completion window was confirmed. That window may come and go
    // without an idle moment (timer 11 is overdue when a slow format ends), so the user waits
    // for the box and one window of the title rather than for a sight of the completion window.
    bool sawCompletion = false;
    bool quick = false;
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    ui::ScopedIdleHandler user([&] {
        std::vector<ui::Window*> open;
        for (ui::Window* w : ui::topLevelWindows()) {
            if (w->text() == title) {
                open.push_back(w);
            }
        }
        if (open.empty()) {
            return false;
        }
        auto* box = dynamic_cast<ui::Button*>(open.front()->item(28674));
        quick = box != nullptr && box->isChecked();
        sawCompletion = sawCompletion || open.size() == 2 || (quick && open.size() == 1);
        if ((quick && open.size() == 1) || std::chrono::steady_clock::now() > giveUp) {
            for (auto it = open.rbegin(); it != open.rend(); ++it) {
                ui::user::click(*(*it)->item(it + 1 == open.rend() ? 2 : 1));
            }
            return true;
        }
        return false;  // the timers do the rest
    });
    host_.answerMessageBox(ui::id::kYes, kWarning);
    app_.ShredWholeDrive("E:", "NTFS", true);
    EXPECT_TRUE(sawCompletion);
    EXPECT_TRUE(quick);
    EXPECT_TRUE(testing::Recognised(image_, ImageKind::Ntfs));
    EXPECT_EQ(ui::findWindow(title), nullptr);
}

// A drive root on the command line without /D: the drive options dialog chooses the whole
// drive and leaves it unformatted; the drive's own warning follows.
TEST_F(WholeDriveRefusals, ACommandLineDriveRootShredsTheWholeDrive) {
    ASSERT_TRUE(testing::MakeImage(image_, ImageKind::Fat16, 16));
    const std::string secret = testing::Secret("cmdline", 50000);
    ASSERT_TRUE(testing::Plant(image_, ImageKind::Fat16, "S.TXT", secret, machine_.root()));
    Attach("FAT");
    app_.m_Items = {"e:\\"};
    bool chosen = false;
    ui::ScopedIdleHandler user([&] {
        ui::Window* dialog = ui::findWindow("Shred Drive Options");
        if (dialog == nullptr || chosen) {
            return false;
        }
        chosen = true;
        ui::user::click(*dialog->item(1007));
        ui::user::click(*dialog->item(1037));
        ui::user::click(*dialog->item(ui::id::kOk));
        return true;
    });
    host_.answerMessageBox(ui::id::kYes, "Are you sure you want to shred\nE:\\?");
    host_.answerMessageBox(ui::id::kYes, kWarning);
    app_.RunCommandLineJob();
    EXPECT_TRUE(chosen);
    EXPECT_EQ(host_.pending(), 0u);
    EXPECT_FALSE(testing::Leaks(Image(), secret));
    EXPECT_TRUE(testing::Recognised(image_, ImageKind::Fat16));
}

}  // namespace
}  // namespace wipewell
