#include "platform/machine.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "platform/process.h"
#include "platform/system_library.h"
#include "platform/testing/temp_machine.h"

namespace machine = platform::machine;
namespace versions = platform::machine::versions;
using machine::KnownFolder;
using platform::testing::TempMachine;

namespace {

void writeIni(const std::filesystem::path& root, const std::string& text) {
    std::ofstream(root / "machine.ini", std::ios::binary | std::ios::trunc) << text;
}

}  // namespace

TEST(Machine, DefaultsWithoutMachineIni) {
    TempMachine m;
    std::filesystem::remove(m.root() / "machine.ini");
    auto loaded = machine::load(m.root());
    EXPECT_EQ(loaded->osVersion(), versions::windowsXp());
    EXPECT_EQ(loaded->userName(), "Owner");
    ASSERT_EQ(loaded->drives().size(), 2u);
    const machine::Drive* c = loaded->drive('c');
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->folder, m.root() / "drive_c");
    EXPECT_EQ(c->type, machine::DriveType::Fixed);
    EXPECT_EQ(c->fileSystem, "NTFS");
    const machine::Drive* z = loaded->drive('Z');
    ASSERT_NE(z, nullptr);
    EXPECT_EQ(z->folder, "/");
    EXPECT_EQ(loaded->toHost("Z:\\etc\\hosts"), std::filesystem::path("/etc/hosts"));
    EXPECT_EQ(loaded->drive('D'), nullptr);
    EXPECT_EQ(loaded->toHost("D:\\x"), std::nullopt);
}

TEST(Machine, ReadsVersionUserAndDrives) {
    TempMachine m;
    // A FAT32 boot sector in an image file.
    std::string sector(512, '\0');
    sector.replace(0x52, 8, "FAT32   ");
    std::ofstream(m.root() / "d.img", std::ios::binary) << sector;
    writeIni(m.root(),
             "; comment\r\n[System]\r\nPlatformId=1\r\nMajorVersion = 4\r\nMinorVersion=10\r\n"
             "BuildNumber=2222\r\nServicePack= A \r\nUserName=Anna\r\nComputerName=BOX\r\n\r\n"
             "[drive c]\r\nfolder=cdrive\r\nLabel=SYSTEM\r\nSerial=1A2B-3C4D\r\n"
             "[Drive D:]\r\nImage=d.img\r\nType=removable\r\n"
             "[Registry]\r\nSomething=else\r\n");
    machine::reset();
    const machine::Machine& mc = machine::current();
    EXPECT_EQ(mc.osVersion(), (machine::OsVersion{1, 4, 10, 2222, "A"}));
    EXPECT_EQ(mc.userName(), "Anna");
    EXPECT_EQ(mc.computerName(), "BOX");
    ASSERT_EQ(mc.drives().size(), 2u);
    EXPECT_EQ(mc.drive('C')->folder, m.root() / "cdrive");
    EXPECT_EQ(machine::volumeLabel(*mc.drive('C')), "SYSTEM");
    EXPECT_EQ(mc.drive('C')->serial, 0x1A2B3C4Du);
    EXPECT_EQ(mc.drive('C')->fileSystem, "FAT32");  // a 9x machine's folder drive
    EXPECT_TRUE(mc.drive('D')->isImage());
    EXPECT_EQ(mc.drive('D')->type, machine::DriveType::Removable);
    EXPECT_EQ(mc.drive('D')->fileSystem, "FAT32");
    EXPECT_EQ(mc.toHost("D:\\file"), std::nullopt);  // no file access on an image drive
    EXPECT_EQ(mc.knownFolder(KnownFolder::Desktop), "C:\\WINDOWS\\Desktop");
}

