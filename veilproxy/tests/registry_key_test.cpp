/*
 * Checks registry access by textual path: recognising the root name, splitting off the key name,
 * and reading, writing, listing and deleting. Many tests work from two sides, acting through
 * CRegistryKey and CRegistryValue but preparing or inspecting the data through the platform's own
 * reg::Key. A value filled by ReadValue or EnumValues carries its key path and name, and its Write
 * and Delete use these to find the stored value again. The two pure parsing tests need no fixture;
 * the others run on one that holds a temporary machine.
 */
#include <gtest/gtest.h>

#include "platform/registry.h"
#include "platform/testing/temp_machine.h"
#include "veilproxy/registry_key.h"

namespace reg = platform::registry;
using reg::Root;
using reg::Status;
using reg::ValueType;
using veilproxy::CRegistryKey;
using veilproxy::CRegistryValue;

namespace {

const char kRun[] = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";
const char kInternet[] =
    "HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings";

// GoogleTest constructs a new fixture for each TEST_F, so machine_ lives exactly as long as one
// test.
class RegistryKeyTest : public ::testing::Test {
  protected:
    platform::testing::TempMachine machine_;

    // Uses open and not create, so that looking for a key cannot bring it into being.
    reg::Key At(Root root, std::string_view path) { return reg::root(root).open(path); }
};

TEST(ParseRootKey, NamesAreCaseInsensitive) {
    struct Case {
        const char* name;
        std::optional<Root> root;
    };
    // The whole name has to match: one extra letter, a trailing blank or an empty string gives
    // nullopt, while case makes no difference.
    const Case cases[] = {
        {"HKEY_CLASSES_ROOT", Root::ClassesRoot},
        {"hkcr", Root::ClassesRoot},
        {"HKEY_CURRENT_CONFIG", Root::CurrentConfig},
        {"hcc", Root::CurrentConfig},
        {"HKCC", std::nullopt},  // the short name has three letters
        {"hkey_current_user", Root::CurrentUser},
        {"HkCu", Root::CurrentUser},
        {"HKEY_LOCAL_MACHINE", Root::LocalMachine},
        {"HKLM", Root::LocalMachine},
        {"HKEY_USERS", Root::Users},
        {"hku", Root::Users},
        {"", std::nullopt},
        {"HKEY_CURRENT_USERS", std::nullopt},
        {"HKLM ", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(veilproxy::ParseRootKey(c.name), c.root) << c.name;
    }
}

TEST_F(RegistryKeyTest, OpenKeyPathSplitsAtTheFirstBackslash) {
    // With true the missing keys are created on the way. The root typed as hkcu comes back from
    // path() under its full name.
    reg::Key created = veilproxy::OpenKeyPath("hkcu\\Software\\Veil\\Deep", true);
    ASSERT_TRUE(created);
    EXPECT_EQ(created.path(), "HKEY_CURRENT_USER\\Software\\Veil\\Deep");
    EXPECT_EQ(created.access(), reg::Access::All);
    EXPECT_TRUE(At(Root::CurrentUser, "Software\\Veil\\Deep"));

    // A path without a backslash is taken as the root itself. Asking for creation does not help
    // when the root name is unknown.
    EXPECT_EQ(veilproxy::OpenKeyPath("HKEY_LOCAL_MACHINE", false).path(), "HKEY_LOCAL_MACHINE");
    EXPECT_FALSE(veilproxy::OpenKeyPath("HKEY_NOWHERE\\Software", true));
    EXPECT_FALSE(veilproxy::OpenKeyPath("HKEY_NOWHERE", false));
    EXPECT_FALSE(veilproxy::OpenKeyPath("HKCU\\Software\\Missing", false));
}

TEST(CRegistryKeyPath, SplitsAtTheLastBackslash) {
    struct Case {
        const char* path;
        const char* parent;
        const char* name;
    };
    // The parent is the text before the last backslash and the name is the text after it. Without
    // a backslash both stay empty, so even the root name is not kept as parent; a trailing
    // backslash keeps the parent but leaves the name empty.
    const Case cases[] = {
        {kRun, "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion", "Run"},
        {"HKEY_CURRENT_USER\\Software", "HKEY_CURRENT_USER", "Software"},
        {"HKEY_CURRENT_USER", "", ""},
        {"HKCU\\Software\\", "HKCU\\Software", ""},
    };
    for (const Case& c : cases) {
        CRegistryKey key(c.path);
        EXPECT_EQ(key.m_strParentPath, c.parent) << c.path;
        EXPECT_EQ(key.m_strName, c.name) << c.path;
    }
    EXPECT_EQ(CRegistryKey(kRun).GetPath(), kRun);
    // Fails even with true, because a CRegistryKey needs a name; OpenKeyPath, by contrast, accepts
    // a bare root.
    EXPECT_FALSE(CRegistryKey("HKEY_CURRENT_USER").Open(true));
}

TEST_F(RegistryKeyTest, WritesCreateMissingKeysAndStoreExactBytes) {
    CRegistryKey key("HKEY_CURRENT_USER\\Software\\Quorvane\\Veil\\Sites");
    // The key does not exist yet: this first write has to create it.
    key.SetStringValue("ProxyServer", "127.0.0.1:8100");
    key.SetDWordValue("ProxyEnable", 1);
    reg::Key stored = At(Root::CurrentUser, "Software\\Quorvane\\Veil\\Sites");
    ASSERT_TRUE(stored);
    reg::Value v;
    ASSERT_EQ(stored.readValue("ProxyServer", v), Status::Success);
    EXPECT_EQ(v.type, ValueType::String);
    // Strings are stored with their terminating zero, so these 14 characters take 15 bytes.
    EXPECT_EQ(v.data, std::string("127.0.0.1:8100") + '\0');
    ASSERT_EQ(stored.readValue("ProxyEnable", v), Status::Success);
    EXPECT_EQ(v.type, ValueType::DWord);
    // The number is stored low byte first. The length 4 must be given, since the literal would
    // otherwise end at its first zero byte.
    EXPECT_EQ(v.data, std::string("\1\0\0\0", 4));

    // Keys without a name do nothing.
    CRegistryKey nameless("HKEY_CURRENT_USER");
    nameless.SetDWordValue("Stray", 1);
    EXPECT_FALSE(reg::root(Root::CurrentUser).readDword("Stray").has_value());
}

TEST_F(RegistryKeyTest, ReadValueAcceptsAtMost1025Bytes) {
    reg::Key raw = reg::root(Root::CurrentUser).create("Software\\Sizes");
    struct Case {
        const char* name;
        std::size_t size;
        bool readable;
    };
    // 1025 bytes is the last size that can be read and 1026 the first that is refused. Size 0
    // marks a value that is never created.
    const Case cases[] = {
        {"Small", 4, true},        {"Edge", 1025, true},  {"Over", 1026, false},
        {"Capacity", 1030, false}, {"Huge", 2000, false}, {"Missing", 0, false},
    };
    for (const Case& c : cases) {
        if (c.size > 0) {
            ASSERT_EQ(raw.setValue(c.name, ValueType::Binary, std::string(c.size, 'b')),
                      Status::Success);
        }
    }
    CRegistryKey key("HKCU\\Software\\Sizes");
    for (const Case& c : cases) {
        CRegistryValue value;
        // Starts from a type no read here returns, so that 0 after a failed read proves ReadValue
        // reset it.
        value.m_dwType = 99;
        EXPECT_EQ(key.ReadValue(c.name, value), c.readable) << c.name;
        // Key path and name are filled in even when the read fails.
        EXPECT_EQ(value.m_strKeyPath, "HKCU\\Software\\Sizes");
        EXPECT_EQ(value.GetName(), c.name);
        if (c.readable) {
            // 3 is the Windows number for REG_BINARY.
            EXPECT_EQ(value.m_dwType, 3u);
            EXPECT_EQ(value.m_nSize, static_cast<int>(c.size));
            EXPECT_EQ(value.m_Data[0], 'b');
        } else {
            EXPECT_EQ(value.m_dwType, 0u) << c.name;
        }
    }
    CRegistryValue value;
    EXPECT_FALSE(CRegistryKey("HKCU\\Software\\NoSuchKey").ReadValue("Small", value));
}

TEST_F(RegistryKeyTest, EnumValuesListsValuesOnceAndSkipsLargeOnes) {
    reg::Key raw = reg::root(Root::CurrentUser)
                       .create(
                           "Software\\Microsoft\\Windows\\"
                           "CurrentVersion\\Internet Settings\\"
                           "Connections");
    // Of the five values stored here two can be listed: 1026 and 5000 bytes exceed the data limit,
    // and the name of 1100 characters is too long although its data is short. One unreadable value
    // must not end the listing, as "My ISP" comes after them.
    ASSERT_EQ(raw.setValue("DefaultConnectionSettings", ValueType::Binary, std::string(60, '\1')),
              Status::Success);
    ASSERT_EQ(raw.setValue("Too Big", ValueType::Binary, std::string(1026, 'x')), Status::Success);
    ASSERT_EQ(raw.setValue("Far Too Big", ValueType::Binary, std::string(5000, 'x')),
              Status::Success);
    ASSERT_EQ(raw.setValue(std::string(1100, 'n'), ValueType::Binary, "long name"),
              Status::Success);
    ASSERT_EQ(raw.setValue("My ISP", ValueType::Binary, std::string(1025, '\2')), Status::Success);

    CRegistryKey key(std::string(kInternet) + "\\Connections");
    key.EnumValues();
    // The second call would leave four entries if EnumValues added to the list without emptying it
    // first.
    key.EnumValues();
    ASSERT_EQ(key.m_Values.size(), 2u);
    EXPECT_EQ(key.m_Values[0]->GetName(), "DefaultConnectionSettings");
    EXPECT_EQ(key.m_Values[0]->m_nSize, 60);
    EXPECT_EQ(key.m_Values[1]->GetName(), "My ISP");
    EXPECT_EQ(key.m_Values[1]->m_nSize, 1025);
    EXPECT_EQ(key.m_Values[1]->m_strKeyPath, key.GetPath());

    // A key that cannot be opened leaves an empty list; a key without a name leaves it alone.
    CRegistryKey missing("HKCU\\Software\\Nothing");
    // The placeholder entry shows whether the list is cleared.
    missing.m_Values.push_back(std::make_unique<CRegistryValue>());
    missing.EnumValues();
    EXPECT_TRUE(missing.m_Values.empty());
    CRegistryKey nameless("HKCU");
    nameless.m_Values.push_back(std::make_unique<CRegistryValue>());
    nameless.EnumValues();
    EXPECT_EQ(nameless.m_Values.size(), 1u);

    // An enumeration that keeps failing ends instead of asking for ever.
    reg::current().setFault([](const reg::FaultQuery& q) {
        // Only enumeration fails, so the key still opens. A loop that skipped this error like an
        // oversized value would never finish.
        return q.operation == reg::Operation::Enumerate ? Status::RegistryIoFailed
                                                        : Status::Success;
    });
    key.EnumValues();
    EXPECT_TRUE(key.m_Values.empty());
    reg::current().setFault(nullptr);
}

TEST_F(RegistryKeyTest, ConnectionRecordsAreChangedInPlaceAndWrittenBack) {
    reg::Key raw = reg::root(Root::CurrentUser).create("Software\\Connections");
    std::string record(20, '\0');
    record[8] = 1;
    ASSERT_EQ(raw.setValue("Dial", ValueType::Binary, record), Status::Success);
    ASSERT_EQ(raw.setString("Text", "not binary"), Status::Success);

    CRegistryKey key("HKEY_CURRENT_USER\\Software\\Connections");
    key.EnumValues();
    ASSERT_EQ(key.m_Values.size(), 2u);
    // Starts as null so that the check below can show a refused GetBinary leaves it that way.
    std::uint8_t* data = nullptr;
    int size = 0;
    // text and dial refer to objects owned by key.m_Values. Listing the key again would destroy
    // them, so EnumValues must not be called while they are in use.
    CRegistryValue& text = *key.m_Values[1];
    EXPECT_FALSE(text.GetBinary(data, size));
    EXPECT_EQ(data, nullptr);
    EXPECT_FALSE(text.SetBinarySize(4));

    CRegistryValue& dial = *key.m_Values[0];
    ASSERT_TRUE(dial.GetBinary(data, size));
    EXPECT_EQ(size, 20);
    // GetBinary hands out the value's own buffer, so this edits the record directly: 1 | 2 gives
    // the 3 read back below.
    data[8] |= 2;
    // Index 20 lies just past the 20 bytes read but still inside the larger buffer. The byte joins
    // the data only once SetBinarySize raises the size to 21.
    data[20] = 'X';
    EXPECT_TRUE(dial.SetBinarySize(21));
    EXPECT_FALSE(dial.SetBinarySize(1033));  // beyond the buffer
    EXPECT_FALSE(dial.SetBinarySize(-1));
    // The registry changes only here. The 21 bytes found afterwards also show that the refused
    // sizes left the last good one in place.
    dial.Write();
    reg::Value v;
    ASSERT_EQ(raw.readValue("Dial", v), Status::Success);
    EXPECT_EQ(v.data.size(), 21u);
    EXPECT_EQ(v.data[8], 3);
    EXPECT_EQ(v.data[20], 'X');

    dial.Delete();
    EXPECT_EQ(raw.readValue("Dial", v), Status::FileNotFound);
    CRegistryValue elsewhere;
    // Gives the value a place without reading anything, so its type is still 0.
    elsewhere.SetLocation("HKCU\\Software\\Nowhere", "Text");
    elsewhere.Delete();  // no key: nothing happens
    EXPECT_EQ(elsewhere.m_dwType, 0u);
}

TEST_F(RegistryKeyTest, TheAutostartValueIsReadBackAndRemoved) {
    CRegistryKey run(kRun);
    run.SetStringValue("QuorvaneAnonymousServer", "C:\\Program Files\\Veil\\veilproxy.exe");
    run.SetStringValue("Other", "kept");
    CRegistryValue value;
    ASSERT_TRUE(run.ReadValue("QuorvaneAnonymousServer", value));
    // Delete relies on the location that ReadValue stored in the value.
    value.Delete();
    EXPECT_FALSE(run.ReadValue("QuorvaneAnonymousServer", value));
    EXPECT_TRUE(run.ReadValue("Other", value));
}

TEST_F(RegistryKeyTest, DeleteKeyRemovesTheWholeTree) {
    reg::Key hkcu = reg::root(Root::CurrentUser);
    // RecentDocs gets a child key, so deleting it has to take the subtree along; its sibling Kept
    // must survive.
    ASSERT_TRUE(
        hkcu.create("Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\RecentDocs\\"
                    ".txt"));
    ASSERT_TRUE(hkcu.create("Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Kept"));
    CRegistryKey recent(
        "HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\RecentDocs");
    recent.DeleteKey();
    EXPECT_EQ(hkcu.open("Software\\Microsoft\\Windows\\CurrentVersion\\Explorer").subKeyNames(),
              std::vector<std::string>{"Kept"});

    // A key right below the root is deleted from the root itself.
    ASSERT_TRUE(hkcu.create("Volatile\\Child"));
    CRegistryKey("HKEY_CURRENT_USER\\Volatile").DeleteKey();
    EXPECT_EQ(hkcu.open("Volatile").status(), Status::FileNotFound);

    // A path ending in a backslash names no key: its parent stays.
    CRegistryKey("HKEY_CURRENT_USER\\Software\\").DeleteKey();
    EXPECT_TRUE(hkcu.open("Software\\Microsoft"));
    // Deleting a missing key has no result to check; the call just has to return.
    CRegistryKey("HKEY_CURRENT_USER\\Software\\Missing").DeleteKey();
}

TEST_F(RegistryKeyTest, ALimitedUserLosesOnlyTheMachineWrites) {
    reg::current().setReadOnly(Root::LocalMachine, true);
    // SetDWordValue reports no error to its caller, so the refused write shows only in what the
    // registry holds afterwards.
    CRegistryKey(
        "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Internet Explorer\\AdvancedOptions\\"
        "HTTP\\GENABLE")
        .SetDWordValue("CheckedValue", 1);
    CRegistryKey(kInternet).SetDWordValue("ProxyEnable", 1);
    // Not even the parent key may be left behind by the refused write.
    EXPECT_FALSE(At(Root::LocalMachine, "SOFTWARE\\Microsoft\\Internet Explorer"));
    EXPECT_EQ(
        At(Root::CurrentUser, "Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings")
            .getDword("ProxyEnable"),
        1u);
}

}  // namespace
