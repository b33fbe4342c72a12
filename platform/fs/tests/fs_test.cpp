#include "platform/fs.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/magic.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/process.h"
#include "platform/testing/fuse_mount.h"
#include "platform/testing/temp_machine.h"

namespace fs = platform::fs;
namespace attr = platform::machine::attributes;
using fs::Disposition;
using fs::Error;
using platform::testing::FuseMount;
using platform::testing::TempMachine;

namespace {

class Fs : public ::testing::Test {
  protected:
    TempMachine m_;

    Error openFile(fs::File& f, const char* path, std::uint32_t access, std::uint32_t share,
                   Disposition disposition = Disposition::OpenExisting) {
        return f.open(path, {access, share, disposition});
    }

    std::string readAll(const char* path) {
        fs::File f;
        EXPECT_EQ(openFile(f, path, fs::access::kRead, fs::share::kRead), Error::None) << path;
        std::string bytes(4096, '\0');
        std::size_t done = 0;
        EXPECT_EQ(f.read(bytes.data(), bytes.size(), done), Error::None);
        bytes.resize(done);
        return bytes;
    }

    std::vector<std::string> find(const char* pattern, Error expected = Error::None) {
        std::vector<std::string> names;
        fs::Finder finder;
        fs::FindData data;
        Error e = finder.first(pattern, data);
        EXPECT_EQ(e, expected) << pattern;
        for (; e == Error::None; e = finder.next(data)) {
            names.push_back(data.name);
        }
        if (expected == Error::None) {
            EXPECT_EQ(e, Error::NoMoreFiles);
        }
        return names;
    }
};

using Names = std::vector<std::string>;

}  // namespace

TEST_F(Fs, OpenFollowsTheDisposition) {
    struct Case {
        bool exists;
        Disposition disposition;
        Error expected;
        const char* contentAfter;  // null: no file
    };
    const Case cases[] = {
        {true, Disposition::OpenExisting, Error::None, "old"},
        {false, Disposition::OpenExisting, Error::FileNotFound, nullptr},
        {true, Disposition::CreateNew, Error::FileExists, "old"},
        {false, Disposition::CreateNew, Error::None, ""},
        {true, Disposition::CreateAlways, Error::None, ""},
        {false, Disposition::CreateAlways, Error::None, ""},
        {true, Disposition::OpenAlways, Error::None, "old"},
        {false, Disposition::OpenAlways, Error::None, ""},
        {true, Disposition::TruncateExisting, Error::None, ""},
        {false, Disposition::TruncateExisting, Error::FileNotFound, nullptr},
    };
    for (const Case& c : cases) {
        std::filesystem::remove(m_.host("C:\\f.txt"));
        if (c.exists) {
            m_.writeFile("C:\\f.txt", "old");
        }
        fs::File f;
        EXPECT_EQ(openFile(f, "c:\\F.TXT", fs::access::kRead | fs::access::kWrite, 0, c.disposition),
                  c.expected)
            << static_cast<int>(c.disposition) << " exists " << c.exists;
        f.close();
        if (c.contentAfter == nullptr) {
            EXPECT_FALSE(std::filesystem::exists(m_.host("C:\\f.txt")));
        } else {
            EXPECT_EQ(m_.readFile("C:\\f.txt"), c.contentAfter);
        }
    }
}

TEST_F(Fs, PathErrorsUseTheSystemsNumbers) {
    m_.appendMachineIni("[Drive E]\nImage=e.img\n");
    struct Case {
        const char* path;
        Error expected;
    };
    const Case cases[] = {
        {"C:\\missing.txt", Error::FileNotFound}, {"C:\\no\\such\\file.txt", Error::PathNotFound},
        {"C:\\bad*name.txt", Error::InvalidName}, {"C:\\pipe|name", Error::InvalidName},
        {"Q:\\x.txt", Error::PathNotFound},       {"\\\\server\\share\\x", Error::PathNotFound},
        {"E:\\file.txt", Error::NotReady},     // an image drive holds no files
        {"C:\\WINDOWS", Error::AccessDenied},  // a folder is not opened as a file
        {"\\\\.\\C:", Error::AccessDenied},    // raw access only on image drives
        {"\\\\.\\Q:", Error::FileNotFound},
    };
    for (const Case& c : cases) {
        fs::File f;
        EXPECT_EQ(openFile(f, c.path, fs::access::kRead, fs::share::kRead), c.expected) << c.path;
        EXPECT_FALSE(f.isOpen());
    }
    EXPECT_EQ(fs::errorText(Error::SharingViolation),
              "The process cannot access the file because it is being used by another process.");
    EXPECT_EQ(fs::code(Error::DiskFull), 112u);
}

