// The startup manager's forms driven through the window model as their user would.
#include <gtest/gtest.h>

#include <filesystem>

#include "bootlister/about_form.h"
#include "bootlister/add_task_form.h"
#include "bootlister/form_templates.h"
#include "bootlister/main_form.h"
#include "fixture.h"
#include "platform/app_settings.h"
#include "platform/session.h"
#include "platform/skin.h"
#include "platform/testing/scripted_user.h"
#include "platform/testing/ui_test_support.h"
#include "platform/testing/user_input.h"
#include "platform/ui/controls/image_combo.h"
#include "platform/ui/controls/list_view.h"
#include "platform/ui/desktop.h"
#include "platform/ui/message_box.h"
#include "platform/ui/message_queue.h"

namespace bootlister {
namespace {

namespace ui = platform::ui;
namespace reg = platform::registry;
using platform::testing::ScriptedUser;
using testing::kProgramFolder;
using testing::Row;

// The fixture prepares the machine before a test body runs: the English pack is in the Lang folder
// and the nine sources are planted, so a test need only call Open(). The scripted dialog answers
// of host_ come from the UiTest base. Forms are locals of the test bodies and so are destroyed
// before m_.
class FormsTest : public uitest::UiTest {
  protected:
    FormsTest() {
        // The pack must be in place before Open(), because the form takes its captions and the
        // entries of ComboLang from this folder while loading. English.bmp is the one flag image
        // copied, which decides the image numbers that the tests expect.
        const std::filesystem::path lang = m_.Temp().host(std::string(kProgramFolder) + "\\Lang");
        std::filesystem::create_directories(lang);
        for (const char* file : {"English.ini", "English.bmp"}) {
            std::filesystem::copy_file(std::filesystem::path(QV_DATA_DIR) / "bootlister/Lang" / file,
                                       lang / file);
        }
        m_.PlantNineSources();
    }

    // The main form, loaded as the program loads it but without its modal loop.
    std::unique_ptr<frmMain> Open() {
        // EXPECT_TRUE is used because the ASSERT macros return without a value and cannot stand in
        // a function that returns a form. The pump then lets the messages posted during loading be
        // handled before a test looks at the controls.
        auto form = std::make_unique<frmMain>(kProgramFolder);
        EXPECT_TRUE(form->load());
        ui::pumpMessages();
        return form;
    }

    // The nine rows as the shipped English pack words them.
    std::vector<StartupEntry> PackRows() const {
        // NineRows() holds the built-in texts. The pack has one text for each key, so two cells
        // differ: When of row 0, the user Run entry, and User of row 6, the Win.ini Run entry.
        std::vector<StartupEntry> rows = m_.NineRows();
        rows[0].When = "Current User Logs On";
        rows[6].User = "All Users";
        return rows;
    }

    // The list view's rows as entries.
    static std::vector<StartupEntry> Shown(const frmMain& form) {
        std::vector<StartupEntry> rows;
        ui::ListView& view = form.ListView();
        for (int i = 0; i < view.itemCount(); ++i) {
            StartupEntry e;
            // Fields() gives pointers into e, in the order of the columns, so filling them through
            // the loop fills the entry itself. The entry is copied into rows after its six cells
            // are set.
            auto fields = e.Fields();
            for (int c = 0; c < 6; ++c) {
                *fields[static_cast<std::size_t>(c)] = view.itemText(i, c);
            }
            rows.push_back(e);
        }
        return rows;
    }

    // The click goes to the middle of the row as mouse input, so the form's own selection handling
    // runs and brings the buttons into line with the row. Setting the selection directly might not
    // show that.
    static void ClickRow(frmMain& form, int row) {
        ui::user::click(form.ListView(), form.ListView().itemRect(row).center());
    }
    // The name must be that of a control on the form, since the result of control() is
    // dereferenced at once.
    static void Click(frmMain& form, const char* name) { ui::user::click(*form.control(name)); }

    testing::Machine m_;
};

TEST_F(FormsTest, TheMainFormListsEverySourceInTheLanguageOfThePack) {
    auto form = Open();
    EXPECT_EQ(form->text(), "Quorvane DidadIr Edozido");
    ui::ListView& view = form->ListView();
    // An assertion rather than an expectation, because the loop below reads columns 0 to 5.
    ASSERT_EQ(view.columnCount(), 6);
    const char* headings[] = {"Task Name", "Status", "Load From", "User", "When?", "Location"};
    for (int c = 0; c < 6; ++c) {
        EXPECT_EQ(view.column(c).text, headings[c]);
    }
    EXPECT_EQ(Shown(*form), PackRows());
    // No row has been clicked yet, so this also shows that loading leaves the buttons matching the
    // first row. The caption names what a click would do, the opposite of the row's present
    // status.
    EXPECT_EQ(form->control("cmdDisable")->text(), "&Disable") << "the first row is enabled";
    EXPECT_TRUE(form->control("cmdRemove")->isEnabled());
    EXPECT_EQ(form->menuBar()->itemAt(2)->text, "&Apply");
    EXPECT_EQ(form->menuBar()->find(menu_ids::ApplyExit)->text, "Apply and& Exit Program");

    auto* combo = form->control<ui::ImageCombo>("ComboLang");
    // English.ini is the one language file on this machine, so the list has a single item, shown
    // by its name without the extension.
    ASSERT_EQ(combo->count(), 1);
    EXPECT_EQ(combo->itemText(combo->currentSelection()), "English");
    EXPECT_EQ(combo->getItem(0).image, 0);

    auto* skin = form->control<platform::skin::SkinControl>("Skin1");
    EXPECT_EQ(skin->skinFile(), std::string(kProgramFolder) + "\\Title.skn");
    // A result other than null shows that the skin knows the form's window, beyond having the
    // right file name.
    EXPECT_NE(skin->elementOf(form->handle()), nullptr);

    // The note blinks: hidden for 500 ms, shown for 500 ms.
    ui::Window& note = *form->control("lblNote");
    EXPECT_TRUE(note.isShown());
    // The two waits follow each other, so the note is looked at after 0, 500 and 1000 ms: one full
    // blink.
    ui::runFor(std::chrono::milliseconds(500));
    EXPECT_FALSE(note.isShown());
    ui::runFor(std::chrono::milliseconds(500));
    EXPECT_TRUE(note.isShown());
}

// Follows two marks through their whole life: row 0 is switched off and row 1 is marked for
// removal in the list, Apply carries both out, and a reset then shows what the machine really
// holds.
TEST_F(FormsTest, RowButtonsMarkRowsAndJustApplyChangesTheSources) {
    auto form = Open();
    ClickRow(*form, 0);
    Click(*form, "cmdDisable");
    EXPECT_EQ(form->ListView().itemText(0, 1), "Disabled");
    EXPECT_EQ(form->control("cmdDisable")->text(), "&Enable");
    ClickRow(*form, 1);
    // The caption follows the selected row and not the last action: row 1 is still enabled, so it
    // offers Disable although row 0 was just switched off.
    EXPECT_EQ(form->control("cmdDisable")->text(), "&Disable");
    Click(*form, "cmdRemove");
    EXPECT_EQ(form->ListView().itemText(1, 1), "Remove");
    // A row already marked for removal cannot be marked again. Going back to row 0 enables the
    // button, since a row that is merely disabled can still be removed.
    EXPECT_FALSE(form->control("cmdRemove")->isEnabled());
    ClickRow(*form, 0);
    EXPECT_TRUE(form->control("cmdRemove")->isEnabled());
    EXPECT_EQ(form->control("cmdDisable")->text(), "&Enable");
    EXPECT_FALSE(m_.Exists(m_.SaveProf())) << "nothing is applied before the Apply menu";

    // Both values leave the registry, but for different reasons: UserTool is switched off and has
    // to be kept somewhere, while MachineTool is dropped for good.
    ui::user::chooseMenuCommand(*form, menu_ids::JustApply);
    EXPECT_FALSE(m_.Run(reg::Root::CurrentUser, "Run", "UserTool"));
    EXPECT_FALSE(m_.Run(reg::Root::LocalMachine, "Run", "MachineTool"));
    // SaveProf.pro holds the disabled entry alone. The removed one is not written there, so it
    // cannot be switched on again later.
    std::vector<StartupEntry> expected = PackRows();
    expected[0].Status = "Disabled";
    EXPECT_EQ(m_.Read(m_.SaveProf()), testing::EntryLines({expected[0]}));
    // Nine rows become eight when MachineTool at index 1 goes. The rotation then moves UserTool
    // from index 0 to index 7 and keeps the order of the other seven.
    expected.erase(expected.begin() + 1);
    // The switched-off entry now comes from SaveProf.pro, at the end of a new listing.
    std::rotate(expected.begin(), expected.begin() + 1, expected.end());
    // Reset reads the sources again, so the comparison below is with the state of the machine and
    // not with the marks left in the list.
    Click(*form, "cmdReset");
    EXPECT_EQ(Shown(*form), expected);
    EXPECT_TRUE(form->exists());
}

// The four Apply items: what each asks of the session, and whether the program ends.
TEST_F(FormsTest, EachApplyItemAppliesAndEndsAsItSays) {
    struct Case {
        unsigned item;
        const char* request;  // "" when the session is not asked to end
        bool ends;
    };
    const Case cases[] = {
        {menu_ids::JustApply, "", false},
        {menu_ids::ApplyExit, "", true},
        {menu_ids::ApplyLogOff, "log off", true},
        {menu_ids::ApplyRestart, "restart", true},
    };
    // The passes share one machine and one record of session requests, so each pass plants its
    // entry again and counts requests from where it began.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        // The pass before took this value out of the registry. Putting it back makes UserTool row
        // 0 again, which the click below relies on.
        m_.SetRun(reg::Root::CurrentUser, "Run", "UserTool", "C:\\Tools\\user.exe /min");
        const std::size_t before = platform::session::recordedRequests().size();
        auto form = Open();
        ClickRow(*form, 0);
        Click(*form, "cmdDisable");
        ui::user::chooseMenuCommand(*form, c.item);
        EXPECT_FALSE(m_.Run(reg::Root::CurrentUser, "Run", "UserTool"));
        EXPECT_EQ(form->exists(), !c.ends);
        const auto requests = platform::session::recordedRequests();
        // Tests for the empty string by its first character. Comparing the pointer with "" would
        // compare addresses and not text.
        if (*c.request == '\0') {
            EXPECT_EQ(requests.size(), before);
        } else {
            // The count is asserted first because back() needs a non-empty list, and a request
            // left from an earlier pass could otherwise be taken for this one.
            ASSERT_EQ(requests.size(), before + 1);
            EXPECT_EQ(requests.back().action, c.request);
            EXPECT_TRUE(form->EndedSession());
        }
        // The language in use is stored when the program ends, even though the user never touched
        // ComboLang in this test.
        if (c.ends) {
            EXPECT_EQ(platform::app_settings::read("Verdimar", "Language", "Name", ""),
                      "English.ini");
        }
        // The form goes before its file does, and no form may live on into the next pass: its
        // Open() would then be a second instance and get no window. Removing SaveProf.pro lets the
        // next pass start without this pass's disabled entry.
        form.reset();
        std::filesystem::remove(m_.Temp().host(m_.SaveProf()));
    }
}

// Opens the dialog three times, with one scripted step for each opening. The first step adds a
// task, the other two are refused with a message, so the list may grow by exactly one row.
TEST_F(FormsTest, AddTaskAddsARowAndReportsWhatItCannotAdd) {
    auto form = Open();
    const std::size_t rows = form->List().Rows().size();
    // The dialog is found as the active window while a step runs. The cast gives null when another
    // kind of window is active, which the first step checks before using it.
    auto addTask = [&] { return dynamic_cast<frmAddTask*>(ui::activeWindow()); };
    // Answers are queued before anything asks for them: the file dialog is for the browse button
    // of the first step, and the two message boxes are for the refusals of the second and third.
    host_.answerFileDialog(std::vector<std::string>{"C:\\Tools\\new.exe"});
    host_.answerMessageBox(ui::id::kOk, "Please enter a task name and choose a location.");
    host_.answerMessageBox(ui::id::kOk, "The task cannot be added: ");
    {
        ScriptedUser user({
            [&] {
                // A name, a source and the browse result.
                frmAddTask* f = addTask();
                // Inside a lambda a failed assertion leaves just that lambda. The test body goes
                // on, so the counts checked at the end still matter.
                ASSERT_NE(f, nullptr);
                EXPECT_EQ(f->text(), "Add Task");
                EXPECT_EQ(f->control<ui::ComboBox>("Combo1")->count(), 8);
                f->control("txtName")->setText("New Tool");
                ui::user::click(*f->control("Command1"));
                EXPECT_EQ(f->control("txtLocation")->text(), "C:\\Tools\\new.exe");
                // Nothing was chosen in Combo1, so the task goes to the source preselected there.
                // The row expected below shows that this is the user's Run key.
                ui::user::click(*f->control("cmdAdd"));
            },
            [&] {
                // Win.ini Run takes no name; without a location nothing is added.
                frmAddTask* f = addTask();
                // The positions in Combo1 are its own: 7 is Win.ini Run here, while in the main
                // list that source is row 6. Do not carry an index from one to the other.
                ui::user::chooseItem(*f->control("Combo1"), 7);
                EXPECT_FALSE(f->control("txtName")->isEnabled());
                ui::user::click(*f->control("cmdAdd"));
            },
            [&] {
                // A name that is no file of the startup folder is refused.
                frmAddTask* f = addTask();
                ui::user::chooseItem(*f->control("Combo1"), 4);
                // Taken as a file name, this would climb two folders out of the startup folder.
                // The location is filled in, so the name alone is the reason for the refusal.
                f->control("txtName")->setText("..\\..\\WINDOWS\\evil");
                f->control("txtLocation")->setText("C:\\evil.exe");
                ui::user::click(*f->control("cmdAdd"));
            },
        });
        // The steps are handed to ScriptedUser before the first click because they act on the
        // dialog that a click opens.
        for (int i = 0; i < 3; ++i) {
            Click(*form, "cmdAddTask");
        }
    }
    const auto files = host_.callsOf(ui::HostCall::Kind::FileDialog);
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].extra, "Programs (*.exe)|*.exe|All Files (*.*)|*.*");
    ASSERT_EQ(form->List().Rows().size(), rows + 1);
    // When reads "User Logs On" here, while the listed entries of the same key read "Current User
    // Logs On": an added row carries the wording given to it by the dialog.
    EXPECT_EQ(form->List().Rows().back(),
              Row("New Tool", "Enabled", "Registry(User Run)", "Current User", "User Logs On",
                  "C:\\Tools\\new.exe"));
    // The old row count is also the index of the new last row: with nine rows before, the addition
    // is at index 9.
    EXPECT_EQ(form->ListView().itemText(static_cast<int>(rows), 0), "New Tool");
    // No answer is left over, so the browse dialog and both refusals really appeared.
    EXPECT_EQ(host_.pending(), 0u);
}

