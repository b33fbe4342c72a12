#include "veilproxy/file_utils.h"

#include <gtest/gtest.h>

#include <climits>

#include "platform/atomic_file.h"
#include "platform/fs.h"
#include "platform/testing/temp_machine.h"

namespace fs = platform::fs;
namespace attr = platform::machine::attributes;
using platform::testing::TempMachine;
using Lines = std::vector<std::string>;
using namespace veilproxy;

TEST(FileUtilsText, ParentPaths) {
    struct Case {
        const char* path;
        const char* parent;
    };
    const Case cases[] = {
        {"C:\\Docs\\User\\Desktop", "C:\\Docs\\User"},
        {"C:\\Docs\\User\\Desktop\\", "C:\\Docs\\User"},  // the trailing separator ignored
        {"C:\\Docs/User", "C:"},                          // a backslash counts before any "/"
        {"home/user/prefs.js", "home/user"},
        {"C:\\", ""},
        {"name", ""},
        {"", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GetParentPath(c.path), c.parent) << c.path;
    }
}

TEST(FileUtilsText, NormalisesIniLines) {
    struct Case {
        const char* in;
        const char* out;
    };
    const Case cases[] = {
        {"  HTTP server  =  a ,  b  ", "HTTP server=a,b"},
        {"[Proxy ,  Section ]", "[Proxy ,  Section ]"},
        {"=value", "=value"},  // "=" first: not a key
        {"key =", "key ="},    // "=" last: not a key
        {"user_pref(\"network.proxy.http\", \"QuorvaneRevarIzivar\");",
         "user_pref(\"network.proxy.http\",\"QuorvaneRevarIzivar\");"},
        {" , ", ","},
        {"a ,b", "a,b"},
        {"\tx\t", "x"},
    };
    for (const Case& c : cases) {
        std::string line = c.in;
        NormalizeIniLine(line);
        EXPECT_EQ(line, c.out) << c.in;
    }
}

TEST(FileUtilsText, PrefixesAndNumbers) {
    EXPECT_TRUE(StartsWithNoCase("use http", "Use HTTPS=1"));
    EXPECT_TRUE(StartsWithNoCase("", "x"));
    EXPECT_FALSE(StartsWithNoCase("Use HTTP", "Use"));
    EXPECT_FALSE(StartsWithNoCase("[Proxy]", "[Prox"));

    EXPECT_EQ(IntToString(-8100), "-8100");
    EXPECT_EQ(IntToString(0), "0");
    struct Case {
        const char* text;
        int value;
    };
    const Case cases[] = {{"8100", 8100},
                          {"  -42abc", -42},
                          {"+7", 7},
                          {"abc", 0},
                          {"", 0},
                          {"- 5", 0},
                          {"99999999999", INT_MAX},
                          {"-99999999999", INT_MIN}};
    for (const Case& c : cases) {
        EXPECT_EQ(StringToInt(c.text), c.value) << c.text;
    }
}

namespace {

constexpr const char* kOpera = "C:\\Opera\\opera6.ini";

class LineFiles : public ::testing::Test {
  protected:
    TempMachine m_;
    void SetUp() override {
        m_.writeFile(kOpera,
                    "; Opera preferences\n"
                    "[User Prefs]\n"
                    "Use HTTP=0\n"
                    "[proxy]\n"
                    "; comment inside\n"
                    "Use HTTP=1\n"
                    "Use HTTPS = 1\n"
                    "HTTP server=old:80\n"
                    "Use HTTP=1\n"
                    "[Other]\n"
                    "Use HTTP=2\n"
                    "[Proxy]\n"
                    "Use HTTP=3\n");
    }
};

}  // namespace

TEST_F(LineFiles, FindsKeyLinesOfASection) {
    Lines lines = {"stale"};
    FindLinesInSection(kOpera, "[Proxy]", "[", "Use HTTP", "", ";", lines, false);
    // The prefix counts over its own length, so the HTTPS key comes too; the section counts
    // again where its header reappears.
    EXPECT_EQ(lines, (Lines{"Use HTTP=1", "Use HTTPS = 1", "Use HTTP=1", "Use HTTP=3"}));

    FindLinesInSection(kOpera, "[Proxy]", "[", "use https", "", ";", lines, true);
    EXPECT_EQ(lines, (Lines{"Use HTTPS=1"}));
    FindLinesInSection(kOpera, "[Proxy]", "[", "", "use http=1", ";", lines, false);
    EXPECT_EQ(lines, (Lines{"Use HTTPS = 1", "HTTP server=old:80", "Use HTTP=3"}));
    // Without a section the whole file is one; without a comment prefix comments count.
    FindLinesInSection(kOpera, "", "[", ";", "", "", lines, false);
    EXPECT_EQ(lines, (Lines{"; Opera preferences", "; comment inside"}));
    FindLinesInSection("C:\\Opera\\missing.ini", "[Proxy]", "[", "", "", ";", lines, false);
    EXPECT_TRUE(lines.empty());
}