TEST_F(Fs, ShareModesDecideWhichOpensLiveTogether) {
    using namespace fs;
    constexpr std::uint32_t kR = access::kRead, kW = access::kWrite, kRw = kR | kW;
    struct Case {
        std::uint32_t access1, share1, access2, share2;
        Error expected;
    };
    const Case cases[] = {
        {kR, share::kRead, kR, share::kRead, Error::None},
        {kR, share::kRead, kW, share::kRead | share::kWrite, Error::SharingViolation},
        {kRw, share::kRead | share::kWrite, kR, share::kRead, Error::SharingViolation},
        {kW, share::kNone, kR, share::kRead | share::kWrite, Error::SharingViolation},
        {kR, share::kRead | share::kWrite, kRw, share::kRead | share::kWrite, Error::None},
        {0, share::kNone, kR, share::kNone, Error::None},  // no access conflicts with nothing
    };
    m_.writeFile("C:\\shared.txt", "x");
    for (const Case& c : cases) {
        File first;
        File second;
        ASSERT_EQ(first.open("C:\\shared.txt", {c.access1, c.share1}), Error::None);
        EXPECT_EQ(second.open("C:\\shared.txt", {c.access2, c.share2}), c.expected)
            << c.access1 << "/" << c.share1 << " then " << c.access2 << "/" << c.share2;
        first.close();
        second.close();
        EXPECT_EQ(second.open("C:\\shared.txt", {c.access2, c.share2}), Error::None);
    }

    // Delete and rename need the remove share of every open handle.
    File holder;
    ASSERT_EQ(holder.open("C:\\shared.txt", {kR, share::kRead}), Error::None);
    EXPECT_EQ(deleteFile("C:\\shared.txt"), Error::SharingViolation);
    EXPECT_EQ(moveFile("C:\\shared.txt", "C:\\moved.txt"), Error::SharingViolation);
    ASSERT_EQ(holder.open("C:\\shared.txt", {kR, share::kRead | share::kRemove}), Error::None);
    EXPECT_EQ(moveFile("C:\\shared.txt", "C:\\moved.txt"), Error::None);
    EXPECT_EQ(deleteFile("C:\\moved.txt"), Error::None);
}

TEST_F(Fs, ShareModesHoldBetweenProcesses) {
    m_.writeFile("C:\\locked.txt", "x");
    int ready[2];
    int done[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(done), 0);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        fs::File f;
        char c = f.open("C:\\locked.txt", {fs::access::kWrite, fs::share::kNone}) == Error::None
                     ? 'y'
                     : 'n';
        (void)!::write(ready[1], &c, 1);
        (void)!::read(done[0], &c, 1);
        ::_exit(0);
    }
    char c = 0;
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    ASSERT_EQ(c, 'y');
    fs::File f;
    EXPECT_EQ(f.open("C:\\locked.txt", {fs::access::kRead, fs::share::kRead | fs::share::kWrite}),
              Error::SharingViolation);
    EXPECT_EQ(fs::deleteFile("C:\\locked.txt"), Error::SharingViolation);
    (void)!::write(done[1], "x", 1);
    int status = 0;
    ::waitpid(child, &status, 0);
    // The child's handles went with it.
    EXPECT_EQ(f.open("C:\\locked.txt", {fs::access::kRead, fs::share::kRead}), Error::None);
    for (int fd : {ready[0], ready[1], done[0], done[1]}) {
        ::close(fd);
    }
}