TEST_F(FormsTest, ProfilesAreSavedAndOpenedThroughTheFileDialogs) {
    auto form = Open();
    const std::string profile = "C:\\Profiles\\mine.Pro";
    m_.Write("C:\\Profiles\\other.Pro",
             testing::EntryLines({Row("Only", "Disabled", "Registry(User Run)", "Current User",
                                      "Current User logs On", "C:\\only.exe")}));
    // The answers are used in this order: a path for saving, a cancelled dialog, a file that does
    // not exist with the message it causes, and last the profile written above.
    host_.answerFileDialog(std::vector<std::string>{profile})
        .answerFileDialog(std::nullopt)
        .answerFileDialog(std::vector<std::string>{"C:\\Profiles\\missing.Pro"})
        .answerMessageBox(ui::id::kOk, "The profile could not be read: ")
        .answerFileDialog(std::vector<std::string>{"C:\\Profiles\\other.Pro"});
    ui::user::chooseMenuCommand(*form, menu_ids::SaveProfile);
    // A profile has the same layout as SaveProf.pro, and it takes all rows, enabled ones included.
    EXPECT_EQ(m_.Read(profile), testing::EntryLines(PackRows()));
    ui::user::chooseMenuCommand(*form, menu_ids::LoadProfile);  // cancelled
    ui::user::chooseMenuCommand(*form, menu_ids::LoadProfile);  // unreadable: nothing changes
    EXPECT_EQ(Shown(*form), PackRows());
    ui::user::chooseMenuCommand(*form, menu_ids::LoadProfile);
    // Loading replaces the list and does not add to it: nine rows become the one row of the file.
    // The size is asserted because row 0 is read next.
    ASSERT_EQ(Shown(*form).size(), 1u);
    EXPECT_EQ(Shown(*form)[0].TaskName, "Only");

    const auto dialogs = host_.callsOf(ui::HostCall::Kind::FileDialog);
    // The cancelled dialog counts too, which makes four. Saving and loading offer the same file
    // types.
    ASSERT_EQ(dialogs.size(), 4u);
    for (const ui::HostCall& d : dialogs) {
        EXPECT_EQ(d.extra, "Profiles (*.Pro)|*.Pro|Text Files (*.txt)|*.txt|All Files (*.*)|*.*");
    }
    EXPECT_EQ(host_.pending(), 0u);
}