TEST_F(LineFiles, ReplacesTheFirstMatchInTheSection) {
    EditResult r =
        ReplaceLineInSection(kOpera, "[PROXY]", "[", ";", "use http=1", "Use HTTP=0", false);
    ASSERT_TRUE(r);
    EXPECT_TRUE(r.rewritten);
    EXPECT_EQ(m_.readFile(kOpera),
              "; Opera preferences\r\n[User Prefs]\r\nUse HTTP=0\r\n[proxy]\r\n; comment inside\r\n"
              "Use HTTP=0\r\nUse HTTPS = 1\r\nHTTP server=old:80\r\nUse HTTP=1\r\n[Other]\r\n"
              "Use HTTP=2\r\n[Proxy]\r\nUse HTTP=3\r\n");
    // Compared normalised when asked; no match still rewrites the file unchanged.
    ASSERT_TRUE(
        ReplaceLineInSection(kOpera, "[Proxy]", "[", ";", "Use HTTPS=1", "Use HTTPS=0", true));
    EXPECT_NE(m_.readFile(kOpera).find("\r\nUse HTTPS=0\r\n"), std::string::npos);
    const std::string before = m_.readFile(kOpera);
    ASSERT_TRUE(ReplaceLineInSection(kOpera, "[Proxy]", "[", ";", "absent", "x", false));
    EXPECT_EQ(m_.readFile(kOpera), before);
    // Lines outside the section stay.
    EXPECT_NE(before.find("[Other]\r\nUse HTTP=2"), std::string::npos);
}

TEST_F(LineFiles, InsertsAfterTheHeader) {
    m_.writeFile("C:\\a.ini", "[Proxy]\n; note\n; more\nKey=1\n[Next]\nX=1\n");
    ASSERT_TRUE(InsertLineInSection("C:\\a.ini", "[proxy]", "[", ";", "New=2", false));
    EXPECT_EQ(m_.readFile("C:\\a.ini"),
              "[Proxy]\r\n; note\r\n; more\r\nNew=2\r\nKey=1\r\n[Next]\r\nX=1\r\n");

    m_.writeFile("C:\\b.js", "user_pref(\"a\", 1);\n");
    ASSERT_TRUE(InsertLineInSection("C:\\b.js", "", "[", "//", "user_pref(\"b\", 2);", false));
    EXPECT_EQ(m_.readFile("C:\\b.js"), "user_pref(\"a\", 1);\r\nuser_pref(\"b\", 2);\r\n");

    m_.writeFile("C:\\c.ini", "[Other]\nX=1");
    ASSERT_TRUE(InsertLineInSection("C:\\c.ini", "[Proxy]", "[", ";", "New=2", false));
    EXPECT_EQ(m_.readFile("C:\\c.ini"), "[Other]\r\nX=1\r\n");  // rewritten, nothing added

    // A header with nothing after it but comments still receives the line.
    m_.writeFile("C:\\d.ini", "[Other]\nX=1\n[Proxy]\n; end\n");
    ASSERT_TRUE(InsertLineInSection("C:\\d.ini", "[Proxy]", "[", ";", "New=2", false));
    EXPECT_EQ(m_.readFile("C:\\d.ini"), "[Other]\r\nX=1\r\n[Proxy]\r\n; end\r\nNew=2\r\n");
}

TEST_F(LineFiles, EditsThatCannotHappenLoseNothing) {
    const std::string original = m_.readFile(kOpera);
    // A file that cannot be read is left alone, and no file appears.
    EditResult missing = InsertLineInSection("C:\\Opera\\none.ini", "", "[", ";", "x", false);
    EXPECT_TRUE(missing);
    EXPECT_FALSE(missing.rewritten);
    EXPECT_FALSE(FileExists("C:\\Opera\\none.ini"));

    ASSERT_EQ(fs::setAttributes(kOpera, attr::kReadOnly), fs::Error::None);
    EditResult readOnly =
        ReplaceLineInSection(kOpera, "[Proxy]", "[", ";", "Use HTTP=1", "Use HTTP=0", false);
    EXPECT_FALSE(readOnly);
    EXPECT_NE(readOnly.error.find(kOpera), std::string::npos) << readOnly.error;
    ASSERT_EQ(fs::setAttributes(kOpera, attr::kArchive), fs::Error::None);

    {
        fs::File holder;  // another program has the file open and shares only reading
        ASSERT_EQ(holder.open(kOpera, {fs::access::kRead, fs::share::kRead}), fs::Error::None);
        EXPECT_FALSE(InsertLineInSection(kOpera, "[Proxy]", "[", ";", "x", false));
    }

    platform::setReplaceFault([](const std::filesystem::path&) {
        return std::make_error_code(std::errc::no_space_on_device);
    });
    EditResult full = InsertLineInSection(kOpera, "[Proxy]", "[", ";", "x", false);
    platform::setReplaceFault(nullptr);
    EXPECT_FALSE(full);
    EXPECT_EQ(m_.readFile(kOpera), original);
    Lines names;
    ListSubfolders("C:\\Opera", names);
    EXPECT_TRUE(names.empty());
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(m_.host("C:\\Opera")),
                            std::filesystem::directory_iterator()),
              1);
}

