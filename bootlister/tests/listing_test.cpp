/*
 * Plants startup entries in a temporary machine, lists them through StartupList and compares the
 * rows with what was planted. Registry values, win.ini lines and startup folder files come first,
 * then the disabled entries of SaveProf.pro. Listing can also rewrite that file, so some tests
 * read it back afterwards. Texts are taken from the language in use, and Sources maps such a text
 * back to the place an entry belongs to.
 */
#include <gtest/gtest.h>

#include "bootlister/startup_list.h"
#include "fixture.h"
#include "platform/atomic_file.h"

namespace bootlister {
namespace {

namespace reg = platform::registry;
using testing::Machine;
using testing::Row;

// The parameter is the Windows version that the machine imitates. The same nine rows are expected
// for both families.
class Listing : public ::testing::TestWithParam<platform::machine::OsVersion> {};

TEST_P(Listing, ListsTheNineSourcesInOrderThenSaveProf) {
    Machine m(GetParam());
    m.PlantNineSources();
    const auto disabled = Row("Old", "Disabled", "Registry(User Run)", "Current User",
                              "Current User logs On", "C:\\old.exe");
    m.Write(m.SaveProf(), testing::EntryLines({disabled}));

    StartupList list(m.Language());
    list.ListAllSources();
    std::vector<StartupEntry> expected = m.NineRows();
    expected.push_back(disabled);
    EXPECT_EQ(list.Rows(), expected);
    // Right after listing, the snapshot equals the rows, since nothing has been marked or edited
    // yet.
    EXPECT_EQ(list.Snapshot(), list.Rows());
    EXPECT_EQ(list.Labels()[5], "StartUp (All Users)");
}

INSTANTIATE_TEST_SUITE_P(BothFamilies, Listing, testing::BothFamilies(), testing::FamilyName);

TEST(Listing, EdgesOfEachSource) {
    Machine m;
    // Each entry planted here sits at an edge: no name, blanks around the name, a very long name
    // or value, and files that are not usable shortcuts.
    m.SetRun(reg::Root::CurrentUser, "Run", "", "C:\\default.exe");
    m.SetRun(reg::Root::CurrentUser, "Run", "  Spaced Name ", "C:\\spaced.exe");
    m.SetRun(reg::Root::LocalMachine, "Run", std::string(300, 'N'), "C:\\long.exe");
    const std::string longLoad = "C:\\" + std::string(200, 'x') + ".exe";
    m.Write(m.Windows() + "\\win.ini", "[Windows]\r\nLoad=" + longLoad + "\r\nRun=r\r\n");
    m.WriteShortcut(m.Startup() + "\\Tool.lnk", "C:\\tool.exe");
    m.Write(m.Startup() + "\\notes.txt", "plain text");
    m.Write(m.Startup() + "\\.lnk", "a file named .lnk");
    m.Write(m.Startup() + "\\broken.lnk", "not a shortcut");
    m.Write(m.Startup() + "\\hidden.lnk", "");
    // Hidden files and subfolders are passed over, so neither "hidden" nor "Folder" is in the
    // expected list.
    platform::machine::setHostAttributes(m.Temp().host(m.Startup() + "\\hidden.lnk"),
                                         platform::machine::attributes::kHidden);
    std::filesystem::create_directories(m.Temp().host(m.Startup() + "\\Folder"));

    StartupList list(m.Language());
    list.ListAllSources();
    std::vector<std::pair<std::string, std::string>> seen;
    for (const StartupEntry& row : list.Rows()) {
        seen.emplace_back(row.TaskName, row.Location);
    }
    // Startup files come last and are ordered without regard to case: "Tool" follows "notes.txt",
    // although a plain byte comparison would put the capital T first.
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"", "C:\\default.exe"},               // the unnamed default value
        {"  Spaced Name ", "C:\\spaced.exe"},  // the name exactly as stored
        {std::string(300, 'N'), "C:\\long.exe"},
        {"Win.ini Load", longLoad},  // read whole; a one-character Run is not listed
        {".lnk", ""},                // the whole name is ".lnk": kept
        {"broken", ""},              // not a readable shortcut
        {"notes.txt", ""},           // not a shortcut at all
        {"Tool", "C:\\tool.exe"},
    };
    EXPECT_EQ(seen, expected);
}

