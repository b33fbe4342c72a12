// wipewell.exe on a drive the host mounts through FUSE, as a desktop mounts a USB disk with
// NTFS (ntfs-3g) or FAT (fusefat). Such file systems refuse the host's rename without
// replacing; every file still goes under random letters before it is deleted, so the file
// system's own listing of its entries, deleted ones included, holds none of the names the
// user gave.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "../engine/tests/disk_images.h"
#include "installed_shredder.h"
#include "platform/process.h"
#include "platform/testing/console_program.h"
#include "platform/testing/fuse_mount.h"
#include "platform/testing/temp_machine.h"

namespace {

using platform::testing::FuseMount;
using wipewell::testing::ImageKind;
using wipewell::testing::kProgram;
using wipewell::testing::kProgramFolder;

struct MountedCase {
    const char* name;
    FuseMount::Kind kind;
    ImageKind image;
    std::vector<std::string> files;
};
void PrintTo(const MountedCase& c, std::ostream* out) {
    *out << c.name;
}

class MountedDrive : public ::testing::TestWithParam<MountedCase> {
  protected:
    MountedDrive() { wipewell::testing::InstallShredder(machine_); }

    // Every name the file system lists, deleted entries included, as sleuthkit's fls reads
    // them from the image.
    std::string ListedNames(const std::filesystem::path& image) {
        const std::filesystem::path said = machine_.root() / "fls.txt";
        platform::process::StartOptions options;
        options.standardOutput = said;
        std::error_code error;
        platform::process::Process fls = platform::process::start(
            wipewell::testing::Tool("fls"), {"-r", image.string()}, error, options);
        EXPECT_TRUE(fls && fls.wait() == 0) << error.message();
        return wipewell::testing::ReadHostFile(said);
    }

    platform::testing::TempMachine machine_;
};

TEST_P(MountedDrive, AShreddedFileLeavesNoNameOnTheDisk) {
    const MountedCase& c = GetParam();
    const std::filesystem::path image = machine_.root() / "usb.img";
    ASSERT_TRUE(wipewell::testing::MakeImage(image, c.image, 16, "USB"));
    FuseMount mounted(c.kind, image, machine_.root() / "usb");
    if (!mounted) {
        GTEST_SKIP() << mounted.problem();
    }
    machine_.appendMachineIni("[Drive U]\nFolder = usb\nType = removable\n");
    std::string line = R"("/s" "Nightly")";
    for (const std::string& name : c.files) {
        machine_.writeFile("U:\\" + name, wipewell::testing::Secret(name, 5000));
        line += " \"U:\\" + name + "\"";
    }
    const consoletest::Outcome run = consoletest::runOnConsole(machine_, kProgram, line, "");
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.output.find("Answer"), std::string::npos) << run.output;
    EXPECT_EQ(machine_.readFile(std::string(kProgramFolder) + "\\log.txt"),
              "Task Name: Nightly\r\n\r\nSuccess\r\n\r\n");
    for (const std::string& name : c.files) {
        EXPECT_FALSE(std::filesystem::exists(machine_.host("U:\\" + name))) << name;
    }
    ASSERT_TRUE(mounted.unmount());

    const std::string listed = ListedNames(image);
    EXPECT_NE(listed.find("Letters"), std::string::npos) << "the folders stay:\n" << listed;
    for (const char* part : {"Secret", "salary", "bank", "SECRET", "SALARY", "BANK"}) {
        EXPECT_EQ(listed.find(part), std::string::npos) << part << " in\n" << listed;
    }
}

// NTFS gives each name an entry of its own, whatever happened in the folder before.
const std::vector<std::string> kSideBySide = {"Secret plans.doc", "salary list 2024.xls",
                                              "Letters\\to the bank.txt"};
// FAT writes a new name into the first free entries of its folder and leaves the old ones as
// deleted entries, which its listing still shows, unless they are those first free ones: a
// file alone in its folder is renamed in place, one after a file deleted before it is not.
const std::vector<std::string> kEachInAFolderOfItsOwn = {
    "Secret plans.doc", "Money\\salary list 2024.xls", "Letters\\to the bank.txt"};

INSTANTIATE_TEST_SUITE_P(Fuse, MountedDrive,
                         ::testing::Values(MountedCase{"Ntfs3g", FuseMount::Kind::Ntfs,
                                                       ImageKind::Ntfs, kSideBySide},
                                           MountedCase{"Fusefat", FuseMount::Kind::Fat,
                                                       ImageKind::Fat16, kEachInAFolderOfItsOwn}),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace
