#include <gtest/gtest.h>

#include "linktuner/modem_boost.h"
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

platform::machine::OsVersion VersionOf(WindowsFamily family) {
    return family == WindowsFamily::Windows9x ? versions::windows98() : versions::windowsXp();
}

// What the wizard does from opening to Finish with every recommendation accepted: the
// backup, the recommendations, the connection type of page 1 (with modem detection for a
// dial-up connection), the MTU, other MTU, RWIN and ICMP pages, and Apply.
struct WizardRun {
    CTunerApp app;
    SettingsModel model;
    RegistryOutcome backup;
    RegistryOutcome applied;

    WizardRun(WindowsFamily family, ConnectionType type, bool finish = true) : model(family) {
        app.ReadSettings();
        app.OsFamily = family;
        backup = BackupOriginalSettings(model);
        model.SetOpeningRecommendations();
        model.connectionType = type;
        if (type == ConnectionType::DialUp) {
            DetectBoostableModem(app);
        }
        model.ComputeRecommendedMtu();
        model.ChooseMtuOptions(false, false);  // the boxes start unchecked
        model.ComputeRecommendedRwin();
        if (family == WindowsFamily::WindowsNt) {
            model.ChooseIcmpRedirects(false);
        }
        if (finish) {
            applied = ApplyTuning(model, app.ModemBoost != 0);
        }
    }
};

TEST(Apply, WritesTheWindowsXpLanValues) {
    TempMachine m(versions::windowsXp());
    testing::LayDownRegistry(WindowsFamily::WindowsNt, Layout{.interfaceMtu = 1400});
    const std::size_t ownValues = ValuesOf(Root::LocalMachine, kTcpipParametersKey).size();
    WizardRun run(WindowsFamily::WindowsNt, ConnectionType::Lan);
    ASSERT_TRUE(run.applied.Ok()) << run.applied.Describe();

    std::vector<Stored> params = ValuesOf(Root::LocalMachine, kTcpipParametersKey);
    params.erase(params.begin(), params.begin() + static_cast<std::ptrdiff_t>(ownValues));
    EXPECT_EQ(params, (std::vector<Stored>{
                          {"SackOpts", ValueType::DWord, Dword(1)},
                          {"Tcp1323Opts", ValueType::DWord, Dword(1)},
                          {"TcpMaxDupAcks", ValueType::DWord, Dword(2)},
                          {"DefaultTTL", ValueType::DWord, Dword(64)},
                          {"DefaultReceiveWindow", ValueType::DWord, Dword(8192)},
                          {"TcpWindowSize", ValueType::DWord, Dword(256960)},
                          {"GlobalMaxTcpWindowSize", ValueType::DWord, Dword(256960)},
                          {"EnablePMTUBHDetect", ValueType::DWord, Dword(0)},
                          {"EnablePMTUDiscovery", ValueType::DWord, Dword(1)},
                          {"KeepAliveTime", ValueType::DWord, Dword(7200000)},
                          {"KeepAliveInterval", ValueType::DWord, Dword(1000)},
                          {"SYNAttackProtect", ValueType::DWord, Dword(2)},
                          {"EnableICMPRedirects", ValueType::DWord, Dword(0)},
                      }));
    const reg::Key interfaces = OpenKey(Root::LocalMachine, kInterfacesKey);
    ASSERT_EQ(interfaces.subKeyNames().size(), 3u);
    for (const std::string& name : interfaces.subKeyNames()) {
        const std::string path = std::string(kInterfacesKey) + "\\" + name;
        EXPECT_EQ(ValueOf(Root::LocalMachine, path, "MTU")->data, Dword(1500)) << name;
        EXPECT_EQ(ValueOf(Root::LocalMachine, path, "MSS")->data, Dword(1460)) << name;
    }
    EXPECT_EQ(ValueOf(Root::CurrentUser, kInternetSettingsKey, "MaxConnectionsPer1_0Server"),
              (Stored{"MaxConnectionsPer1_0Server", ValueType::DWord, Dword(20)}));
    EXPECT_EQ(ValueOf(Root::CurrentUser, kInternetSettingsKey, "MaxConnectionsPerServer"),
              (Stored{"MaxConnectionsPerServer", ValueType::DWord, Dword(20)}));

    const TunerMessage message = ApplyMessage(run.app, run.applied);
    EXPECT_FALSE(message.failed);
    EXPECT_EQ(message.text,
              "Congratulation, Quorvane Connection Accelerator has boosted your internet "
              "connections.\nPlease, restart your computer in order to feel the change.");
}