// An entry both in SaveProf.pro and in its source (an Apply cut short) is listed once, as the
// source holds it, and the file keeps only what is switched off; an entry of the same name
// with another command is another entry.
TEST(Listing, AnEntryBackInItsSourceIsListedOnce) {
    Machine m;
    const auto entry = Row("Tool", "Enabled", "Registry(User Run)", "Current User",
                           "Current User logs On", "C:\\tool.exe");
    // Three disabled entries are made from one: Tool matches its source, Other has no source
    // entry, and Renamed shares a name with a source entry that runs another command.
    auto disabled = entry;
    disabled.Status = "Disabled";
    auto other = disabled;
    other.TaskName = "Other";
    auto renamed = disabled;
    renamed.TaskName = "Renamed";
    auto moved = renamed;
    moved.Status = "Enabled";
    moved.Location = "C:\\new\\renamed.exe";
    m.Write(m.SaveProf(), testing::EntryLines({disabled, other, renamed}));
    m.SetRun(reg::Root::CurrentUser, "Run", "Tool", "C:\\tool.exe");
    m.SetRun(reg::Root::CurrentUser, "Run", "Renamed", "C:\\new\\renamed.exe");

    StartupList list(m.Language());
    list.ListAllSources();
    // Tool and the new Renamed come from the registry. Of the file's three entries Tool is dropped
    // as a duplicate, so Other and the old Renamed follow, which makes four rows.
    EXPECT_EQ(list.Rows(), (std::vector<StartupEntry>{entry, moved, other, renamed}));
    EXPECT_EQ(m.Read(m.SaveProf()), testing::EntryLines({other, renamed}));
}

TEST(Listing, AStartupFolderThatCannotBeFoundListsNothing) {
    Machine m;
    std::filesystem::remove_all(m.Temp().host(m.Startup()));
    // A file in the folder's place keeps the path from being used as a folder. The shared startup
    // folder still works, so one row is expected.
    m.Write(m.Startup(), "a file where the folder belongs");
    m.WriteShortcut(m.CommonStartup() + "\\Common.lnk", "C:\\common.exe");
    // If the missing folder were treated as an empty path, this shortcut at the drive root would
    // be listed, or deleted by the removal below.
    m.WriteShortcut("C:\\Tool.lnk", "C:\\tool.exe");

    StartupList list(m.Language());
    list.ListAllSources();
    ASSERT_EQ(list.Rows().size(), 1u);
    EXPECT_EQ(list.Rows()[0].TaskName, "Common");

    // An entry of that folder is neither removed (nothing at the drive root goes) nor made.
    auto entry = Row("Tool", "Enabled", "StartUp (Current User)", "Current User",
                     "Current User Logs On", "C:\\tool.exe");
    EXPECT_FALSE(list.GetSources().RemoveFromSource(entry));
    EXPECT_TRUE(m.Exists("C:\\Tool.lnk"));
    EXPECT_FALSE(list.GetSources().WriteToSource(entry));
}

TEST(Listing, TextsComeFromTheLanguageFile) {
    Machine m;
    m.PlantNineSources();
    // Some keys are left out on purpose, so the rows show translated and built-in texts side by
    // side.
    m.WriteLanguage("Deutsch.ini",
                    "413=Aktiv\r\n415=Aktueller Benutzer\r\n416=Alle Benutzer\r\n"
                    "418=Anmeldung\r\n419=Registrierung\r\n420=Jede Anmeldung\r\n"
                    "426=Registrierung(Benutzer)\r\n430=Autostart (Benutzer)\r\n"
                    "432=Win.ini Laden\r\n");
    m.Language().SetLanguage("Deutsch.ini");
    StartupList list(m.Language());
    list.ListAllSources();
    ASSERT_EQ(list.Rows().size(), 9u);
    EXPECT_EQ(list.Rows()[0], Row("UserTool", "Aktiv", "Registrierung(Benutzer)",
                                  "Aktueller Benutzer", "Anmeldung", "C:\\Tools\\user.exe /min"));
    // For machine keys just the word before the bracket is translated. The part inside names the
    // key and stays the same in any language.
    EXPECT_EQ(list.Rows()[1].LoadFrom, "Registrierung(Machine Run)");
    EXPECT_EQ(list.Rows()[5].LoadFrom, "Win.ini Laden");
    EXPECT_EQ(list.Rows()[6].LoadFrom, "Win.ini Run");  // no key: the built-in label
    EXPECT_EQ(list.Rows()[6].User, "Alle Benutzer");
    EXPECT_EQ(list.Rows()[7].LoadFrom, "Autostart (Benutzer)");
}