TEST_F(Fs, ReadOnlyIsEnforcedByTheLayer) {
    m_.writeFile("C:\\ro.txt", "keep");
    m_.writeFile("C:\\src.txt", "new");
    ASSERT_EQ(fs::setAttributes("C:\\ro.txt", attr::kReadOnly | attr::kHidden), Error::None);
    std::uint32_t bits = 0;
    ASSERT_EQ(fs::attributes("C:\\ro.txt", bits), Error::None);
    EXPECT_EQ(bits, attr::kReadOnly | attr::kHidden);

    fs::File f;
    EXPECT_EQ(openFile(f, "C:\\ro.txt", fs::access::kWrite, 0), Error::AccessDenied);
    EXPECT_EQ(openFile(f, "C:\\ro.txt", fs::access::kRead, 0, Disposition::CreateAlways),
              Error::AccessDenied);
    EXPECT_EQ(fs::deleteFile("C:\\ro.txt"), Error::AccessDenied);
    EXPECT_EQ(fs::copyFile("C:\\src.txt", "C:\\ro.txt", false), Error::AccessDenied);
    EXPECT_EQ(readAll("C:\\ro.txt"), "keep");
    // A read-only file may be renamed, and keeps its attributes.
    EXPECT_EQ(fs::moveFile("C:\\ro.txt", "C:\\ro2.txt"), Error::None);
    ASSERT_EQ(fs::attributes("C:\\ro2.txt", bits), Error::None);
    EXPECT_EQ(bits, attr::kReadOnly | attr::kHidden);
    ASSERT_EQ(fs::setAttributes("C:\\ro2.txt", attr::kNormal), Error::None);
    EXPECT_EQ(fs::deleteFile("C:\\ro2.txt"), Error::None);

    ASSERT_EQ(fs::createFolder("C:\\rodir"), Error::None);
    ASSERT_EQ(fs::setAttributes("C:\\rodir", attr::kReadOnly), Error::None);
    EXPECT_EQ(fs::removeFolder("C:\\rodir"), Error::AccessDenied);
}

TEST_F(Fs, ReadsWritesSeeksAndCuts) {
    fs::File f;
    ASSERT_EQ(f.open("C:\\data.bin", {fs::access::kRead | fs::access::kWrite, 0,
                                      Disposition::CreateNew, true, attr::kHidden}),
              Error::None);
    std::size_t done = 0;
    ASSERT_EQ(f.write("hello world", 11, done), Error::None);
    EXPECT_EQ(done, 11u);
    std::uint64_t at = 0;
    ASSERT_EQ(f.seek(5, fs::Origin::Begin, &at), Error::None);
    EXPECT_EQ(at, 5u);
    ASSERT_EQ(f.setEnd(), Error::None);
    std::uint64_t size = 0;
    ASSERT_EQ(f.size(size), Error::None);
    EXPECT_EQ(size, 5u);
    ASSERT_EQ(f.seek(-2, fs::Origin::End, &at), Error::None);
    char tail[8] = {};
    ASSERT_EQ(f.read(tail, sizeof tail, done), Error::None);
    EXPECT_EQ(std::string(tail, done), "lo");
    EXPECT_EQ(f.seek(-100, fs::Origin::Current), Error::InvalidParameter);
    EXPECT_EQ(f.flush(), Error::None);
    f.close();
    std::uint32_t bits = 0;
    ASSERT_EQ(fs::attributes("C:\\data.bin", bits), Error::None);
    EXPECT_EQ(bits, attr::kHidden | attr::kArchive);

    // Writing sets the archive bit again; a handle without write access cannot write.
    ASSERT_EQ(fs::setAttributes("C:\\data.bin", attr::kHidden), Error::None);
    ASSERT_EQ(openFile(f, "C:\\data.bin", fs::access::kRead, fs::share::kRead), Error::None);
    EXPECT_EQ(f.write("x", 1, done), Error::AccessDenied);
    EXPECT_EQ(f.writeAt(0, "x", 1, done), Error::AccessDenied);
    EXPECT_EQ(f.setEnd(), Error::AccessDenied);
    ASSERT_EQ(openFile(f, "C:\\data.bin", fs::access::kWrite, 0), Error::None);
    ASSERT_EQ(f.write("x", 1, done), Error::None);
    ASSERT_EQ(fs::attributes("C:\\data.bin", bits), Error::None);
    EXPECT_EQ(bits, attr::kHidden | attr::kArchive);
    f.close();
    EXPECT_EQ(f.write("x", 1, done), Error::InvalidHandle);
    EXPECT_EQ(f.writeAt(0, "x", 1, done), Error::InvalidHandle);
}

TEST(FsPattern, MatchesLikeTheDesktopSystem) {
    struct Case {
        const char* pattern;
        const char* name;
        bool matches;
    };
    const Case cases[] = {
        {"*.*", "README", true},
        {"*.*", "a.b.c", true},
        {"*", ".", true},
        {"*.txt", "A.TXT", true},
        {"*.txt", "a.txt.bak", false},
        {"*.txt", "atxt", false},
        {"?.txt", "a.txt", true},
        {"?.txt", "ab.txt", false},
        {"a?", "a", true},
        {"a??.txt", "a.txt", true},
        {"a?b", "a.b", false},
        {"*.", "noext", true},
        {"*.", "has.ext", false},
        {"data.*", "data", true},
        {"data.*", "data.bin", true},
        {"d*a", "data", true},
        {"d*a", "dat", false},
        {"*a*b*", "xaxxbx", true},
        {"SHRED???.TMP", "shred001.tmp", true},
        {"INFO2", "info2", true},
        {"INFO2", "INFO22", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(fs::matchesPattern(c.pattern, c.name), c.matches) << c.pattern << " ~ " << c.name;
    }
}

TEST_F(Fs, FindListsASnapshotWithAttributes) {
    m_.writeFile("C:\\dir\\b.txt", "12345");
    m_.writeFile("C:\\dir\\A.TXT", "1");
    m_.writeFile("C:\\dir\\c.log", "");
    std::filesystem::create_directories(m_.host("C:\\dir\\Sub"));
    // Host names the desktop system cannot hold stay out of every listing.
    std::filesystem::path host = m_.host("C:\\dir");
    for (const char* odd : {"colon:name", "trailing.", "star*", "new\nline"}) {
        std::ofstream(host / odd) << "x";
    }
    ASSERT_EQ(fs::setAttributes("C:\\dir\\c.log", attr::kHidden | attr::kSystem), Error::None);

    EXPECT_EQ(find("C:\\dir\\*.*"), (Names{".", "..", "A.TXT", "b.txt", "c.log", "Sub"}));
    EXPECT_EQ(find("c:/DIR/*.txt"), (Names{"A.TXT", "b.txt"}));
    EXPECT_EQ(find("C:\\dir\\sub"), (Names{"Sub"}));
    EXPECT_EQ(find("C:\\*.none", Error::FileNotFound), Names{});
    EXPECT_EQ(find("C:\\nowhere\\*.*", Error::PathNotFound), Names{});
    EXPECT_EQ(find("C:\\dir\\", Error::FileNotFound), Names{});
    // A drive root has no "." and "..".
    Names root = find("C:\\*");
    EXPECT_EQ(std::count(root.begin(), root.end(), "."), 0);
    EXPECT_NE(std::find(root.begin(), root.end(), "dir"), root.end());

    fs::Finder finder;
    fs::FindData data;
    ASSERT_EQ(finder.first("C:\\dir\\*.*", data), Error::None);
    std::filesystem::remove(m_.host("C:\\dir\\b.txt"));  // the snapshot still has it
    m_.writeFile("C:\\dir\\d.txt", "late");              // and not this one
    std::map<std::string, fs::FindData> seen;
    do {
        seen[data.name] = data;
    } while (finder.next(data) == Error::None);
    EXPECT_EQ(seen.size(), 6u);
    EXPECT_EQ(seen["b.txt"].size, 5u);
    EXPECT_EQ(seen["b.txt"].attributes, attr::kArchive);
    EXPECT_EQ(seen["c.log"].attributes, attr::kHidden | attr::kSystem);
    EXPECT_EQ(seen["Sub"].attributes, attr::kDirectory);
    EXPECT_EQ(seen["."].attributes & attr::kDirectory, attr::kDirectory);
    EXPECT_GT(seen["A.TXT"].modified.time_since_epoch().count(), 0);
    EXPECT_EQ(finder.next(data), Error::NoMoreFiles);
    finder.close();
    EXPECT_EQ(finder.next(data), Error::InvalidHandle);
}

TEST_F(Fs, CopyReplacesOnlyWhenComplete) {
    m_.writeFile("C:\\src.txt", "source bytes");
    m_.writeFile("C:\\backup.txt", "old backup");
    ASSERT_EQ(fs::setAttributes("C:\\src.txt", attr::kHidden), Error::None);

    EXPECT_EQ(fs::copyFile("C:\\src.txt", "C:\\backup.txt", true), Error::FileExists);
    {
        fs::ScopedFault fault([](fs::Operation op, std::string_view) {
            return op == fs::Operation::Write ? Error::DiskFull : Error::None;
        });
        EXPECT_EQ(fs::copyFile("C:\\src.txt", "C:\\backup.txt", false), Error::DiskFull);
    }
    EXPECT_EQ(m_.readFile("C:\\backup.txt"), "old backup");

    ASSERT_EQ(fs::copyFile("C:\\src.txt", "C:\\backup.txt", false), Error::None);
    EXPECT_EQ(m_.readFile("C:\\backup.txt"), "source bytes");
    std::uint32_t bits = 0;
    ASSERT_EQ(fs::attributes("C:\\backup.txt", bits), Error::None);
    EXPECT_EQ(bits, attr::kHidden | attr::kArchive);
    EXPECT_EQ(std::filesystem::last_write_time(m_.host("C:\\backup.txt")),
              std::filesystem::last_write_time(m_.host("C:\\src.txt")));
    ASSERT_EQ(fs::copyFile("C:\\src.txt", "C:\\WINDOWS\\new.txt", true), Error::None);

    EXPECT_EQ(fs::copyFile("C:\\none.txt", "C:\\x.txt", false), Error::FileNotFound);
    EXPECT_EQ(fs::copyFile("C:\\src.txt", "C:\\nowhere\\x.txt", false), Error::PathNotFound);
    EXPECT_EQ(fs::copyFile("C:\\src.txt", "C:\\WINDOWS", false), Error::AccessDenied);
    // Nothing but the files themselves is left in the folder.
    for (const auto& entry : std::filesystem::directory_iterator(m_.host("C:\\"))) {
        EXPECT_TRUE(platform::machine::isValidName(entry.path().filename().string()))
            << entry.path();
    }
}

TEST_F(Fs, MoveNeverReplaces) {
    m_.writeFile("C:\\a.txt", "A");
    m_.writeFile("C:\\b.txt", "B");
    EXPECT_EQ(fs::moveFile("C:\\a.txt", "C:\\B.TXT"), Error::AlreadyExists);
    EXPECT_EQ(m_.readFile("C:\\a.txt"), "A");
    EXPECT_EQ(m_.readFile("C:\\b.txt"), "B");

    // A change of letter case only renames.
    ASSERT_EQ(fs::moveFile("C:\\a.txt", "C:\\A.txt"), Error::None);
    EXPECT_EQ(find("C:\\a.*"), Names{"A.txt"});

    ASSERT_EQ(fs::createFolder("C:\\From"), Error::None);
    m_.writeFile("C:\\From\\inner.txt", "I");
    ASSERT_EQ(fs::moveFile("C:\\from", "C:\\WINDOWS\\To"), Error::None);
    EXPECT_EQ(m_.readFile("C:\\WINDOWS\\To\\inner.txt"), "I");
    EXPECT_EQ(fs::moveFile("C:\\missing", "C:\\x"), Error::FileNotFound);
    EXPECT_EQ(fs::moveFile("C:\\b.txt", "C:\\nowhere\\b.txt"), Error::PathNotFound);

    m_.appendMachineIni("[Drive E]\nFolder=e\n");
    ASSERT_EQ(fs::moveFile("C:\\b.txt", "E:\\b.txt"), Error::None);
    EXPECT_EQ(m_.readFile("E:\\b.txt"), "B");
    EXPECT_EQ(fs::moveFile("C:\\WINDOWS\\To", "E:\\To"), Error::NotSameDevice);
}

TEST_F(Fs, MoveAcrossHostFileSystemsCopiesThenDeletes) {
    // /dev/shm is another host file system on most machines; without one the case is moot.
    std::string pattern = "/dev/shm/qv-fs-XXXXXX";
    if (!std::filesystem::is_directory("/dev/shm") || ::mkdtemp(pattern.data()) == nullptr) {
        GTEST_SKIP() << "no second host file system";
    }
    struct stat a {};
    struct stat b {};
    ::stat(m_.root().c_str(), &a);
    ::stat(pattern.c_str(), &b);
    if (a.st_dev == b.st_dev) {
        std::filesystem::remove_all(pattern);
        GTEST_SKIP() << "no second host file system";
    }
    m_.appendMachineIni("[Drive R]\nFolder=" + pattern + "\nType=ramdisk\n");
    m_.writeFile("C:\\f.txt", "payload");
    ASSERT_EQ(fs::setAttributes("C:\\f.txt", attr::kReadOnly), Error::None);
    EXPECT_EQ(fs::moveFile("C:\\f.txt", "R:\\f.txt"), Error::None);
    EXPECT_FALSE(std::filesystem::exists(m_.host("C:\\f.txt")));
    EXPECT_EQ(m_.readFile("R:\\f.txt"), "payload");
    std::uint32_t bits = 0;
    EXPECT_EQ(fs::attributes("R:\\f.txt", bits), Error::None);
    EXPECT_EQ(bits & attr::kReadOnly, attr::kReadOnly);
    std::filesystem::remove_all(pattern);
}

// Drives the host mounts through FUSE refuse the rename without replacing: ntfs-3g takes a
// link under the new name instead, fusefat takes neither. A move or copy there still never
// replaces what is in its way.
struct MountedCase {
    const char* name;
    FuseMount::Kind kind;
    const char* format;
    std::vector<std::string> args;
};

std::ostream& operator<<(std::ostream& out, const MountedCase& c) {
    return out << c.name;
}

class FsMounted : public ::testing::TestWithParam<MountedCase> {};

TEST_P(FsMounted, MovesAndCopiesNeverReplace) {
    const MountedCase& c = GetParam();
    TempMachine m;
    const std::filesystem::path image = m.root() / "usb.img";
    std::ofstream(image).close();
    std::filesystem::resize_file(image, 16 << 20);
    std::vector<std::string> args = c.args;
    args.push_back(image.string());
    std::error_code error;
    platform::process::Process format = platform::process::start(c.format, args, error);
    ASSERT_TRUE(format) << c.format << ": " << error.message();
    ASSERT_EQ(format.wait(), 0);
    FuseMount mounted(c.kind, image, m.root() / "usb");
    if (!mounted) {
        GTEST_SKIP() << mounted.problem();
    }
    m.appendMachineIni("[Drive U]\nFolder = usb\nType = removable\n");
    m.writeFile("U:\\a.txt", "A");
    m.writeFile("U:\\b.txt", "B");
    EXPECT_EQ(fs::moveFile("U:\\a.txt", "U:\\b.txt"), Error::AlreadyExists);
    EXPECT_EQ(fs::copyFile("U:\\a.txt", "U:\\b.txt", true), Error::FileExists);
    EXPECT_EQ(m.readFile("U:\\b.txt"), "B");
    ASSERT_EQ(fs::moveFile("U:\\a.txt", "U:\\moved.txt"), Error::None);
    EXPECT_EQ(m.readFile("U:\\moved.txt"), "A");
    EXPECT_FALSE(std::filesystem::exists(m.host("U:\\a.txt")));

    // A folder is never moved over an empty one, which a plain rename would replace.
    ASSERT_EQ(fs::createFolder("U:\\dir"), Error::None);
    ASSERT_EQ(fs::createFolder("U:\\empty"), Error::None);
    EXPECT_EQ(fs::moveFile("U:\\dir", "U:\\empty"), Error::AlreadyExists);
    EXPECT_TRUE(std::filesystem::is_directory(m.host("U:\\dir")));
    ASSERT_EQ(fs::moveFile("U:\\dir", "U:\\renamed"), Error::None);
    EXPECT_TRUE(std::filesystem::is_directory(m.host("U:\\renamed")));
    EXPECT_TRUE(std::filesystem::is_directory(m.host("U:\\empty")));
}

INSTANTIATE_TEST_SUITE_P(
    Fuse, FsMounted,
    ::testing::Values(
        MountedCase{"Ntfs3g", FuseMount::Kind::Ntfs, "/usr/sbin/mkntfs", {"-F", "-q", "-Q"}},
        MountedCase{"Fusefat", FuseMount::Kind::Fat, "/usr/sbin/mkfs.fat", {"-F", "16"}}),
    [](const auto& test) { return std::string(test.param.name); });

TEST_F(Fs, FoldersAreCreatedAndRemovedOnlyWhenEmpty) {
    struct Case {
        const char* what;
        Error (*op)(std::string_view);
        const char* path;
        Error expected;
    };
    m_.writeFile("C:\\full\\file.txt", "x");
    const Case cases[] = {
        {"create", fs::createFolder, "C:\\New", Error::None},
        {"create again", fs::createFolder, "c:\\new", Error::AlreadyExists},
        {"create over a file", fs::createFolder, "C:\\full\\file.txt", Error::AlreadyExists},
        {"create without parent", fs::createFolder, "C:\\a\\b", Error::PathNotFound},
        {"remove non-empty", fs::removeFolder, "C:\\full", Error::DirNotEmpty},
        {"remove a file", fs::removeFolder, "C:\\full\\file.txt", Error::Directory},
        {"remove missing", fs::removeFolder, "C:\\gone", Error::FileNotFound},
        {"remove root", fs::removeFolder, "C:\\", Error::AccessDenied},
        {"remove", fs::removeFolder, "C:\\NEW", Error::None},
        {"delete a folder", fs::deleteFile, "C:\\full", Error::AccessDenied},
        {"delete missing", fs::deleteFile, "C:\\full\\none.txt", Error::FileNotFound},
        {"delete", fs::deleteFile, "C:\\full\\file.txt", Error::None},
        {"remove emptied", fs::removeFolder, "C:\\full", Error::None},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.op(c.path), c.expected) << c.what;
    }
}

TEST_F(Fs, FaultHookStopsTheOperation) {
    m_.writeFile("C:\\f.txt", "x");
    std::vector<std::string> seen;
    fs::ScopedFault fault([&](fs::Operation op, std::string_view path) {
        seen.emplace_back(path);
        return op == fs::Operation::Delete ? Error::AccessDenied : Error::None;
    });
    EXPECT_EQ(fs::deleteFile("C:\\f.txt"), Error::AccessDenied);
    EXPECT_TRUE(std::filesystem::exists(m_.host("C:\\f.txt")));
    EXPECT_EQ(fs::createFolder("C:\\d"), Error::None);
    EXPECT_EQ(seen, (Names{"C:\\f.txt", "C:\\d"}));
}

namespace {

// A buffer of `size` bytes aligned to a page, the way a caller of unbuffered transfers holds
// one.
struct AlignedBuffer {
    explicit AlignedBuffer(std::size_t size)
        : bytes(static_cast<char*>(std::aligned_alloc(4096, (size / 4096 + 2) * 4096)),
                &std::free) {}
    std::unique_ptr<char, decltype(&std::free)> bytes;
    char* at(std::size_t skew) { return bytes.get() + skew; }
};

// Whether the host opens the file at `host` for direct transfers.
bool hostTakesDirect(const std::filesystem::path& host) {
    const int fd = ::open(host.c_str(), O_RDONLY | O_DIRECT | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    ::close(fd);
    return true;
}

bool onTmpfs(const std::filesystem::path& host) {
    struct statfs info {};
    return ::statfs(host.c_str(), &info) == 0 && info.f_type == TMPFS_MAGIC;
}

// Pages among the first `bytes` of a host file that sit in the host's cache.
std::size_t cachedPages(const std::filesystem::path& host, std::size_t bytes) {
    const int fd = ::open(host.c_str(), O_RDONLY | O_CLOEXEC);
    void* map = ::mmap(nullptr, bytes, PROT_READ, MAP_SHARED, fd, 0);
    ::close(fd);
    if (map == MAP_FAILED) {
        ADD_FAILURE() << "cannot map " << host;
        return 0;
    }
    const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    std::vector<unsigned char> resident((bytes + page - 1) / page);
    ::mincore(map, bytes, resident.data());
    ::munmap(map, bytes);
    return static_cast<std::size_t>(
        std::count_if(resident.begin(), resident.end(), [](unsigned char r) { return r & 1; }));
}

std::string pattern(std::size_t size, unsigned step) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<char>((i * step + 5) % 251);
    }
    return bytes;
}