TEST(Machine, OnlyRegularFilesAreReadAsDriveImages) {
    TempMachine m;
    // A FIFO without a writer would hold every program of the machine at its start.
    ASSERT_EQ(::mkfifo((m.root() / "pipe.img").c_str(), 0600), 0);
    std::filesystem::create_directories(m.root() / "folder.img");
    writeIni(m.root(),
             "[Drive C]\nFolder=drive_c\n[Drive E]\nImage=pipe.img\n[Drive F]\nImage=/dev/zero\n"
             "[Drive G]\nImage=folder.img\n[Drive H]\nImage=missing.img\n");
    machine::reset();
    const machine::Machine& mc = machine::current();
    for (char letter : {'E', 'F', 'G', 'H'}) {
        ASSERT_NE(mc.drive(letter), nullptr) << letter;
        EXPECT_EQ(mc.drive(letter)->fileSystem, "RAW") << letter;
        EXPECT_EQ(machine::volumeLabel(*mc.drive(letter)), "") << letter;
    }
}

// An image drive without Label shows the label its file system holds, as the formatting
// tools wrote it; Label in machine.ini, even an empty one, is what the machine says instead.
TEST(Machine, ImageDrivesShowTheLabelTheirFileSystemHolds) {
    TempMachine m;
    auto tool = [](const char* name, std::vector<std::string> args) {
        for (const char* folder : {"/usr/sbin/", "/sbin/", "/usr/bin/"}) {
            if (std::filesystem::exists(std::string(folder) + name)) {
                std::error_code error;
                platform::process::Process p =
                    platform::process::start(std::string(folder) + name, args, error);
                return p ? p.wait() : -1;
            }
        }
        ADD_FAILURE() << name << " is missing (see .ci/packages)";
        return -1;
    };
    struct Case {
        const char* image;
        int mib;
        const char* tool;
        std::vector<std::string> args;
        const char* label;
    };
    const Case cases[] = {
        {"fat12.img", 2, "mkfs.fat", {"-F", "12", "-n", "EDATA"}, "EDATA"},
        {"fat16.img", 16, "mkfs.fat", {"-F", "16", "-n", "EDATA"}, "EDATA"},
        {"fat32.img", 40, "mkfs.fat", {"-F", "32", "-s", "1", "-n", "EDATA"}, "EDATA"},
        {"none.img", 16, "mkfs.fat", {"-F", "16"}, ""},
        {"ntfs.img", 16, "mkntfs", {"-F", "-q", "-Q", "-L", "NDATA"}, "NDATA"},
        {"ntfs4k.img",
         16,
         "mkntfs",
         {"-F", "-q", "-Q", "-s", "4096", "-L", "Big Disk"},
         "Big Disk"},
    };
    std::string ini;
    char letter = 'E';
    for (const Case& c : cases) {
        const std::filesystem::path image = m.root() / c.image;
        std::ofstream(image).close();
        std::filesystem::resize_file(image, std::uint64_t(c.mib) << 20);
        std::vector<std::string> args = c.args;
        args.push_back(image.string());
        ASSERT_EQ(tool(c.tool, args), 0) << c.image;
        ini += std::string("[Drive ") + letter++ + "]\nImage = " + c.image + "\n";
    }
    // A FAT32 root directory whose label entry lies past its first cluster, after the entries
    // of files copied in before the label was set.
    const std::filesystem::path later = m.root() / "later.img";
    std::ofstream(later).close();
    std::filesystem::resize_file(later, 40 << 20);
    ASSERT_EQ(tool("mkfs.fat", {"-F", "32", "-s", "1", later.string()}), 0);
    std::ofstream(m.root() / "f.txt") << "f";
    for (int i = 0; i < 40; ++i) {
        ASSERT_EQ(tool("mcopy", {"-i", later.string(), (m.root() / "f.txt").string(),
                                 "::File number " + std::to_string(i) + ".txt"}),
                  0);
    }
    ASSERT_EQ(tool("mlabel", {"-i", later.string(), "::LATER"}), 0);
    ini += "[Drive M]\nImage = later.img\n";
    ini += "[Drive N]\nImage = fat16.img\nLabel = GIVEN\n[Drive O]\nImage = fat16.img\nLabel =\n";
    m.appendMachineIni(ini);

    const machine::Machine& mc = machine::current();
    letter = 'E';
    for (const Case& c : cases) {
        EXPECT_EQ(machine::volumeLabel(*mc.drive(letter++)), c.label) << c.image;
    }
    EXPECT_EQ(machine::volumeLabel(*mc.drive('M')), "LATER");
    EXPECT_EQ(machine::volumeLabel(*mc.drive('N')), "GIVEN");
    EXPECT_EQ(machine::volumeLabel(*mc.drive('O')), "");
    EXPECT_EQ(machine::volumeLabel(*mc.drive('C')), "");
    // Read afresh: a new label shows at once.
    ASSERT_EQ(tool("mlabel", {"-i", (m.root() / "fat16.img").string(), "::RENAMED"}), 0);
    EXPECT_EQ(machine::volumeLabel(*mc.drive('F')), "RENAMED");
}

TEST(Machine, DamagedMachineIniNamesFileAndLine) {
    struct Case {
        const char* text;
        const char* says;
    };
    const Case cases[] = {
        {"[System]\nPlatformId=3\n", "line 2: PlatformId"},
        {"[System]\nMajorVersion=five\n", "line 2: MajorVersion must be a number"},
        {"[System]\nBuildNumber=99999999999\n", "line 2: BuildNumber must be a number"},
        {"[System]\njust words\n", "line 2: expected"},
        {"PlatformId=2\n", "line 1: \"PlatformId\" stands before any section"},
        {"[System]\nUserName=..\\Admin\n", "line 2: UserName"},
        {"[System]\nColour=blue\n", "line 2: unknown key"},
        {"[Drive CC]\nFolder=x\n", "line 1: \"CC\" is not a drive letter"},
        {"[Drive C]\nFolder=x\n[Drive c]\nFolder=y\n", "line 3: drive C: is listed twice"},
        {"[Drive C]\nType=floppy\n", "line 2: unknown drive type"},
        {"[Drive C]\nFolder=a\nImage=b\n", "line 3: drive C: has more than one"},
        {"[Drive C]\nLabel=x\n", "drive C: has neither Folder nor Image"},
        {"[Drive C]\nFolder=a\nSerial=XYZ\n", "line 3: Serial"},
        {"[Drive C]\nImage=a\nSectorSize=100\n", "line 3: SectorSize"},
    };
    TempMachine m;
    for (const Case& c : cases) {
        writeIni(m.root(), c.text);
        try {
            machine::load(m.root());
            ADD_FAILURE() << "accepted: " << c.text;
        } catch (const machine::MachineError& e) {
            std::string what = e.what();
            EXPECT_NE(what.find((m.root() / "machine.ini").string()), std::string::npos) << what;
            EXPECT_NE(what.find(c.says), std::string::npos) << what;
        }
    }
    // current() reports the damaged file the same way and loads again once it is mended.
    machine::reset();
    EXPECT_THROW(machine::current(), machine::MachineError);
    writeIni(m.root(), "[System]\nUserName=Fixed\n");
    EXPECT_EQ(machine::current().userName(), "Fixed");
}

TEST(Machine, ParsesPathsInTheSystemSyntax) {
    TempMachine m;
    struct Case {
        const char* in;
        const char* out;  // null: refused
    };
    const Case cases[] = {
        {"C:\\WINDOWS\\system32", "C:\\WINDOWS\\system32"},
        {"c:/windows//System32/", "C:\\windows\\System32"},
        {"C:\\a\\..\\..\\..\\b", "C:\\b"},
        {"C:\\a\\.\\b\\.", "C:\\a\\b"},
        {"C:", "C:\\"},
        {"c:x\\y", "C:\\x\\y"},
        {"C:\\dir.\\name ", "C:\\dir\\name"},
        {"\\\\?\\C:\\long", "C:\\long"},
        {"\\\\.\\c:", "\\\\.\\C:"},
        {"\\\\.\\vwin32", "\\\\.\\vwin32"},
        {"\\\\server\\share\\x", nullptr},
        {"", nullptr},
    };
    for (const Case& c : cases) {
        std::optional<machine::WindowsPath> p = machine::parsePath(c.in);
        if (c.out == nullptr) {
            EXPECT_FALSE(p.has_value()) << c.in;
        } else {
            ASSERT_TRUE(p.has_value()) << c.in;
            EXPECT_EQ(p->text(), c.out) << c.in;
        }
    }
    auto p = machine::parsePath("C:\\a\\b");
    EXPECT_EQ(p->parent().text(), "C:\\a");
    EXPECT_EQ(p->parent().parent().parent().text(), "C:\\");
    EXPECT_EQ(p->child("..\\c").text(), "C:\\a\\c");
}

TEST(Machine, RelativePathsStartAtTheCurrentFolder) {
    TempMachine m;
    std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(m.host("C:\\WINDOWS"));
    EXPECT_EQ(machine::parsePath("system32\\x")->text(), "C:\\WINDOWS\\system32\\x");
    EXPECT_EQ(machine::parsePath("..\\..\\..\\y")->text(), "C:\\y");
    EXPECT_EQ(machine::parsePath("\\z")->text(), "C:\\z");
    std::filesystem::current_path(before);
}

TEST(Machine, LooksUpEachComponentWithoutCase) {
    TempMachine m;
    std::filesystem::path drive = m.root() / "drive_c";
    std::filesystem::create_directories(drive / "Data" / "Sub");
    std::filesystem::create_directories(drive / "data2");
    // Two host names that differ only in case: the first in sorted order is taken.
    std::filesystem::create_directories(drive / "Twin");
    std::filesystem::create_directories(drive / "tWIN");
    const auto& mc = machine::current();
    EXPECT_EQ(mc.toHost("c:\\DATA\\sub\\new\\file.txt"),
              drive / "Data" / "Sub" / "new" / "file.txt");
    EXPECT_EQ(mc.toHost("C:\\DATA2"), drive / "data2");
    EXPECT_EQ(mc.toHost("C:\\twin"), drive / "Twin");
    EXPECT_EQ(mc.toHost("C:\\tWIN"), drive / "tWIN");
    EXPECT_EQ(mc.toHost("C:\\..\\..\\Data"), drive / "Data");
    EXPECT_EQ(mc.toHost("C:\\a*b"), std::nullopt);
    EXPECT_EQ(mc.toWindows(drive / "Data" / "Sub"), "C:\\Data\\Sub");
    EXPECT_EQ(mc.toWindows(drive), "C:\\");
    EXPECT_EQ(mc.toWindows("/etc/hosts"), "Z:\\etc\\hosts");
}

TEST(Machine, NamesInvalidOnTheDesktopSystem) {
    for (const char* good : {"a", "file.txt", "Program Files", ".profile", "..", "x y"}) {
        EXPECT_TRUE(machine::isValidName(good)) << good;
    }
    for (const char* bad : {"", "a:b", "a*", "what?", "q\"", "<x>", "pi|pe", "back\\slash",
                            "tab\tname", "trailing.", "trailing "}) {
        EXPECT_FALSE(machine::isValidName(bad)) << bad;
    }
}

TEST(Machine, KnownFoldersFollowTheRelease) {
    struct Case {
        machine::OsVersion os;
        KnownFolder folder;
        const char* path;
    };
    const Case cases[] = {
        {versions::windows95(), KnownFolder::Startup, "C:\\WINDOWS\\Start Menu\\Programs\\StartUp"},
        {versions::windows98(), KnownFolder::CommonStartup,
         "C:\\WINDOWS\\All Users\\Start Menu\\Programs\\StartUp"},
        {versions::windowsMe(), KnownFolder::System, "C:\\WINDOWS\\SYSTEM"},
        {versions::windows98(), KnownFolder::Profile, "C:\\WINDOWS"},
        {versions::windows98(), KnownFolder::AppData, "C:\\WINDOWS\\Application Data"},
        {versions::windows98(), KnownFolder::Temp, "C:\\WINDOWS\\TEMP"},
        {versions::windowsNt4(), KnownFolder::Windows, "C:\\WINNT"},
        {versions::windowsNt4(), KnownFolder::Desktop, "C:\\WINNT\\Profiles\\Tester\\Desktop"},
        {versions::windowsNt4(), KnownFolder::CommonStartup,
         "C:\\WINNT\\Profiles\\All Users\\Start Menu\\Programs\\Startup"},
        {versions::windows2000(), KnownFolder::System, "C:\\WINNT\\system32"},
        {versions::windows2000(), KnownFolder::Cookies,
         "C:\\Documents and Settings\\Tester\\Cookies"},
        {versions::windowsXp(), KnownFolder::Windows, "C:\\WINDOWS"},
        {versions::windowsXp(), KnownFolder::Startup,
         "C:\\Documents and Settings\\Tester\\Start Menu\\Programs\\Startup"},
        {versions::windowsXp(), KnownFolder::CommonStartup,
         "C:\\Documents and Settings\\All Users\\Start Menu\\Programs\\Startup"},
        {versions::windowsXp(), KnownFolder::AppData,
         "C:\\Documents and Settings\\Tester\\Application Data"},
        {versions::windowsXp(), KnownFolder::History,
         "C:\\Documents and Settings\\Tester\\Local Settings\\History"},
        {versions::windowsXp(), KnownFolder::InternetCache,
         "C:\\Documents and Settings\\Tester\\Local Settings\\Temporary Internet Files"},
        {versions::windowsXp(), KnownFolder::Temp,
         "C:\\Documents and Settings\\Tester\\Local Settings\\Temp"},
        {versions::windowsXp(), KnownFolder::Recent, "C:\\Documents and Settings\\Tester\\Recent"},
        {versions::windowsXp(), KnownFolder::Fonts, "C:\\WINDOWS\\Fonts"},
        {machine::OsVersion{2, 6, 0, 6000, ""}, KnownFolder::AppData,
         "C:\\Users\\Tester\\AppData\\Roaming"},
    };
    for (const Case& c : cases) {
        TempMachine m(c.os, "Tester");
        EXPECT_EQ(m.machine().knownFolder(c.folder), c.path)
            << c.os.major << "." << c.os.minor << " folder " << static_cast<int>(c.folder);
        // The fixture lays every known folder down.
        EXPECT_TRUE(std::filesystem::is_directory(m.host(c.path))) << c.path;
    }
}

TEST(Machine, RecycleFolderDependsOnTheFileSystem) {
    TempMachine m;
    m.appendMachineIni("[Drive E]\nFolder=e\nFileSystem=FAT32\n");
    const auto& mc = machine::current();
    EXPECT_EQ(mc.recycleFolder('c'), "C:\\RECYCLER\\" + mc.userSid() + "\\");
    EXPECT_EQ(mc.recycleFolder('E'), "E:\\RECYCLED\\");
    EXPECT_EQ(mc.userSid().rfind("S-1-5-21-", 0), 0u);
    EXPECT_TRUE(std::filesystem::is_directory(m.root() / "e"));
}

TEST(Machine, ResetRunsHooksAndFollowsTheEnvironment) {
    int calls = 0;
    int id = machine::addResetHook([&] { ++calls; });
    {
        TempMachine first(versions::windows98(), "One");
        EXPECT_EQ(machine::current().userName(), "One");
        {
            TempMachine second(versions::windows2000(), "Two");
            EXPECT_EQ(machine::current().userName(), "Two");
            EXPECT_EQ(machine::current().root(), second.root());
        }
        // The inner fixture restored the outer root.
        EXPECT_EQ(machine::current().userName(), "One");
    }
    EXPECT_EQ(calls, 4);
    machine::removeResetHook(id);
    machine::reset();
    EXPECT_EQ(calls, 4);
}

