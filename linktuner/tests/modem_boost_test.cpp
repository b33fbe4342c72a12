/*
 * Checks which modem records count as running at 115200, and how those modems are detected,
 * rewritten and backed up. The first test feeds raw bytes to the record check; the later ones work
 * on a registry and read the result back from it. A TempMachine has to exist before keys are laid
 * down or read, since the fixtures work on the current machine's registry.
 */
#include "linktuner/modem_boost.h"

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
using testing::Layout;

// Takes ints because a value such as 0xC2 would be a narrowing error in a list of signed chars.
// Appending byte by byte also keeps the zeros, at which a plain string literal would end.
std::string Bytes(std::initializer_list<int> bytes) {
    std::string out;
    for (int b : bytes) {
        out += static_cast<char>(b);
    }
    return out;
}

std::string PropertiesOf(WindowsFamily family, const char* modem) {
    reg::Value v;
    testing::OpenKey(Root::LocalMachine, std::string(ModemClassKey(family)) + "\\" + modem)
        .readValue("Properties", v);
    return v.data;
}

// Bytes 25 and 26 decide: 115200 is 0x1C200, stored low byte first as 00 C2 01 00. A record
// therefore needs 27 bytes to count, and one that ends after C2 does not.
TEST(ModemBoost, CountsOnlyRecordsAt115200) {
    const std::string head(24, '\x11');
    struct Case {
        const char* name;
        std::string properties;
        bool boostable;
    };
    const Case cases[] = {
        {"115200", head + Bytes({0x00, 0xC2, 0x01, 0x00}), true},
        {"57600", head + Bytes({0x00, 0xE1, 0x00, 0x00}), false},
        {"27 bytes", head + Bytes({0x00, 0xC2, 0x01}), true},
        {"26 bytes", head + Bytes({0x00, 0xC2}), false},
        {"bytes 24 and 27 ignored", head + Bytes({0x7F, 0xC2, 0x01, 0x55}), true},
        {"boosted", head + Bytes({0x00, 0x0A, 0x0E, 0x00}), false},
        {"empty", "", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsBoostableModemRecord(c.properties), c.boostable) << c.name;
    }
}

TEST(ModemBoost, DetectsAndBoostsEveryModemAt115200) {
    for (WindowsFamily family : {WindowsFamily::Windows9x, WindowsFamily::WindowsNt}) {
        SCOPED_TRACE(static_cast<int>(family));
        TempMachine m(family == WindowsFamily::Windows9x ? versions::windows98()
                                                         : versions::windowsXp());
        const std::string head(24, '\x11');
        const std::string short27 = head + Bytes({0x00, 0xC2, 0x01});
        const std::string at57600 = testing::ModemProperties(57600);
        // Modems 0001 and 0002 qualify, the second with a record one byte short of the full rate;
        // 0000 has another rate and 0003 is too short.
        testing::LayDownRegistry(
            family, Layout{.modems = {at57600, testing::ModemProperties(115200), short27,
                                      head + Bytes({0x00, 0xC2})}});
        CTunerApp app;
        app.OsFamily = family;
        DetectBoostableModem(app);
        EXPECT_EQ(app.ModemBoost, 1);

        EXPECT_TRUE(BoostModemPorts(family).Ok());
        EXPECT_EQ(PropertiesOf(family, "0000"), at57600);
        EXPECT_EQ(PropertiesOf(family, "0001").substr(24, 4), Bytes({0x00, 0x0A, 0x0E, 0x00}));
        EXPECT_EQ(PropertiesOf(family, "0001").substr(0, 24),
                  testing::ModemProperties(115200).substr(0, 24));
        EXPECT_EQ(PropertiesOf(family, "0001").size(), 32u);
        // A 27-byte record is patched within its length and must not grow to 28 bytes.
        EXPECT_EQ(PropertiesOf(family, "0002"), head + Bytes({0x00, 0x0A, 0x0E}));
        EXPECT_EQ(PropertiesOf(family, "0003"), head + Bytes({0x00, 0xC2}));

        // Nothing at 115200 is left: detection finds nothing, but the flag stays set.
        EXPECT_FALSE(FindBoostableModem(family));
        DetectBoostableModem(app);
        EXPECT_EQ(app.ModemBoost, 1);
    }
}

// No registry is laid down here, so the modem class key is absent. That counts as having no modem
// to boost, not as an error.
TEST(ModemBoost, FindsNothingWithoutAModemClass) {
    TempMachine m(versions::windows98());
    CTunerApp app;
    app.OsFamily = WindowsFamily::Windows9x;
    DetectBoostableModem(app);
    EXPECT_EQ(app.ModemBoost, 0);
    EXPECT_TRUE(BoostModemPorts(WindowsFamily::Windows9x).Ok());
}

// Only the modem at 115200 is saved, as one binary value named after its subkey; 0000 at 57600 is
// left out.
TEST(ModemBoost, TheBackupKeepsTheOriginalRecords) {
    TempMachine m(versions::windowsXp());
    const std::string at115200 = testing::ModemProperties(115200);
    testing::LayDownRegistry(WindowsFamily::WindowsNt,
                             Layout{.modems = {testing::ModemProperties(57600), at115200}});
    SettingsModel model(WindowsFamily::WindowsNt);
    ASSERT_TRUE(BackupOriginalSettings(model).Ok());
    const std::vector<reg::Value> saved =
        testing::OpenKey(Root::CurrentUser,
                         std::string(kBackupKey) + "\\" + std::string(kModemBackupName))
            .values();
    // Stops the test here on a wrong count, because the lines below index the first element.
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0].name, "0001");
    EXPECT_EQ(saved[0].type, reg::ValueType::Binary);
    EXPECT_EQ(saved[0].data, at115200);
}

}  // namespace
}  // namespace linktuner