// Overwrites parts of files through unbuffered write-through handles at `folder` (a folder
// path of the machine) and checks every byte through the host and through the handle:
// aligned and unaligned sizes, offsets and buffers, and writes past the end, each written at
// the position and at an offset that leaves the position alone.
void expectUnbufferedTransfers(const TempMachine& m, const std::string& folder,
                               bool expectUnbuffered) {
    struct Case {
        const char* what;
        std::size_t fileSize;
        std::size_t at;
        std::size_t size;
        std::size_t skew;  // of the buffer from a page boundary
    };
    const Case cases[] = {
        {"whole sectors", 100000, 0, 65536, 0},
        {"tail shorter than a sector", 100000, 65536, 34464, 0},
        {"sectors and tail at once", 100000, 0, 100000, 0},
        {"odd offset", 100000, 1000, 5000, 0},
        {"odd buffer", 100000, 4096, 8192, 1},
        {"past the end", 4096, 0, 10000, 0},
        {"less than a sector into an empty file", 0, 0, 511, 0},
    };
    const std::string path = folder + "\\u.bin";
    for (const bool positional : {false, true})
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + " in " + folder +
                         (positional ? ", positional" : ""));
            const std::string old = pattern(c.fileSize, 7);
            const std::string fresh = pattern(c.size, 13);
            m.writeFile(path, old);
            std::string expected = old;
            expected.resize(std::max(c.fileSize, c.at + c.size));
            expected.replace(c.at, c.size, fresh);

            fs::File f;
            ASSERT_EQ(f.open(path, {fs::access::kRead | fs::access::kWrite, 0,
                                    Disposition::OpenExisting, true, 0, true}),
                      Error::None);
            EXPECT_EQ(f.unbuffered(), expectUnbuffered);
            AlignedBuffer buffer(c.size);
            std::copy(fresh.begin(), fresh.end(), buffer.at(c.skew));
            std::size_t done = 0;
            if (positional) {
                ASSERT_EQ(f.writeAt(c.at, buffer.at(c.skew), c.size, done), Error::None);
            } else {
                ASSERT_EQ(f.seek(static_cast<std::int64_t>(c.at), fs::Origin::Begin), Error::None);
                ASSERT_EQ(f.write(buffer.at(c.skew), c.size, done), Error::None);
            }
            EXPECT_EQ(done, c.size);
            EXPECT_EQ(f.unbuffered(), expectUnbuffered) << "the file system refused a transfer";
            std::uint64_t at = 0;
            EXPECT_EQ(f.seek(0, fs::Origin::Current, &at), Error::None);
            EXPECT_EQ(at, positional ? 0 : c.at + c.size);

            // Read back through the handle, the whole file into a room larger than it.
            AlignedBuffer back(expected.size() + 65536);
            ASSERT_EQ(f.seek(0, fs::Origin::Begin), Error::None);
            ASSERT_EQ(f.read(back.at(c.skew), expected.size() + 65536, done), Error::None);
            EXPECT_TRUE(std::string(back.at(c.skew), done) == expected)
                << "read through the handle";
            f.close();
            EXPECT_TRUE(m.readFile(path) == expected) << "read through the host";
        }
}

}  // namespace

