/*
 * Each test lays out the registry of a temporary Windows machine, runs BackupOriginalSettings on a
 * SettingsModel of the same family, and checks both results of that one call: the raw values
 * stored below kBackupKey in the CurrentUser root and the numbers read into the model. The
 * TempMachine has to exist before the registry is filled, and the registry has to be filled before
 * the backup runs. The two results can differ: a value may be stored although the model does not
 * count it as present. The last test carries the model on into ApplyTuning, which depends on the
 * backup having succeeded.
 */
#include <gtest/gtest.h>

#include "linktuner/tuning_registry.h"
#include "platform/testing/temp_machine.h"
#include "registry_fixtures.h"

namespace linktuner {
namespace {

namespace reg = platform::registry;
namespace versions = platform::machine::versions;
using platform::testing::TempMachine;
using reg::Root;
using reg::ValueType;
using testing::Dword;
using testing::Layout;
using testing::OpenKey;
using testing::Stored;
using testing::Sz;
using testing::ValueOf;
using testing::ValuesOf;

// Without an argument this is the backup key itself, which holds the general values; with
// kMtuBackupName or kMssBackupName it is the subkey of that name, joined with one backslash.
std::string BackupPath(std::string_view sub = {}) {
    std::string path(kBackupKey);
    if (!sub.empty()) {
        path += "\\" + std::string(sub);
    }
    return path;
}

// Raw bytes and types must survive the copy, even for a value whose type the model cannot use.
TEST(Backup, CopiesTheWindowsXpValuesWithTheirTypes) {
    TempMachine m(versions::windowsXp());
    testing::LayDownRegistry(WindowsFamily::WindowsNt, Layout{.interfaceMtu = 1400, .http10 = 6});
    const reg::Key params = testing::CreateKey(Root::LocalMachine, kTcpipParametersKey);
    params.setDword("DefaultTTL", 128);
    params.setDword("EnablePMTUDiscovery", 0);
    params.setValue("SackOpts", ValueType::Binary, Dword(1));          // kept as binary
    params.setValue("TcpWindowSize", ValueType::String, Sz("64240"));  // no 4-byte number

    SettingsModel model(WindowsFamily::WindowsNt);
    const RegistryOutcome outcome = BackupOriginalSettings(model);
    EXPECT_TRUE(outcome.Ok()) << outcome.Describe();
    EXPECT_TRUE(model.backupComplete);

    // Vectors compare in order, so the sequence counts too. It is not the order in which the
    // values were set above: SackOpts was set third but comes before DefaultTTL here.
    // MaxConnectionsPerServer was never laid down, so it has no entry.
    EXPECT_EQ(ValuesOf(Root::CurrentUser, BackupPath()),
              (std::vector<Stored>{{"MaxConnectionsPer1_0Server", ValueType::DWord, Dword(6)},
                                   {"SackOpts", ValueType::Binary, Dword(1)},
                                   {"DefaultTTL", ValueType::DWord, Dword(128)},
                                   {"TcpWindowSize", ValueType::String, Sz("64240")},
                                   {"EnablePMTUDiscovery", ValueType::DWord, Dword(0)}}));
    // On the NT family an MTU belongs to an interface, so the stored value is named after the
    // interface's identifier.
    EXPECT_EQ(ValuesOf(Root::CurrentUser, BackupPath(kMtuBackupName)),
              (std::vector<Stored>{
                  {"{6F1E3B2C-8A4D-4E5F-A1B2-C3D4E5F60718}", ValueType::DWord, Dword(1400)}}));
    // An empty list alone would not prove that the subkey exists, since ValuesOf also gives an
    // empty list for a missing key. Together the two checks say that the subkey is created even
    // when no interface has an MSS.
    EXPECT_TRUE(ValuesOf(Root::CurrentUser, BackupPath(kMssBackupName)).empty());
    EXPECT_TRUE(OpenKey(Root::CurrentUser, BackupPath(kMssBackupName)));

    EXPECT_TRUE(model.present[Field::Http10Connections]);
    EXPECT_EQ(model.current[Field::Http10Connections], 6);
    EXPECT_FALSE(model.present[Field::Http11Connections]);
    EXPECT_EQ(model.current[Field::Ttl], 128);
    // Presence is tracked apart from the number: a stored 0 counts as present, while an absent
    // value does not.
    EXPECT_TRUE(model.present[Field::PathMtuDiscovery]);
    EXPECT_EQ(model.current[Field::PathMtuDiscovery], 0);
    // TcpWindowSize was copied to the backup as text, yet on this family the model does not accept
    // text as a number, so Rwin stays absent.
    EXPECT_FALSE(model.present[Field::Rwin]);
    EXPECT_TRUE(model.present[Field::Mtu]);
    EXPECT_EQ(model.current[Field::Mtu], 1400);
    EXPECT_FALSE(model.present[Field::Mss]);
    EXPECT_FALSE(model.present[Field::SynProtection]);
    EXPECT_TRUE(BackupExists());
}

// On Windows 9x the MTU and MSS come from the dial-up adapter, are texts, and are stored under the
// name 0000. A missing MaxMTU is still recorded as "0", whereas a missing MaxMSS leaves no value.
TEST(Backup, FindsTheWindows98DialUpAdapter) {
    struct Case {
        const char* name;
        Layout layout;
        std::vector<Stored> mtu;  // empty: no MTU Settings subkey at all
        std::vector<Stored> mss;
    };
    const Case cases[] = {
        {"no MaxMTU or MaxMSS", Layout{}, {{"0000", ValueType::String, Sz("0")}}, {}},
        {"both present",
         Layout{.maxMtu = "1500", .maxMss = "1460"},
         {{"0000", ValueType::String, Sz("1500")}},
         {{"0000", ValueType::String, Sz("1460")}}},
        {"no dial-up adapter", Layout{.dialUpAdapter = false}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new machine for each case keeps the previous case's backup from satisfying the checks.
        TempMachine m(versions::windows98());
        testing::LayDownRegistry(WindowsFamily::Windows9x, c.layout);
        testing::CreateKey(Root::LocalMachine, kMstcpKey).setString("KeepAliveTime", "7200000");

        SettingsModel model(WindowsFamily::Windows9x);
        EXPECT_TRUE(BackupOriginalSettings(model).Ok());
        EXPECT_EQ(ValuesOf(Root::CurrentUser, BackupPath(kMtuBackupName)), c.mtu);
        EXPECT_EQ(ValuesOf(Root::CurrentUser, BackupPath(kMssBackupName)), c.mss);
        // This tells an absent subkey from an empty one; the subkey must exist exactly when the
        // machine has a dial-up adapter.
        EXPECT_EQ(static_cast<bool>(OpenKey(Root::CurrentUser, BackupPath(kMtuBackupName))),
                  c.layout.dialUpAdapter);
        // The "0" stored for a missing MaxMTU is a mark in the backup only: the model still
        // reports the MTU as absent.
        EXPECT_EQ(model.present[Field::Mtu], !c.layout.maxMtu.empty());
        EXPECT_EQ(model.present[Field::Mss], !c.layout.maxMss.empty());
        // One condition serves both numbers because the case that sets maxMtu sets maxMss as well.
        if (!c.layout.maxMtu.empty()) {
            EXPECT_EQ(model.current[Field::Mtu], 1500);
            EXPECT_EQ(model.current[Field::Mss], 1460);
        }
        // The general values are backed up in all three cases, so a missing adapter must not end
        // the backup early.
        EXPECT_EQ(ValuesOf(Root::CurrentUser, BackupPath()),
                  (std::vector<Stored>{{"KeepAliveTime", ValueType::String, Sz("7200000")}}));
        EXPECT_TRUE(model.present[Field::KeepAliveTime]);
        EXPECT_EQ(model.current[Field::KeepAliveTime], 7200000);
    }
}

// The description differs from the real one in its capitals, and no MTU subkey appears: the match
// is case-sensitive.
TEST(Backup, RecognisesOnlyTheExactAdapterDescription) {
    TempMachine m(versions::windows98());
    testing::LayDownRegistry(WindowsFamily::Windows9x);
    testing::CreateKey(Root::LocalMachine, "Enum\\Root\\Net\\0001")
        .setString("DeviceDesc", "dial-up adapter");
    SettingsModel model(WindowsFamily::Windows9x);
    BackupOriginalSettings(model);
    EXPECT_FALSE(OpenKey(Root::CurrentUser, BackupPath(kMtuBackupName)));
}

TEST(Backup, CopiesLongTextsWholeAndReadsLeadingDigits) {
    TempMachine m(versions::windows98());
    testing::LayDownRegistry(WindowsFamily::Windows9x);
    const reg::Key vxd = testing::CreateKey(Root::LocalMachine, kMstcpKey);
    // At 300 characters, a copy through a 256-byte buffer would be cut short and fail the
    // comparison below.
    const std::string longText = std::string(300, '9');
    vxd.setString("SackOpts", longText);
    // Three ways a text becomes a number: "32 hops" gives its leading digits, 32; 99999999999 is
    // above 2147483647 and is held at that limit; "off" has no digits and gives 0, but still
    // counts as present.
    vxd.setString("DefaultTTL", "32 hops");
    vxd.setString("DefaultRcvWindow", "99999999999");
    vxd.setString("PMTUDiscovery", "off");

    SettingsModel model(WindowsFamily::Windows9x);
    EXPECT_TRUE(BackupOriginalSettings(model).Ok());
    // Index 0 relies on SackOpts being the first of these values in the backup.
    EXPECT_EQ(ValuesOf(Root::CurrentUser, BackupPath())[0],
              (Stored{"SackOpts", ValueType::String, Sz(longText)}));
    EXPECT_EQ(model.current[Field::Ttl], 32);
    EXPECT_EQ(model.current[Field::Rwin], std::numeric_limits<std::int32_t>::max());
    EXPECT_TRUE(model.present[Field::PathMtuDiscovery]);
    EXPECT_EQ(model.current[Field::PathMtuDiscovery], 0);
}

// The second backup must drop what no longer exists. Merging into the first would leave the old 6
// for MaxConnectionsPer1_0Server beside the new 10.
TEST(Backup, EachOpeningReplacesThePreviousBackup) {
    TempMachine m(versions::windowsXp());
    testing::LayDownRegistry(WindowsFamily::WindowsNt, Layout{.http10 = 6, .http11 = 9});
    SettingsModel first(WindowsFamily::WindowsNt);
    BackupOriginalSettings(first);

    const reg::Key ie = testing::CreateKey(Root::CurrentUser, kInternetSettingsKey);
    ie.deleteValue("MaxConnectionsPer1_0Server");
    ie.setDword("MaxConnectionsPerServer", 10);
    SettingsModel second(WindowsFamily::WindowsNt);
    BackupOriginalSettings(second);
    EXPECT_EQ(ValuesOf(Root::CurrentUser, BackupPath()),
              (std::vector<Stored>{{"MaxConnectionsPerServer", ValueType::DWord, Dword(10)}}));
    EXPECT_FALSE(second.present[Field::Http10Connections]);
    EXPECT_EQ(second.current[Field::Http11Connections], 10);
}

TEST(Backup, ReportsABackupItCannotWriteAndApplyThenChangesNothing) {
    TempMachine m(versions::windowsXp());
    testing::LayDownRegistry(WindowsFamily::WindowsNt, Layout{.http10 = 6});
    // The snapshot is taken after the layout and before the lock, so it holds the state that both
    // calls must leave as it was.
    const std::string before = testing::HiveSnapshot();
    reg::current().setReadOnly(Root::CurrentUser, true);

    SettingsModel model(WindowsFamily::WindowsNt);
    const RegistryOutcome backup = BackupOriginalSettings(model);
    EXPECT_FALSE(backup.Ok());
    EXPECT_FALSE(model.backupComplete);
    EXPECT_EQ(model.current[Field::Http10Connections], 6);  // the pages still show it

    // The recommendations give ApplyTuning a filled-in model, so its refusal comes from the failed
    // backup and not from having nothing to apply.
    model.SetOpeningRecommendations();
    model.ComputeRecommendedMtu();
    model.ComputeRecommendedRwin();
    const RegistryOutcome apply = ApplyTuning(model, false);
    // A fatal check, because the next line reads the first failure and needs the list to have one.
    ASSERT_FALSE(apply.Ok());
    EXPECT_EQ(apply.Failures()[0], kBackupIncompleteText);
    reg::current().setReadOnly(Root::CurrentUser, false);
    EXPECT_EQ(testing::HiveSnapshot(), before);
}

}  // namespace
}  // namespace linktuner