TEST(Apply, WritesTheWindows98DialUpValues) {
    TempMachine m(versions::windows98());
    testing::LayDownRegistry(WindowsFamily::Windows9x);
    const std::size_t ownValues = ValuesOf(Root::LocalMachine, kMstcpKey).size();
    WizardRun run(WindowsFamily::Windows9x, ConnectionType::DialUp);
    ASSERT_TRUE(run.applied.Ok()) << run.applied.Describe();

    std::vector<Stored> vxd = ValuesOf(Root::LocalMachine, kMstcpKey);
    vxd.erase(vxd.begin(), vxd.begin() + static_cast<std::ptrdiff_t>(ownValues));
    EXPECT_EQ(vxd, (std::vector<Stored>{
                       {"SackOpts", ValueType::String, Sz("1")},
                       {"Tcp1323Opts", ValueType::String, Sz("1")},
                       {"DefaultTTL", ValueType::String, Sz("32")},
                       {"DefaultRcvWindow", ValueType::String, Sz("6432")},
                       {"GlobalMaxTcpWindowSize", ValueType::String, Sz("6432")},
                       {"GlobalMaxTcpWindoSize", ValueType::String, Sz("6432")},
                       {"PMTUBlackHoleDetect", ValueType::String, Sz("0")},
                       {"PMTUDiscovery", ValueType::String, Sz("1")},
                       {"KeepAliveTime", ValueType::String, Sz("7200000")},
                       {"KeepAliveInterval", ValueType::String, Sz("1000")},
                   }));
    const std::string adapter = std::string(kNetTransKey) + "\\0000";
    EXPECT_EQ(ValueOf(Root::LocalMachine, adapter, "MaxMTU")->data, Sz("576"));
    EXPECT_EQ(ValueOf(Root::LocalMachine, adapter, "MaxMSS")->data, Sz("536"));
    const std::string vpn = std::string(kNetTransKey) + "\\0001";
    EXPECT_FALSE(ValueOf(Root::LocalMachine, vpn, "MaxMTU"));
    EXPECT_EQ(ValueOf(Root::CurrentUser, kInternetSettingsKey, "MaxConnectionsPer1_0Server")->data,
              Dword(4));
    EXPECT_EQ(ValueOf(Root::CurrentUser, kInternetSettingsKey, "MaxConnectionsPerServer")->data,
              Dword(8));
}

TEST(Apply, SkipsTheAdapterOfAWindows98WithoutOne) {
    TempMachine m(versions::windows98());
    testing::LayDownRegistry(WindowsFamily::Windows9x, Layout{.dialUpAdapter = false});
    WizardRun run(WindowsFamily::Windows9x, ConnectionType::Dsl);
    EXPECT_TRUE(run.applied.Ok()) << run.applied.Describe();
    for (const char* instance : {"0000", "0001"}) {
        const std::string path = std::string(kNetTransKey) + "\\" + instance;
        EXPECT_FALSE(ValueOf(Root::LocalMachine, path, "MaxMTU"));
        EXPECT_FALSE(ValueOf(Root::LocalMachine, path, "MaxMSS"));
    }
    EXPECT_EQ(ValueOf(Root::LocalMachine, kMstcpKey, "DefaultRcvWindow")->data, Sz("255552"));
}

// Set followed by Reset gives back both hives byte for byte, for every family, connection
// type and machine, including a boosted modem and values that were present before.
TEST(ApplyAndReset, ResetGivesBackTheRegistryAsItWas) {
    const std::string at115200 = testing::ModemProperties(115200);
    const Layout layouts[] = {
        Layout{},
        Layout{.maxMtu = "1500",
               .maxMss = "1460",
               .interfaceMtu = 1400,
               .modems = {at115200, testing::ModemProperties(57600), at115200},
               .http10 = 4,
               .http11 = 2},
        Layout{.dialUpAdapter = false, .modems = {at115200}},
    };
    for (WindowsFamily family : {WindowsFamily::Windows9x, WindowsFamily::WindowsNt}) {
        for (const Layout& layout : layouts) {
            for (ConnectionType type : {ConnectionType::DialUp, ConnectionType::Dsl,
                                        ConnectionType::Lan, ConnectionType::CableModem}) {
                SCOPED_TRACE(::testing::Message()
                             << "family " << static_cast<int>(family) << ", type "
                             << static_cast<int>(type) << ", modems " << layout.modems.size());
                TempMachine m(VersionOf(family));
                testing::LayDownRegistry(family, layout);
                if (family == WindowsFamily::WindowsNt && !layout.maxMtu.empty()) {
                    const reg::Key params =
                        testing::CreateKey(Root::LocalMachine, kTcpipParametersKey);
                    params.setDword("DefaultTTL", 128);
                    params.setDword("SYNAttackProtect", 0);
                } else if (!layout.maxMtu.empty()) {
                    testing::CreateKey(Root::LocalMachine, kMstcpKey)
                        .setString("DefaultTTL", "128");
                }
                const std::string before = testing::HiveSnapshot();

                WizardRun run(family, type);
                ASSERT_TRUE(run.applied.Ok()) << run.applied.Describe();
                EXPECT_NE(testing::HiveSnapshot(), before);
                EXPECT_EQ(run.app.ModemBoost != 0,
                          type == ConnectionType::DialUp && !layout.modems.empty());

                const ResetOutcome reset = ResetToOriginalSettings(family);
                EXPECT_TRUE(reset.Ok()) << reset.outcome.Describe();
                EXPECT_FALSE(BackupExists());
                EXPECT_EQ(testing::HiveSnapshot(), before);
                EXPECT_FALSE(ResetMessage(run.app, reset).failed);
            }
        }
    }
}