TEST_F(FormsTest, ChoosingALanguageAsksBeforeTheListIsRebuilt) {
    // Just three keys are given: 109 is the form's title, 413 the enabled status and 102 the
    // caption for disabling. Other captions have no key here, which the check of Label1 uses.
    m_.WriteLanguage("Deutsch.ini", "109=Autostart\r\n413=Aktiv\r\n102=&Aus\r\n");
    auto form = Open();
    auto* combo = form->control<ui::ImageCombo>("ComboLang");
    ASSERT_EQ(combo->count(), 2);
    // The position is looked up and not assumed. Starting after -1 searches from the first item.
    const int deutsch = combo->findStringExact(-1, "Deutsch");
    EXPECT_EQ(combo->getItem(deutsch).image, deutsch == 0 ? 0 : -1) << "one flag: the first gets it";
    ClickRow(*form, 0);
    Click(*form, "cmdDisable");  // not applied: a confirmed switch loses it

    const std::string question = "This will reset the startup list,continue?!";
    host_.answerMessageBox(ui::id::kNo, question).answerMessageBox(ui::id::kYes, question);
    // Answered with No: the selection goes back to English, and the title and the unapplied
    // "Disabled" mark stay as they were.
    ui::user::chooseItem(*combo, deutsch);
    EXPECT_EQ(combo->itemText(combo->currentSelection()), "English");
    EXPECT_EQ(form->text(), "Quorvane DidadIr Edozido");
    EXPECT_EQ(form->ListView().itemText(0, 1), "Disabled");

    // Answered with Yes: the rows are read from the sources again, so row 0 is enabled, now worded
    // "Aktiv", and its unapplied mark is gone.
    ui::user::chooseItem(*combo, deutsch);
    EXPECT_EQ(form->text(), "Autostart");
    EXPECT_EQ(form->ListView().itemText(0, 1), "Aktiv");
    EXPECT_EQ(form->control("cmdDisable")->text(), "&Aus");
    EXPECT_EQ(form->control("Label1")->text(), "") << "a missing key leaves an empty caption";
    const auto boxes = host_.callsOf(ui::HostCall::Kind::MessageBox);
    // Two choices, two questions: putting the selection back after the No did not ask a third
    // time.
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].style, ui::mb::kYesNo | ui::mb::kIconQuestion);
    EXPECT_EQ(boxes[0].caption, "Quorvane DidadIr Edozido");
    form->unload();
    EXPECT_EQ(platform::app_settings::read("Verdimar", "Language", "Name", ""), "Deutsch.ini");
}

