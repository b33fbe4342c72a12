// The zone page and the zone backup acRs.ini.
#include "adsentry/activex_page.h"
#include "adsentry/zone_settings.h"
#include "app_fixture.h"
#include "platform/profile.h"
#include "platform/ui/message_queue.h"
#include "platform/ui/sheet.h"

namespace adsentry::testing {
namespace {

namespace reg = platform::registry;
namespace ui = platform::ui;

reg::Key ZoneKey(int zone) {
    return reg::root(reg::Root::CurrentUser).create(ZoneKeyPath(zone));
}

// The page shown in a sheet of its own, as the main window shows it.
class ZonePage : public AppTest {
  protected:
    void SetUp() override {
        AppTest::SetUp();
        ASSERT_EQ(app_->LoadRegistrySettings(), 0);
        pagePointer_ = std::make_unique<CActiveXPage>(*app_);
        sheet_.addPage(Page());
        ASSERT_TRUE(sheet_.createModeless(nullptr, false));
    }
    void TearDown() override { sheet_.destroy(); }

    // The checked radio of each policy group, in the order 1001, 1004, 1201, 1405, 1200.
    std::vector<unsigned> Checked() {
        std::vector<unsigned> ids;
        for (const PolicyRadios& group : kPolicyRadios) {
            unsigned on = 0;
            for (unsigned id : {group.enable, group.disable, group.prompt, group.approved}) {
                if (id != 0 && Page().isButtonChecked(id) == 1) {
                    on = id;
                }
            }
            ids.push_back(on);
        }
        return ids;
    }
    void ChooseZone(int index) {
        ui::user::chooseItem(*Page().item(1023), index);
    }