TEST(ApplyAndReset, ResetDeletesWhatWasAbsentAndRestoresWhatWasThere) {
    TempMachine m(versions::windowsXp());
    testing::LayDownRegistry(WindowsFamily::WindowsNt, Layout{.interfaceMtu = 1400});
    WizardRun run(WindowsFamily::WindowsNt, ConnectionType::Lan);
    const std::string item =
        std::string(kInterfacesKey) + "\\{6F1E3B2C-8A4D-4E5F-A1B2-C3D4E5F60718}";
    ASSERT_TRUE(ValueOf(Root::LocalMachine, kTcpipParametersKey, "SYNAttackProtect"));

    EXPECT_TRUE(ResetToOriginalSettings(WindowsFamily::WindowsNt).Ok());
    EXPECT_FALSE(ValueOf(Root::LocalMachine, kTcpipParametersKey, "SYNAttackProtect"));
    EXPECT_EQ(ValueOf(Root::LocalMachine, item, "MTU")->data, Dword(1400));
    EXPECT_FALSE(ValueOf(Root::LocalMachine, item, "MSS"));
}

TEST(ApplyAndReset, ResetAfterACancelledWizardChangesNothing) {
    TempMachine m(versions::windows98());
    testing::LayDownRegistry(WindowsFamily::Windows9x, Layout{.maxMtu = "1500"});
    testing::CreateKey(Root::LocalMachine, kMstcpKey).setString("DefaultTTL", "64");
    const std::string before = testing::HiveSnapshot();
    WizardRun run(WindowsFamily::Windows9x, ConnectionType::Lan, /*finish=*/false);
    ASSERT_TRUE(BackupExists());
    EXPECT_TRUE(ResetToOriginalSettings(WindowsFamily::Windows9x).Ok());
    EXPECT_EQ(testing::HiveSnapshot(), before);
}

TEST(Reset, WithoutABackupReportsTheFailure) {
    TempMachine m(versions::windowsXp());
    testing::LayDownRegistry(WindowsFamily::WindowsNt);
    const std::string before = testing::HiveSnapshot();
    CTunerApp app;
    const ResetOutcome reset = ResetToOriginalSettings(WindowsFamily::WindowsNt);
    EXPECT_FALSE(reset.backupFound);
    const TunerMessage message = ResetMessage(app, reset);
    EXPECT_TRUE(message.failed);
    EXPECT_EQ(message.text, "Failed to reset your connection settings.");
    EXPECT_FALSE(BackupExists());
    EXPECT_EQ(testing::HiveSnapshot(), before);
}

// A user without rights on HKEY_LOCAL_MACHINE: Apply changes what it may and reports the
// rest; Reset puts back what was changed, and fails (keeping the backup) only where it
// would have to change HKEY_LOCAL_MACHINE.
TEST(ApplyAndReset, ReportFailuresOnAReadOnlyMachineHive) {
    for (WindowsFamily family : {WindowsFamily::Windows9x, WindowsFamily::WindowsNt}) {
        SCOPED_TRACE(static_cast<int>(family));
        TempMachine m(VersionOf(family));
        testing::LayDownRegistry(family, Layout{.modems = {testing::ModemProperties(115200)}});
        const std::string before = testing::HiveSnapshot();
        reg::current().setReadOnly(Root::LocalMachine, true);

        WizardRun run(family, ConnectionType::DialUp);
        EXPECT_TRUE(run.backup.Ok()) << run.backup.Describe();
        EXPECT_EQ(run.app.ModemBoost, 1);  // detection only reads
        ASSERT_FALSE(run.applied.Ok());
        const TunerMessage message = ApplyMessage(run.app, run.applied);
        EXPECT_TRUE(message.failed);
        EXPECT_EQ(message.text.rfind("Failed to set your connection settings.\n\n", 0), 0u)
            << message.text;
        EXPECT_NE(message.text.find("\\Properties: access is denied"), std::string::npos)
            << message.text;
        EXPECT_NE(message.text.find("HKEY_LOCAL_MACHINE\\System\\CurrentControlSet\\Services\\"),
                  std::string::npos);
        // Internet Explorer's values lie in the user's own hive and were written.
        EXPECT_EQ(ValueOf(Root::CurrentUser, kInternetSettingsKey, "MaxConnectionsPerServer")->data,
                  Dword(family == WindowsFamily::Windows9x ? 8 : 20));

        const ResetOutcome reset = ResetToOriginalSettings(family);
        EXPECT_TRUE(reset.Ok()) << reset.outcome.Describe();
        reg::current().setReadOnly(Root::LocalMachine, false);
        EXPECT_EQ(testing::HiveSnapshot(), before);
    }
}