TEST(Machine, KeepsDosAttributesOnHostFiles) {
    namespace attr = machine::attributes;
    TempMachine m;
    m.writeFile("C:\\a.txt", "x");
    std::filesystem::path file = m.host("C:\\a.txt");
    std::filesystem::path folder = m.host("C:\\WINDOWS");
    EXPECT_EQ(machine::hostAttributes(file), attr::kArchive);
    EXPECT_EQ(machine::hostAttributes(folder), attr::kDirectory);  // exactly the folder bit
    EXPECT_EQ(machine::hostAttributes(m.host("C:\\missing")), std::nullopt);

    ASSERT_FALSE(machine::setHostAttributes(file, attr::kReadOnly | attr::kHidden | attr::kDirectory));
    EXPECT_EQ(machine::hostAttributes(file), attr::kReadOnly | attr::kHidden);
    // The attributes travel with the file.
    std::filesystem::rename(file, m.host("C:\\b.txt"));
    EXPECT_EQ(machine::hostAttributes(m.host("C:\\b.txt")), attr::kReadOnly | attr::kHidden);
    ASSERT_FALSE(machine::setHostAttributes(m.host("C:\\b.txt"), 0));
    EXPECT_EQ(machine::hostAttributes(m.host("C:\\b.txt")), attr::kNormal);
    ASSERT_FALSE(machine::setHostAttributes(folder, attr::kSystem));
    EXPECT_EQ(machine::hostAttributes(folder), attr::kSystem | attr::kDirectory);
}

TEST(SystemLibraryTest, FunctionsFollowTheRelease) {
    struct Case {
        machine::OsVersion os;
        bool freeSpaceEx;
        bool setFilePointerEx;
    };
    const Case cases[] = {
        {versions::windows95(), false, false},   {versions::windows95Osr2(), true, false},
        {versions::windows98(), true, false},    {versions::windowsMe(), true, false},
        {versions::windowsNt4(), true, false},   {versions::windows2000(), true, true},
        {versions::windowsXp(), true, true},
    };
    for (const Case& c : cases) {
        TempMachine m(c.os);
        std::optional<machine::SystemLibrary> kernel = machine::SystemLibrary::load("KERNEL32.DLL");
        ASSERT_TRUE(kernel);
        EXPECT_EQ(kernel->name(), "kernel32.dll");
        const std::string release = std::to_string(c.os.major) + "." + std::to_string(c.os.minor) +
                                    "." + std::to_string(c.os.build);
        EXPECT_TRUE(kernel->exports("GetDiskFreeSpaceA")) << release;
        EXPECT_EQ(kernel->exports("GetDiskFreeSpaceExA"), c.freeSpaceEx) << release;
        EXPECT_EQ(kernel->exports("SetFilePointerEx"), c.setFilePointerEx) << release;
        EXPECT_FALSE(kernel->exports("getdiskfreespacea")) << "names compare exactly";
    }
}

TEST(SystemLibraryTest, UnknownLibrariesAndInjectedFaults) {
    TempMachine m(versions::windowsXp());
    EXPECT_TRUE(machine::SystemLibrary::load("kernel32"));
    EXPECT_FALSE(machine::SystemLibrary::load("nosuch.dll"));
    EXPECT_FALSE(machine::SystemLibrary::load(""));
    {
        machine::ScopedLibraryFault fault(
            [](std::string_view, std::string_view function) { return function == "SetFilePointerEx"; });
        std::optional<machine::SystemLibrary> kernel = machine::SystemLibrary::load("kernel32.dll");
        ASSERT_TRUE(kernel);
        EXPECT_FALSE(kernel->exports("SetFilePointerEx"));
        EXPECT_TRUE(kernel->exports("GetDiskFreeSpaceExA"));
        machine::ScopedLibraryFault noLoad(
            [](std::string_view, std::string_view function) { return function.empty(); });
        EXPECT_FALSE(machine::SystemLibrary::load("kernel32.dll"));
    }
    EXPECT_TRUE(machine::SystemLibrary::load("kernel32.dll"));
}