    CActiveXPage& Page() { return *pagePointer_; }
    std::unique_ptr<CActiveXPage> pagePointer_;
    ui::PropertySheet sheet_{"Sheet"};
};

TEST_F(ZonePage, EachValueChecksItsRadioButton) {
    struct Case {
        std::uint32_t value;
        unsigned signedActiveX;  // group 1001
        unsigned runControls;    // group 1200
    };
    const Case cases[] = {
        {0, 1024, 1043}, {1, 1026, 1045}, {3, 1025, 1044}, {0x10000, 0, 1046}, {2, 0, 1046},
    };
    for (const Case& c : cases) {
        // Every value read as 0 first, so a value the groups do not know leaves them so.
        for (const char* name : {"1001", "1004", "1201", "1405", "1200"}) {
            ZoneKey(1).setDword(name, 0);
        }
        Page().ShowZoneValues();
        ZoneKey(1).setDword("1001", c.value);
        ZoneKey(1).setDword("1200", c.value);
        Page().ShowZoneValues();
        const std::vector<unsigned> ids = Checked();
        EXPECT_EQ(ids[0], c.signedActiveX == 0 ? 1024u : c.signedActiveX) << c.value;
        EXPECT_EQ(ids[4], c.runControls) << c.value;
    }
}

TEST_F(ZonePage, ApplyWritesTheShownZoneAndAdministratorApprovedIs65536) {
    ZoneKey(3).setDword("1200", 2);
    ChooseZone(2);  // Internet
    EXPECT_EQ(Page().SelectedZone(), 3);
    EXPECT_EQ(Checked()[4], 1046u);
    ui::user::click(*Page().item(1025));  // Signed ActiveX: Disable
    EXPECT_TRUE(Page().isModified());
    Page().ApplyZoneValues();
    EXPECT_EQ(ZoneKey(3).getDword("1200", 7), 0x10000u);
    EXPECT_EQ(ZoneKey(3).getDword("1001", 7), 3u);
    EXPECT_FALSE(ZoneKey(1).readDword("1001"));  // other zones untouched
}

TEST_F(ZonePage, SwitchingZonesShowsTheRegistryAgain) {
    ZoneKey(2).setDword("1004", 1);
    ZoneKey(3).setDword("1004", 1);
    ChooseZone(2);
    ui::user::click(*Page().item(1030));  // Unsigned ActiveX: Enable, not applied
    EXPECT_EQ(Checked()[1], 1030u);
    ChooseZone(1);
    ChooseZone(2);
    EXPECT_EQ(Checked()[1], 1032u);  // Prompt, as stored
}

TEST_F(ZonePage, TheNoteBlinksOnceASecond) {
    EXPECT_TRUE(Page().IsNoteShown());
    ui::runFor(ui::Duration(1000));
    EXPECT_FALSE(Page().IsNoteShown());
    ui::runFor(ui::Duration(1000));
    EXPECT_TRUE(Page().IsNoteShown());
}

TEST_F(AppTest, TheZoneBackupLeavesOutWhatCannotBeRead) {
    for (int zone = 1; zone <= 4; ++zone) {
        ZoneKey(zone).setDword("1001", static_cast<std::uint32_t>(zone));
        ZoneKey(zone).setDword("1200", 0x10000);
        ZoneKey(zone).setDword("1405", 0xFFFFFFFF);
    }
    ZoneKey(4).setDword("1004", 3);
    ASSERT_EQ(BackupZoneSettings(File("acRs.ini")), "");
    EXPECT_EQ(machine_.readFile(File("acRs.ini")),
              "[Local Intranet]\r\n1001=1\r\n1200=65536\r\n1405=-1\r\n"
              "[Trusted Sites]\r\n1001=2\r\n1200=65536\r\n1405=-1\r\n"
              "[Internet]\r\n1001=3\r\n1200=65536\r\n1405=-1\r\n"
              "[Restricted Sites]\r\n1001=4\r\n1004=3\r\n1200=65536\r\n1405=-1\r\n");
    // The uninstall helper reads it back with the profile reader.
    EXPECT_EQ(platform::profile::readInt(File("acRs.ini"), "Restricted Sites", "1004", -5), 3);
}

// Only a file with every zone section and every value, each a signed number, is a backup
// a later first run keeps.
TEST_F(AppTest, OnlyAWholeZoneBackupCountsAsOne) {
    std::string whole;
    for (const char* section : {"Local Intranet", "Trusted Sites", "Internet", "Restricted Sites"}) {
        whole += "[" + std::string(section) + "]\r\n1001=1\r\n1004=3\r\n1201=3\r\n"
                 "1200=65536\r\n1405=-1\r\n";
    }
    const auto without = [&](const std::string& part) {
        std::string text = whole;
        return text.erase(text.rfind(part), part.size());
    };
    const auto replaced = [&](const std::string& part, const std::string& by) {
        std::string text = whole;
        return text.replace(text.rfind(part), part.size(), by);
    };
    struct Case {
        const char* name;
        std::string text;
        bool complete;
    };
    const Case cases[] = {
        {"whole", whole, true},
        {"a foreign section beside them", "[Old]\r\nx=1\r\n" + whole, true},
        {"a foreign section alone", "[Old]\r\nx=1\r\n", false},
        {"a zone missing", without("[Restricted Sites]"), false},
        {"a value missing", without("1405=-1\r\n"), false},
        {"a value that is no number", replaced("1001=1", "1001=on"), false},
        {"an empty value", replaced("1001=1", "1001="), false},
        {"a number with more after it", replaced("1001=1", "1001=1x"), false},
        {"a number past 32 bits", replaced("1001=1", "1001=4294967296"), false},
        {"empty", "", false},
    };
    for (const Case& c : cases) {
        machine_.writeFile(File("acRs.ini"), c.text);
        EXPECT_EQ(IsCompleteZoneBackup(File("acRs.ini")), c.complete) << c.name;
    }
    std::filesystem::remove(machine_.host(File("acRs.ini")));
    EXPECT_FALSE(IsCompleteZoneBackup(File("acRs.ini")));
}

}  // namespace
}  // namespace adsentry::testing