TEST(Reset, KeepsTheBackupWhenItCannotRestore) {
    TempMachine m(versions::windowsXp());
    testing::LayDownRegistry(WindowsFamily::WindowsNt, Layout{.interfaceMtu = 1400});
    const std::string before = testing::HiveSnapshot();
    WizardRun run(WindowsFamily::WindowsNt, ConnectionType::Dsl);
    ASSERT_TRUE(run.applied.Ok());

    reg::current().setReadOnly(Root::LocalMachine, true);
    const ResetOutcome failed = ResetToOriginalSettings(WindowsFamily::WindowsNt);
    EXPECT_TRUE(failed.backupFound);
    EXPECT_FALSE(failed.Ok());
    EXPECT_TRUE(BackupExists());
    const TunerMessage message = ResetMessage(run.app, failed);
    EXPECT_TRUE(message.failed);
    EXPECT_EQ(message.text.rfind("Failed to reset your connection settings.\n\n", 0), 0u);
    EXPECT_NE(message.text.find("... and "), std::string::npos) << message.text;

    reg::current().setReadOnly(Root::LocalMachine, false);
    EXPECT_TRUE(ResetToOriginalSettings(WindowsFamily::WindowsNt).Ok());
    EXPECT_EQ(testing::HiveSnapshot(), before);
}

TEST(Reset, RefusesToDeleteInterfaceValuesWithoutTheirRecord) {
    TempMachine m(versions::windowsXp());
    testing::LayDownRegistry(WindowsFamily::WindowsNt, Layout{.interfaceMtu = 1400});
    WizardRun run(WindowsFamily::WindowsNt, ConnectionType::Lan);
    ASSERT_EQ(
        reg::root(Root::CurrentUser).open(kBackupKey, reg::Access::All).deleteTree(kMtuBackupName),
        reg::Status::Success);
    const ResetOutcome reset = ResetToOriginalSettings(WindowsFamily::WindowsNt);
    EXPECT_FALSE(reset.Ok());
    EXPECT_TRUE(BackupExists());
    const std::string item =
        std::string(kInterfacesKey) + "\\{6F1E3B2C-8A4D-4E5F-A1B2-C3D4E5F60718}";
    EXPECT_EQ(ValueOf(Root::LocalMachine, item, "MTU")->data, Dword(1500));
}

// The TCP/IP parameter key gone: the reset stops and keeps the backup, even when the
// backup recorded no value under that key.
TEST(Reset, StopsAndKeepsTheBackupWhenTheParameterKeyIsMissing) {
    for (WindowsFamily family : {WindowsFamily::WindowsNt, WindowsFamily::Windows9x}) {
        SCOPED_TRACE(static_cast<int>(family));
        TempMachine m(VersionOf(family));
        testing::LayDownRegistry(family);
        const std::string_view parameters =
            family == WindowsFamily::WindowsNt ? kTcpipParametersKey : kMstcpKey;
        ASSERT_EQ(reg::root(Root::LocalMachine).deleteTree(parameters), reg::Status::Success);
        WizardRun run(family, ConnectionType::Lan, false);

        const ResetOutcome reset = ResetToOriginalSettings(family);
        EXPECT_TRUE(reset.backupFound);
        EXPECT_FALSE(reset.Ok());
        EXPECT_TRUE(BackupExists());
        const TunerMessage message = ResetMessage(run.app, reset);
        EXPECT_TRUE(message.failed);
        EXPECT_EQ(message.text.find("has reset your system"), std::string::npos) << message.text;
        EXPECT_NE(message.text.find(std::string(parameters)), std::string::npos) << message.text;
    }
}

}  // namespace
}  // namespace linktuner