TEST_F(Fs, UnbufferedTransfersKeepEveryByte) {
    m_.writeFile("C:\\probe.bin", "x");
    const bool direct = hostTakesDirect(m_.host("C:\\probe.bin"));
    expectUnbufferedTransfers(m_, "C:", direct);

    // Whole sectors bypass the cache: what a file's writes left there is dropped. A memory
    // file system keeps its files in that cache.
    if (!direct || onTmpfs(m_.host("C:\\probe.bin"))) {
        return;
    }
    m_.writeFile("C:\\big.bin", pattern(100000, 7));
    ASSERT_EQ(cachedPages(m_.host("C:\\big.bin"), 65536), 16u) << "written through the cache";
    fs::File f;
    ASSERT_EQ(
        f.open("C:\\big.bin", {fs::access::kWrite, 0, Disposition::OpenExisting, true, 0, true}),
        Error::None);
    AlignedBuffer buffer(65536);
    std::size_t done = 0;
    ASSERT_EQ(f.write(buffer.at(0), 65536, done), Error::None);
    EXPECT_EQ(cachedPages(m_.host("C:\\big.bin"), 65536), 0u);
}

TEST_F(Fs, UnbufferedFallsBackToTheCacheWhereRefused) {
    {
        fs::ScopedFault refuse([](fs::Operation op, std::string_view) {
            return op == fs::Operation::Unbuffered ? Error::NotSupported : Error::None;
        });
        expectUnbufferedTransfers(m_, "C:", false);
    }
    // A memory file system: older hosts refuse direct transfers on it, newer ones take them.
    std::string shm = "/dev/shm/qv-fs-XXXXXX";
    if (!std::filesystem::is_directory("/dev/shm") || ::mkdtemp(shm.data()) == nullptr) {
        GTEST_SKIP() << "no memory file system";
    }
    m_.appendMachineIni("[Drive R]\nFolder=" + shm + "\nType=ramdisk\n");
    m_.writeFile("R:\\probe.bin", "x");
    expectUnbufferedTransfers(m_, "R:", hostTakesDirect(m_.host("R:\\probe.bin")));
    std::filesystem::remove_all(shm);
}