TEST(Sources, RecognisesEachSourceByItsText) {
    Machine m;
    StartupList list(m.Language());
    Sources& sources = list.GetSources();
    struct Case {
        const char* loadFrom;
        std::optional<Source> source;
    };
    const Case cases[] = {
        {"Registry(User Run)", Source::UserRun},
        {"Registry(Machine Run)", Source::MachineRun},
        {"Registry(Machine RunOnce)", Source::MachineRunOnce},
        {"Registry(Machine RunOnceEx)", Source::MachineRunOnceEx},
        {"Registry(Machine RunServices)", Source::MachineRunServices},
        {"StartUp (Current User)", Source::UserStartup},
        {"StartUp (All Users)", Source::CommonStartup},
        {"Win.ini Load", Source::WinIniLoad},
        {"Win.ini Run", Source::WinIniRun},
        {"registry(user run)", std::nullopt},  // exact comparison
        {"Registrierung(Benutzer)", std::nullopt},
        {"", std::nullopt},
    };
    // LoadFrom is the one field set, so recognition rests on that text alone. A text that fits no
    // source gives nullopt, and so does an empty one.
    for (const Case& c : cases) {
        StartupEntry e;
        e.LoadFrom = c.loadFrom;
        EXPECT_EQ(sources.RecogniseSource(e), c.source) << c.loadFrom;
    }
    // Under a language that names the registry otherwise, machine keys are recognised by
    // the text they are listed under as well as by the fixed one.
    m.WriteLanguage("Deutsch.ini", "419=Registrierung\r\n");
    // The language changes after the list was built, and the same Sources object follows it. The
    // fixed English form has to keep working, as entries may have been saved under another
    // language.
    m.Language().SetLanguage("Deutsch.ini");
    StartupEntry e;
    e.LoadFrom = "Registrierung(Machine RunOnce)";
    EXPECT_EQ(sources.RecogniseSource(e), Source::MachineRunOnce);
    e.LoadFrom = "Registry(Machine RunOnce)";
    EXPECT_EQ(sources.RecogniseSource(e), Source::MachineRunOnce);
}

}  // namespace
}  // namespace bootlister

namespace bootlister {
namespace {

TEST(Listing, TheShippedEnglishFileGivesTheBuiltInTexts) {
    testing::Machine m;
    std::string english;
    std::error_code ec;
    ASSERT_TRUE(platform::readFile(
        std::filesystem::path(QV_DATA_DIR) / "bootlister" / "Lang" / "English.ini", english, ec));
    // Drops the file's first line, its section header, because WriteLanguage supplies one of its
    // own.
    m.WriteLanguage("English.ini", english.substr(english.find("\r\n") + 2));
    m.PlantNineSources();
    StartupList list(m.Language());
    list.ListAllSources();
    // The expectation starts from the built-in texts, so a caption in the shipped file that strays
    // from them fails here, apart from the two cells set below.
    std::vector<StartupEntry> expected = m.NineRows();
    // One text per key: the file writes "Logs On" and "All Users" alike everywhere.
    expected[0].When = "Current User Logs On";
    expected[6].User = "All Users";
    EXPECT_EQ(list.Rows(), expected);
    // These two statuses appear in no planted row, so they are checked directly.
    EXPECT_EQ(StatusTexts::Load(m.Language()).Disabled, "Disabled");
    EXPECT_EQ(StatusTexts::Load(m.Language()).Remove, "Remove");
}

}  // namespace
}  // namespace bootlister