TEST_F(FormsTest, ASecondInstanceEndsWithoutAWindowAndKeepsTheLanguageChoice) {
    // Fixes a choice that differs from the default English.ini, so that an overwrite by the second
    // instance would show. The name is kept although this machine has no such file.
    platform::app_settings::write("Verdimar", "Language", "Name", "Deutsch.ini");
    auto first = Open();
    EXPECT_EQ(first->Language().Language(), "Deutsch.ini");
    // Built by hand because Open() expects load() to succeed, while this instance is meant to end
    // during loading. The first form must still be alive at this point.
    frmMain second(kProgramFolder);
    second.load();
    EXPECT_TRUE(second.EndedAsSecondInstance());
    EXPECT_FALSE(second.exists());
    EXPECT_TRUE(first->exists());
    EXPECT_EQ(platform::app_settings::read("Verdimar", "Language", "Name", ""), "Deutsch.ini");
}

TEST_F(FormsTest, EditMenusAboutAndSystemInformation) {
    auto form = Open();
    // The editors are not on this machine: their start fails without a word.
    ui::user::chooseMenuCommand(*form, menu_ids::Autoexec);
    host_.answerMessageBox(ui::id::kNo, "Do you want to open the registry editor?");
    ui::user::chooseMenuCommand(*form, menu_ids::Registry);
    const auto box = host_.callsOf(ui::HostCall::Kind::MessageBox).back();
    EXPECT_EQ(box.caption, "Warning");
    // The second button is the default, so pressing Enter answers No and the registry editor stays
    // closed.
    EXPECT_EQ(box.style, ui::mb::kYesNo | ui::mb::kIconError | ui::mb::kDefaultButton2);

    // ShellExecute reports success with a value above 32, so 42 stands for help that did open and
    // no message is due.
    host_.answerShellExecute(42);
    ui::user::chooseMenuCommand(*form, menu_ids::HelpIndex);
    const auto help = host_.callsOf(ui::HostCall::Kind::ShellExecute).back();
    EXPECT_EQ(help.text, std::string(kProgramFolder) + "\\DeZuRedo.chm");

    ui::user::chooseMenuCommand(*form, menu_ids::About);
    // The menu command returns with the About form still open, so the test can drive it directly
    // and needs no ScriptedUser.
    auto* about = dynamic_cast<frmAbout*>(ui::activeWindow());
    ASSERT_NE(about, nullptr);
    EXPECT_EQ(about->text(), "About Quorvane DidadIr Edozido");
    EXPECT_EQ(about->control("lblVersion")->text(), "Version 1.0.0.1");
    host_.answerMessageBox(ui::id::kOk, "System Information is not available on this computer.");
    ui::user::click(*about->control("cmdSysInfo"));
    ui::user::click(*about->control("cmdOk"));
    // The window is gone after OK, but the form object is still there to be asked.
    EXPECT_FALSE(about->exists());
    EXPECT_EQ(host_.pending(), 0u);
}

}  // namespace
}  // namespace bootlister