TEST_F(Fs, AReopenedHandleWritesAtItsOwnPositionUnderTheFirstHandlesShare) {
    m_.writeFile("C:\\alone.bin", std::string(8192, '.'));
    fs::File first;
    ASSERT_EQ(first.open("C:\\alone.bin", {fs::access::kRead | fs::access::kWrite, fs::share::kNone,
                                           Disposition::OpenExisting, true, 0, true}),
              Error::None);
    fs::File refused;
    EXPECT_EQ(refused.open("C:\\alone.bin", {fs::access::kRead, fs::share::kRead | fs::share::kWrite,
                                             Disposition::OpenExisting}),
              Error::SharingViolation);

    fs::File second;
    ASSERT_EQ(first.reopen(second), Error::None);
    EXPECT_EQ(second.path(), first.path());
    EXPECT_EQ(second.unbuffered(), first.unbuffered());
    std::size_t done = 0;
    ASSERT_EQ(second.seek(4096, fs::Origin::Begin), Error::None);
    ASSERT_EQ(second.write(std::string(4096, 'b').data(), 4096, done), Error::None);
    ASSERT_EQ(first.write(std::string(4096, 'a').data(), 4096, done), Error::None);
    second.close();
    first.close();
    EXPECT_EQ(m_.readFile("C:\\alone.bin"), std::string(4096, 'a') + std::string(4096, 'b'));

    fs::File none;
    EXPECT_EQ(first.reopen(none), Error::InvalidHandle);
    EXPECT_FALSE(none.isOpen());
}