TEST(FileUtilsFolders, ExistenceAndSubfolders) {
    TempMachine m;
    m.writeFile("C:\\Moz\\Profiles\\a1b2.default\\prefs.js", "x");
    m.writeFile("C:\\Moz\\Profiles\\file.txt", "x");
    ASSERT_EQ(fs::createFolder("C:\\Moz\\Profiles\\Hidden"), fs::Error::None);
    ASSERT_EQ(fs::setAttributes("C:\\Moz\\Profiles\\Hidden", attr::kHidden), fs::Error::None);

    Lines names = {"stale"};
    ListSubfolders("c:\\moz\\profiles", names);
    EXPECT_EQ(names, (Lines{"a1b2.default", "Hidden"}));
    ListSubfolders("C:\\Moz\\Profiles\\file.txt", names);
    EXPECT_TRUE(names.empty());

    struct Case {
        const char* path;
        bool folder;
        bool file;
    };
    const Case cases[] = {
        {"C:\\Moz\\Profiles", true, true},  // a folder "exists" as a file too: it cannot be read
        {"C:\\Moz\\Profiles\\file.txt", false, true},
        {"C:\\Moz\\Profiles\\none.txt", false, false},
        {"C:\\Nowhere\\none.txt", false, false},
        {"Q:\\x", false, false},
        {"", false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FolderExists(c.path), c.folder) << c.path;
        EXPECT_EQ(FileExists(c.path), c.file) << c.path;
    }
    fs::File holder;
    ASSERT_EQ(holder.open("C:\\Moz\\Profiles\\file.txt", {fs::access::kWrite, fs::share::kNone}),
              fs::Error::None);
    EXPECT_TRUE(FileExists("C:\\Moz\\Profiles\\file.txt"));  // in use still exists
}

TEST(FileUtilsFolders, ProfileFolderFollowsTheRelease) {
    {
        TempMachine xp(platform::machine::versions::windowsXp(), "Anna");
        EXPECT_EQ(GetUserProfileFolder(), "C:\\Documents and Settings\\Anna");
    }
    TempMachine w98(platform::machine::versions::windows98());
    EXPECT_EQ(GetUserProfileFolder(), "C:\\WINDOWS");
}

TEST(FileUtilsFolders, EmptyFolderDeletesWhatMatches) {
    TempMachine m;
    m.writeFile("C:\\Cookies\\a.txt", "x");
    m.writeFile("C:\\Cookies\\index.dat", "x");
    m.writeFile("C:\\Cookies\\Sub\\Deeper\\b.txt", "x");
    m.writeFile("C:\\Cookies\\ro.txt", "x");
    m.writeFile("C:\\Cookies\\busy.txt", "x");
    ASSERT_EQ(fs::setAttributes("C:\\Cookies\\ro.txt", attr::kReadOnly), fs::Error::None);
    ASSERT_EQ(fs::setAttributes("C:\\Cookies\\Sub\\Deeper\\b.txt", attr::kReadOnly | attr::kHidden),
              fs::Error::None);

    EmptyFolder("C:\\Cookies", "*.txt");
    EXPECT_TRUE(FileExists("C:\\Cookies\\index.dat"));
    EXPECT_FALSE(FileExists("C:\\Cookies\\a.txt"));
    EXPECT_FALSE(FileExists("C:\\Cookies\\ro.txt"));
    EXPECT_TRUE(FolderExists("C:\\Cookies\\Sub"));

    m.writeFile("C:\\Cookies\\busy.txt", "x");
    fs::File holder;
    ASSERT_EQ(holder.open("C:\\Cookies\\busy.txt", {fs::access::kRead, fs::share::kRead}),
              fs::Error::None);
    // A pattern too long for the shell's buffer deletes nothing at all.
    EmptyFolder("C:\\Cookies", std::string(260, 'x') + "*");
    EmptyFolder("C:\\Cookies", std::string(250, '?') + "*.*");
    EXPECT_TRUE(FileExists("C:\\Cookies\\index.dat"));

    EmptyFolder("C:\\Cookies", "*.*");
    Lines names;
    ListSubfolders("C:\\Cookies", names);
    EXPECT_TRUE(names.empty());
    EXPECT_FALSE(FileExists("C:\\Cookies\\index.dat"));
    EXPECT_TRUE(FileExists("C:\\Cookies\\busy.txt"));  // in use: stays
    EXPECT_TRUE(FolderExists("C:\\Cookies"));
    EmptyFolder("C:\\Missing", "*.*");  // nothing to do, no harm
}
