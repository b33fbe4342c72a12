/*
 * Exercises a registry kept in text hive files, through stores bound to a folder and a user and
 * through key handles taken from their roots. The fixture gives a test a new folder, one store and
 * handles to two roots. A change goes from a handle through the store into a hive file, where a
 * second store or the raw text can confirm it. Failures come back as a status, from the call
 * itself or from the key it returns. Read-only flags, fault hooks and damaged files alter later
 * calls, so the order of steps within a test matters.
 */
#include "platform/registry.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>

#include "platform/atomic_file.h"
#include "platform/testing/temp_machine.h"
#include "platform/testing/temp_folder.h"

namespace reg = platform::registry;
using reg::Access;
using reg::Root;
using reg::Status;
using reg::ValueType;

namespace {

// The text with its terminating zero byte, as string values are stored.
std::string sz(std::string text) {
    // std::string counts the added zero in its length, so sz("default") is 8 bytes long.
    return text + '\0';
}

// Binary mode keeps the bytes exactly as stored, which comparing a whole hive needs. A file that
// cannot be opened gives an empty string.
std::string fileText(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class RegistryTest : public ::testing::Test {
  protected:
    platform::testing::TempFolder temp_;
    // Members are built in this order and each uses an earlier one: the folder path needs temp_,
    // the store needs the path, and the keys need the store. Destruction runs backwards, so the
    // temporary folder goes last.
    std::filesystem::path folder_ = temp_.path() / "registry";
    // The capital letter matters: other tests open the same hive as "alice" and check which
    // spelling is listed.
    reg::Store store_{folder_, "Alice"};
    reg::Key hklm_ = store_.root(Root::LocalMachine);
    reg::Key hkcu_ = store_.root(Root::CurrentUser);
};

// Writes values of many types through one store and compares them byte for byte in another, then
// checks how some of them are spelled in the file.
TEST_F(RegistryTest, ValuesKeepTheirTypeAndBytesAcrossProcessesAndFiles) {
    struct Case {
        const char* name;
        ValueType type;
        std::string bytes;
    };
    // Data with embedded zeros is built with an explicit length, since a plain literal would end
    // at the first zero. The table includes a DWORD of two bytes, type numbers outside the named
    // ones, empty data and an empty value name, all of which must come back unchanged.
    const Case cases[] = {
        {"Path", ValueType::String, sz("C:\\Program Files\\Quorvane")},
        {"Expand", ValueType::ExpandString, sz("%SystemRoot%\\x")},
        {"List", ValueType::MultiString, std::string("a\0bc\0\0", 6)},
        {"Count", ValueType::DWord, std::string("\x2a\0\0\0", 4)},
        {"Blob", ValueType::Binary, std::string("\x3c\0\xff\x09", 4)},
        {"Empty", ValueType::Binary, std::string()},
        {"write", ValueType::String, "Random"},  // stored without a terminating zero
        {"Short", ValueType::DWord, std::string("\x01\x02", 2)},
        {"Odd", static_cast<ValueType>(11), std::string("\x01\x02\x03\x04\x05\x06\x07\x08", 8)},
        {"Big", static_cast<ValueType>(0x12345678), "x"},
        {"Quote\"and\\slash\n", ValueType::String, std::string("\"\t\x80\xff\0", 5)},
        {"", ValueType::String, sz("default")},
    };
    reg::Key key = hkcu_.create("Software\\Types");
    ASSERT_TRUE(key);
    for (const Case& c : cases) {
        ASSERT_EQ(key.setValue(c.name, c.type, c.bytes), Status::Success) << c.name;
    }
    // A second store has no cache: it reads everything from the file.
    reg::Store other(folder_, "alice");
    reg::Key again = other.root(Root::CurrentUser).open("Software\\Types");
    ASSERT_TRUE(again);
    std::vector<reg::Value> values = again.values();
    ASSERT_EQ(values.size(), std::size(cases));
    // Values come back in the order they were set, so one index serves both lists.
    for (std::size_t i = 0; i < values.size(); ++i) {
        EXPECT_EQ(values[i].name, cases[i].name);
        EXPECT_EQ(values[i].type, cases[i].type) << cases[i].name;
        EXPECT_EQ(values[i].data, cases[i].bytes) << cases[i].name;
    }
    std::string text = fileText(store_.hiveFile(Root::CurrentUser));
    // Backslashes are doubled in the hive text, as they are again in this literal.
    EXPECT_NE(text.find("\"Path\" = sz \"C:\\\\Program Files\\\\Quorvane\""), std::string::npos);
    // The bytes 2a 00 00 00 are read with the lowest first: 0x2a is 42.
    EXPECT_NE(text.find("\"Count\" = dword 42"), std::string::npos);
    // The sz form stands for text with its terminating zero. A string stored without one is
    // written with its type number instead, so the difference survives a reload.
    EXPECT_NE(text.find("\"write\" = type 1 text \"Random\""), std::string::npos);
    EXPECT_NE(text.find("[HKEY_CURRENT_USER\\Software\\Types]"), std::string::npos);
}

TEST_F(RegistryTest, NamesIgnoreCaseAndKeepTheCaseTheyWereCreatedWith) {
    ASSERT_TRUE(hkcu_.create("Software\\Quorvane Grellon\\Shredder"));
    reg::Key key = hkcu_.open("SOFTWARE\\quorvane grellon\\SHREDDER", Access::All);
    ASSERT_TRUE(key);
    EXPECT_EQ(key.path(), "HKEY_CURRENT_USER\\Software\\Quorvane Grellon\\Shredder");

    ASSERT_EQ(key.setDword("Method", 1), Status::Success);
    ASSERT_EQ(key.setDword("Passes", 3), Status::Success);
    // This replaces the data of "Method" and adds no third value, although the case differs.
    ASSERT_EQ(key.setDword("METHOD", 2), Status::Success);
    std::vector<reg::Value> values = key.values();
    ASSERT_EQ(values.size(), 2u);
    EXPECT_EQ(values[0].name, "Method");  // first name and place kept
    EXPECT_EQ(values[0].dword(), 2u);
    EXPECT_EQ(key.getDword("method"), 2u);

    // It starts as true so that the false below can only come from the call.
    bool created = true;
    reg::Key same = hkcu_.create("software\\QUORVANE GRELLON", Access::All, &created);
    EXPECT_FALSE(created);
    EXPECT_EQ(same.subKeyNames(), std::vector<std::string>{"Shredder"});
}

TEST_F(RegistryTest, ValuesEnumerateInCreationOrderAndSubkeysSorted) {
    reg::Key key = hklm_.create("Software\\Order");
    for (const char* name : {"zeta", "Alpha", "mid"}) {
        ASSERT_EQ(key.setString(name, name), Status::Success);
        ASSERT_TRUE(key.create(name));
    }
    // Created last, yet it has to come second among the subkeys.
    ASSERT_TRUE(key.create("beta"));
    std::vector<std::string> valueNames;
    reg::Value v;
    // The loop stops at any status but success, so the check after it makes sure that it ended by
    // running out of values.
    for (std::uint32_t i = 0; key.enumValue(i, v) == Status::Success; ++i) {
        valueNames.push_back(v.name);
    }
    EXPECT_EQ(valueNames, (std::vector<std::string>{"zeta", "Alpha", "mid"}));
    EXPECT_EQ(key.enumValue(3, v), Status::NoMoreItems);

    std::vector<std::string> keyNames;
    std::string name;
    for (std::uint32_t i = 0; key.enumSubKey(i, name) == Status::Success; ++i) {
        keyNames.push_back(name);
    }
    EXPECT_EQ(keyNames, (std::vector<std::string>{"Alpha", "beta", "mid", "zeta"}));
    EXPECT_EQ(key.enumSubKey(4, name), Status::NoMoreItems);

    reg::KeyInfo info;
    ASSERT_EQ(key.queryInfo(info), Status::Success);
    EXPECT_EQ(info.subKeyCount, 4u);
    // The longest name is "Alpha" with 5 characters; name lengths leave out the terminating zero.
    EXPECT_EQ(info.maxSubKeyNameLength, 5u);
    EXPECT_EQ(info.valueCount, 3u);
    EXPECT_EQ(info.maxValueNameLength, 5u);
    // Data lengths include the zero: "Alpha" stored as a string takes 6 bytes.
    EXPECT_EQ(info.maxValueDataLength, 6u);
}

// The size argument works both ways: it brings in the room in the buffer and takes back the size
// of the data, also when the buffer is too short.
TEST_F(RegistryTest, QueryIntoABufferReportsTheSizeNeeded) {
    reg::Key key = hkcu_.create("Software\\Quorvane Popup Killer");
    ASSERT_EQ(key.setString("Blocked Popups", "1234567"), Status::Success);  // 8 bytes

    struct Case {
        bool withData;
        std::uint32_t size;
        Status expected;
        std::uint32_t sizeAfter;
    };
    const Case cases[] = {
        {false, 0, Status::Success, 8},  // size only
        {true, 7, Status::MoreData, 8},  // one byte short
        {true, 0, Status::MoreData, 8},  {true, 8, Status::Success, 8},
        {true, 260, Status::Success, 8},
    };
    for (const Case& c : cases) {
        char buffer[260];
        // The filler makes an unwanted write into a short buffer visible.
        std::memset(buffer, '#', sizeof buffer);
        std::uint32_t size = c.size;
        ValueType type = ValueType::None;
        EXPECT_EQ(key.queryValue("blocked popups", &type, c.withData ? buffer : nullptr, &size),
                  c.expected)
            << c.size;
        EXPECT_EQ(size, c.sizeAfter);
        EXPECT_EQ(type, ValueType::String);
        if (c.expected == Status::MoreData) {
            EXPECT_EQ(buffer[0], '#');  // nothing written into a short buffer
        } else if (c.withData) {
            EXPECT_STREQ(buffer, "1234567");
        }
    }
    char buffer[4];
    std::uint32_t size = sizeof buffer;
    EXPECT_EQ(key.queryValue("Missing", nullptr, buffer, &size), Status::FileNotFound);
    // A buffer without a size is refused, since its room is unknown. With neither, as in the next
    // call, the query just tells whether the value exists.
    EXPECT_EQ(key.queryValue("Blocked Popups", nullptr, buffer, nullptr), Status::InvalidParameter);
    EXPECT_EQ(key.queryValue("Blocked Popups", nullptr, nullptr, nullptr), Status::Success);
}

TEST_F(RegistryTest, EnumerationIntoBuffersReportsShortBuffers) {
    reg::Key key = hkcu_.create("Software\\Connections");
    ASSERT_EQ(key.setValue("DialUp", ValueType::Binary, std::string(300, 'x')), Status::Success);
    ASSERT_TRUE(key.create("Longer Name"));

    // Exactly enough for "DialUp" and its terminating zero.
    char name[7];
    std::uint32_t nameLength = sizeof name;
    char data[256];
    std::uint32_t dataSize = sizeof data;
    ValueType type{};
    // The name fits but 300 bytes of data do not fit into 256. The call reports the short buffer
    // and still fills in the name.
    EXPECT_EQ(key.enumValue(0, name, &nameLength, &type, data, &dataSize), Status::MoreData);
    EXPECT_EQ(dataSize, 300u);  // the size needed
    EXPECT_STREQ(name, "DialUp");

    nameLength = 6;  // no room for the terminating zero
    dataSize = sizeof data;
    EXPECT_EQ(key.enumValue(0, name, &nameLength, &type, data, &dataSize), Status::MoreData);

    // Both sizes are overwritten by a call, so they are set again before the next one. A null data
    // pointer asks for the size alone and succeeds even with a size of 0.
    nameLength = sizeof name;
    dataSize = 0;
    EXPECT_EQ(key.enumValue(0, name, &nameLength, &type, nullptr, &dataSize), Status::Success);
    // The length goes in with room for the zero, 7, and comes out without it, 6.
    EXPECT_EQ(nameLength, 6u);
    EXPECT_EQ(dataSize, 300u);
    EXPECT_EQ(type, ValueType::Binary);
    EXPECT_EQ(key.enumValue(1, name, &nameLength, &type, nullptr, &dataSize), Status::NoMoreItems);

    char keyName[12];
    // "Longer Name" has 11 characters and needs 12 with its zero, so this is one short.
    std::uint32_t keyLength = 11;
    EXPECT_EQ(key.enumSubKey(0, keyName, &keyLength), Status::MoreData);
    keyLength = 12;
    EXPECT_EQ(key.enumSubKey(0, keyName, &keyLength), Status::Success);
    EXPECT_STREQ(keyName, "Longer Name");
    EXPECT_EQ(keyLength, 11u);
    EXPECT_EQ(key.enumSubKey(1, keyName, &keyLength), Status::NoMoreItems);
}

// Rights are fixed when a handle is opened and checked on each call, so handles to one key can
// differ in what they may do.
TEST_F(RegistryTest, HandlesOnlyDoWhatTheirAccessAllows) {
    reg::Key writable = hkcu_.create("Software\\Rights");
    ASSERT_EQ(writable.setDword("v", 1), Status::Success);
    ASSERT_TRUE(writable.create("child"));

    reg::Key reader = hkcu_.open("Software\\Rights", Access::Read);
    ASSERT_TRUE(reader);
    EXPECT_EQ(reader.getDword("v"), 1u);
    EXPECT_EQ(reader.setDword("v", 2), Status::AccessDenied);
    EXPECT_EQ(reader.deleteValue("v"), Status::AccessDenied);
    // Making a new key needs a right that the read handle lacks, whatever access is asked for the
    // new key.
    EXPECT_EQ(reader.create("new").status(), Status::AccessDenied);
    EXPECT_TRUE(reader.create("child", Access::Read));  // an existing key just opens

    // Reading values and listing subkeys are separate rights. This handle has the first and the
    // one below has the second, and neither stands in for the other.
    reg::Key queryOnly = hkcu_.open("Software\\Rights", Access::QueryValue);
    std::string name;
    EXPECT_EQ(queryOnly.enumSubKey(0, name), Status::AccessDenied);
    EXPECT_TRUE(queryOnly.readDword("v").has_value());

    reg::Key enumOnly = hkcu_.open("Software\\Rights", Access::EnumerateSubKeys);
    EXPECT_EQ(enumOnly.enumSubKey(0, name), Status::Success);
    reg::Value v;
    EXPECT_EQ(enumOnly.readValue("v", v), Status::AccessDenied);
    // The whole text is looked up as a value name directly under the root, where there is none, so
    // the default 0 comes back.
    EXPECT_EQ(hkcu_.getDword("Software\\Rights"), 0u);  // names are not paths

    // A key that was never opened answers with the same status as one that has been closed, as the
    // end of this test shows.
    reg::Key closed;
    EXPECT_EQ(closed.status(), Status::InvalidHandle);
    EXPECT_EQ(closed.setDword("v", 1), Status::InvalidHandle);
    EXPECT_EQ(closed.open("x").status(), Status::InvalidHandle);
    writable.close();
    EXPECT_EQ(writable.readValue("v", v), Status::InvalidHandle);
}

// One trailing backslash is accepted, but a leading or doubled one is not. A single name may have
// up to 255 characters.
TEST_F(RegistryTest, SubkeyPathsAreChecked) {
    struct Case {
        std::string path;
        Status expected;
    };
    const Case cases[] = {
        {"Software\\Ok", Status::Success},
        {"Software\\Trailing\\", Status::Success},
        {"\\Software", Status::BadPathName},
        {"Software\\\\Double", Status::BadPathName},
        {"Software\\" + std::string(255, 'k'), Status::Success},
        {"Software\\" + std::string(256, 'k'), Status::InvalidParameter},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(hklm_.create(c.path).status(), c.expected) << c.path;
        // After a successful create this finds the new key. For a bad path it shows that open
        // applies the same checks and does not merely report a missing key.
        EXPECT_EQ(hklm_.open(c.path).status(), c.expected) << c.path;
    }
    EXPECT_EQ(hklm_.open("Software\\Nope").status(), Status::FileNotFound);
    // Value names have a limit of their own, far above that of key names; 16384 characters are too
    // many.
    EXPECT_EQ(hklm_.create("Software").setValue(std::string(16384, 'n'), ValueType::String, ""),
              Status::InvalidParameter);
}

TEST_F(RegistryTest, DeletingValuesKeysAndTrees) {
    reg::Key top = hkcu_.create("Software\\Grellon");
    ASSERT_TRUE(top.create("Algorithms\\Mine\\Pass 0"));
    ASSERT_EQ(top.create("Algorithms\\Mine").setDword("PassesCount", 1), Status::Success);
    ASSERT_TRUE(top.create("Empty"));

    EXPECT_EQ(top.deleteValue("nothing"), Status::FileNotFound);
    // "Algorithms" still contains "Mine", so the plain delete refuses it. deleteTree below takes
    // the whole branch.
    EXPECT_EQ(top.deleteSubKey("Algorithms"), Status::AccessDenied);  // has subkeys
    EXPECT_EQ(top.deleteSubKey("Empty"), Status::Success);
    EXPECT_EQ(top.deleteSubKey("Empty"), Status::FileNotFound);
    EXPECT_EQ(top.deleteTree("Missing"), Status::FileNotFound);
    // An empty name is an error here, although open accepts an empty path as the key itself.
    EXPECT_EQ(top.deleteSubKey(""), Status::InvalidParameter);

    // Opened before the tree is deleted, so that the handle outlives its key.
    reg::Key mine = top.open("Algorithms\\Mine", Access::All);
    ASSERT_TRUE(mine);
    EXPECT_EQ(top.deleteTree("ALGORITHMS"), Status::Success);
    EXPECT_TRUE(top.subKeyNames().empty());
    // A handle to a deleted key says so, and cannot bring the key back.
    EXPECT_EQ(mine.setDword("PassesCount", 2), Status::KeyDeleted);
    EXPECT_EQ(mine.create("Pass 1").status(), Status::KeyDeleted);
    EXPECT_EQ(mine.open("").status(), Status::KeyDeleted);
    EXPECT_EQ(hkcu_.open("Software\\Grellon\\Algorithms").status(), Status::FileNotFound);

    ASSERT_EQ(top.setDword("a", 1), Status::Success);
    EXPECT_EQ(top.deleteValue("A"), Status::Success);
    EXPECT_TRUE(top.values().empty());
}

// Three roots have no separate content of their own: writes through them land in the machine or
// user hives and can be read back there.
TEST_F(RegistryTest, ClassesRootConfigAndUsersAreViews) {
    reg::Key hkcr = store_.root(Root::ClassesRoot);
    // Nothing registered yet: the root is an empty key.
    std::string name;
    EXPECT_EQ(hkcr.enumSubKey(0, name), Status::NoMoreItems);
    EXPECT_EQ(hkcr.open("CLSID").status(), Status::FileNotFound);

    // The missing levels are created on the way, below Software\Classes of the machine root. The
    // empty name is the key's default value.
    ASSERT_EQ(hkcr.create("TaskScheduler.Schedule\\CLSID").setString("", "{455D}"),
              Status::Success);
    EXPECT_EQ(hklm_.open("SOFTWARE\\Classes\\TaskScheduler.Schedule\\CLSID").getString(""),
              "{455D}");
    // A key reports the path through the root it was opened from, not the place where it is
    // stored.
    EXPECT_EQ(hkcr.open("TaskScheduler.Schedule").path(),
              "HKEY_CLASSES_ROOT\\TaskScheduler.Schedule");

    ASSERT_EQ(store_.root(Root::CurrentConfig).create("Software").setDword("x", 7), Status::Success);
    EXPECT_EQ(
        hklm_.open("System\\CurrentControlSet\\Hardware Profiles\\Current\\Software").getDword("x"),
        7u);

    reg::Key hku = store_.root(Root::Users);
    ASSERT_EQ(hkcu_.create("Software\\Mine").setString("who", "alice"), Status::Success);
    EXPECT_EQ(hku.open("ALICE\\Software\\Mine").getString("who"), "alice");
    // A second user over the same folder gets a separate hive, so both can have a "Software" key
    // without mixing their values.
    reg::Store bobs(folder_, "Bob");
    ASSERT_EQ(bobs.root(Root::CurrentUser).create("Software").setString("who", "bob"),
              Status::Success);
    // Alice appears with the capital of this store's own user name, while Bob's name from the
    // other store is listed in lower case.
    EXPECT_EQ(hku.subKeyNames(), (std::vector<std::string>{"Alice", "bob"}));
    EXPECT_EQ(hku.open("bob\\Software").getString("who"), "bob");
    EXPECT_EQ(hku.open("carol").status(), Status::FileNotFound);
    // The users root itself takes no keys, values or deletions, even though the user hives below
    // it are writable through their own stores.
    EXPECT_EQ(hku.create("carol").status(), Status::AccessDenied);
    EXPECT_EQ(hku.setDword("x", 1), Status::AccessDenied);
    EXPECT_EQ(hku.deleteTree("bob"), Status::AccessDenied);

    // Deleting the view's key below HKLM leaves the view an empty root again.
    ASSERT_EQ(hklm_.open("Software", Access::All).deleteTree("Classes"), Status::Success);
    EXPECT_TRUE(hkcr.subKeyNames().empty());
    // The view's root counts as empty, not as deleted, so this is a missing value and not
    // KeyDeleted.
    EXPECT_EQ(hkcr.deleteValue("x"), Status::FileNotFound);
}

TEST_F(RegistryTest, AReadOnlyHiveActsAsALimitedUser) {
    ASSERT_EQ(
        hklm_.create("Software\\Microsoft\\Windows\\CurrentVersion\\Run").setString("Old", "x"),
        Status::Success);
    // The flag is set after the key exists, because creating it would be refused from here on.
    store_.setReadOnly(Root::LocalMachine, true);
    const char* run = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";

    struct Case {
        const char* what;
        Status status;
    };
    // The calls run while this array is being filled, from top to bottom, all with the machine
    // hive read-only. Creating a key is refused even when it is to be opened just for reading, and
    // a write through the classes root fails because it lands in the machine hive. The current
    // user's hive is not affected.
    const Case cases[] = {
        {"open for reading", hklm_.open(run, Access::Read).status()},
        {"open for all access", hklm_.open(run, Access::All).status()},
        {"open to set values", hklm_.open(run, Access::SetValue).status()},
        {"create existing for all access", hklm_.create(run).status()},
        {"create new", hklm_.create("Software\\New", Access::Read).status()},
        {"set through the root", hklm_.setDword("x", 1)},
        {"delete a tree", hklm_.deleteTree("Software")},
        {"classes root write", store_.root(Root::ClassesRoot).create("CLSID").status()},
        {"current user write", hkcu_.create("Software").setDword("x", 1)},
    };
    // Matched to the cases above by position, so a new case needs its status at the same place
    // here.
    const Status expected[] = {Status::Success,      Status::AccessDenied, Status::AccessDenied,
                               Status::AccessDenied, Status::AccessDenied, Status::AccessDenied,
                               Status::AccessDenied, Status::AccessDenied, Status::Success};
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(cases[i].status, expected[i]) << cases[i].what;
    }
    EXPECT_EQ(hklm_.open(run).getString("Old"), "x");

    store_.setReadOnly(Root::CurrentUser, true);
    // The root handle was taken before the flag was set, so the flag is looked at when a change is
    // made and not just at opening.
    EXPECT_EQ(hkcu_.setDword("y", 1), Status::AccessDenied);
    store_.setReadOnly(Root::LocalMachine, false);
    // Clearing the flag gives the old handle its write access back.
    EXPECT_EQ(hklm_.setDword("x", 1), Status::Success);
}

TEST_F(RegistryTest, ADamagedHiveIsReportedAndLeftAlone) {
    ASSERT_EQ(hkcu_.create("Software").setString("keep", "me"), Status::Success);
    std::filesystem::create_directories(folder_);
    const std::string damaged =
        "QUORVANE REGISTRY HIVE 1\n[HKEY_LOCAL_MACHINE\\Software]\n\"x\" = dword 12ab\n";
    // replaceFile returns an error code, which is false on success.
    ASSERT_FALSE(platform::replaceFile(store_.hiveFile(Root::LocalMachine), damaged));

    EXPECT_EQ(hklm_.open("Software").status(), Status::RegistryCorrupt);
    EXPECT_EQ(hklm_.create("Software\\New").status(), Status::RegistryCorrupt);
    EXPECT_EQ(hklm_.setDword("y", 1), Status::RegistryCorrupt);
    // The classes root is stored in the machine hive and so shares its damage.
    EXPECT_EQ(store_.root(Root::ClassesRoot).setDword("y", 1), Status::RegistryCorrupt);
    std::string problem = store_.problem();
    EXPECT_NE(problem.find(store_.hiveFile(Root::LocalMachine).string()), std::string::npos);
    EXPECT_NE(problem.find("line 3"), std::string::npos);
    // None of the refused changes may write the file, or the text needed for a repair would be
    // lost.
    EXPECT_EQ(fileText(store_.hiveFile(Root::LocalMachine)), damaged);

    // The other hives work on.
    EXPECT_EQ(hkcu_.open("Software").getString("keep"), "me");
    EXPECT_EQ(hkcu_.setDword("z", 1), Status::Success);

    // Once repaired, the hive is read again.
    ASSERT_FALSE(platform::replaceFile(store_.hiveFile(Root::LocalMachine),
                                       "QUORVANE REGISTRY HIVE 1\n[HKEY_LOCAL_MACHINE\\Software]\n"
                                       "\"x\" = dword 12\n"));
    // The same store and handle recover by themselves, because the replaced file is noticed at the
    // next access.
    EXPECT_EQ(hklm_.open("Software").getDword("x"), 12u);
}

TEST_F(RegistryTest, FaultHookRefusesChosenKeysAndWrites) {
    // Any status but success from the hook becomes the result of the operation, which is then not
    // carried out.
    store_.setFault([](const reg::FaultQuery& q) {
        if (q.operation == reg::Operation::Create &&
            q.within("HKEY_CURRENT_USER\\Software\\Refused")) {
            return Status::AccessDenied;
        }
        if (q.operation == reg::Operation::SetValue && q.value == "Installation Date") {
            return Status::RegistryIoFailed;
        }
        return Status::Success;
    });
    // The match ignores case and covers keys below the named one, so this path is caught although
    // it is written in lower case and goes a level deeper.
    EXPECT_EQ(hkcu_.create("software\\refused\\below").status(), Status::AccessDenied);
    reg::Key key = hkcu_.create("Software\\Allowed");
    ASSERT_TRUE(key);
    EXPECT_EQ(key.setString("Installation Date", "1/1/2004"), Status::RegistryIoFailed);
    EXPECT_EQ(key.setString("Language", "English"), Status::Success);
    store_.setFault(nullptr);
    // With the hook gone the same key can be created, so the earlier refusal left nothing behind.
    EXPECT_TRUE(hkcu_.create("Software\\Refused"));
    EXPECT_FALSE(key.readString("Installation Date").has_value());
}

TEST_F(RegistryTest, AFailedWriteLeavesTheHiveAsItWas) {
    reg::Key key = hkcu_.create("Software\\Disk");
    ASSERT_EQ(key.setDword("kept", 1), Status::Success);
    // This hook belongs to no store and outlasts the fixture, so it has to be cleared before the
    // test ends or the writes of later tests would fail too.
    platform::setReplaceFault([](const std::filesystem::path&) {
        return std::make_error_code(std::errc::no_space_on_device);
    });
    EXPECT_EQ(key.setDword("lost", 2), Status::RegistryIoFailed);
    EXPECT_EQ(key.create("Sub").status(), Status::RegistryIoFailed);
    platform::setReplaceFault(nullptr);
    // The value is absent from the same store that tried to write it, so the failed change was
    // undone in memory as well.
    EXPECT_FALSE(key.readDword("lost").has_value());
    EXPECT_EQ(key.getDword("kept"), 1u);
    EXPECT_EQ(key.open("Sub").status(), Status::FileNotFound);
    // The message is still there after the hook is cleared and the reads above have succeeded.
    EXPECT_NE(store_.problem().find("cannot write"), std::string::npos);
}

TEST_F(RegistryTest, ShorthandsReadWithDefaults) {
    reg::Key key = hkcu_.create("Software\\Short");
    ASSERT_EQ(key.setString("Name", "Quorvane"), Status::Success);
    ASSERT_EQ(key.setValue("Bare", ValueType::String, "no zero"), Status::Success);
    ASSERT_EQ(key.setValue("Four", ValueType::Binary, std::string("\1\0\0\0", 4)), Status::Success);
    ASSERT_EQ(key.setDword("Number", 0xdeadbeef), Status::Success);

    EXPECT_EQ(key.getString("Name"), "Quorvane");
    // Text comes back without its terminating zero when it has one and whole when it has none, so
    // both spellings read alike.
    EXPECT_EQ(key.getString("Bare"), "no zero");
    EXPECT_EQ(key.getString("Missing", "fallback"), "fallback");
    // A value of another type counts as missing for the shorthand and gives the default, with no
    // conversion of the number to text.
    EXPECT_EQ(key.getString("Number", "not text"), "not text");
    EXPECT_EQ(key.getDword("Number"), 0xdeadbeefu);
    EXPECT_EQ(key.getDword("Four", 9), 9u);  // not a DWORD
    EXPECT_EQ(key.getDword("Missing", 5), 5u);
    reg::Value v;
    ASSERT_EQ(key.readValue("Four", v), Status::Success);
    // The shorthand goes by the type and refuses binary data, while this reads the four bytes 01
    // 00 00 00 as they are, lowest first.
    EXPECT_EQ(v.dword(), 1u);
    // These are the numbers Windows gives to ERROR_MORE_DATA and ERROR_NO_MORE_ITEMS.
    EXPECT_EQ(reg::code(Status::MoreData), 234u);
    EXPECT_EQ(reg::code(Status::NoMoreItems), 259u);
}

TEST(MachineRegistry, EachMachineHasItsOwnRegistry) {
    platform::testing::TempMachine machine(platform::machine::versions::windows98(), "Tester");
    ASSERT_EQ(reg::root(Root::CurrentUser).create("Software\\Mine").setDword("v", 1),
              Status::Success);
    // The hive file is named after the user in lower case, so "Tester" becomes tester.hive.
    EXPECT_TRUE(std::filesystem::exists(machine.root() / "registry" / "users" / "tester.hive"));
    EXPECT_EQ(reg::current().userName(), "Tester");
    {
        // While this object lives it is the current machine, with an empty registry of its own.
        // The end of the block makes the outer machine current again, which the last check relies
        // on.
        platform::testing::TempMachine other;
        EXPECT_EQ(reg::root(Root::CurrentUser).open("Software\\Mine").status(),
                  Status::FileNotFound);
    }
    EXPECT_EQ(reg::root(Root::CurrentUser).open("Software\\Mine").getDword("v"), 1u);
}

}  // namespace
