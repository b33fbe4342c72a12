// Hosts: scripted answers with failures on unexpected calls, the headless host's answers,
// popup menus through the host, and the notification area.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "platform/testing/scripted_host.h"
#include "platform/testing/ui_test_support.h"
#include "platform/ui/headless_host.h"
#include "platform/ui/menu.h"
#include "platform/ui/message_box.h"
#include "platform/ui/message_queue.h"
#include "platform/ui/tray.h"
#include "platform/ui/window.h"

namespace ui = platform::ui;

namespace {

// The one scripted answer is matched by the text "sure" and used up by the first box. The later
// boxes find no answer, so each is reported as a failure and gets the button that changes least:
// No for Yes/No, Cancel for Yes/No/Cancel.
TEST(ScriptedHost, ReportsUnexpectedCallsAndAnswersThemWithTheSafeButton) {
    std::vector<std::string> failures;
    ui::ScriptedHost host([&](const std::string& f) { failures.push_back(f); });
    host.answerMessageBox(ui::id::kYes, "sure");
    ui::ScopedHost scoped(host);
    EXPECT_EQ(ui::messageBox(nullptr, "Are you sure?", "Q", ui::mb::kYesNo), ui::id::kYes);
    EXPECT_TRUE(failures.empty());
    EXPECT_EQ(ui::messageBox(nullptr, "Again?", "Q", ui::mb::kYesNo), ui::id::kNo);
    EXPECT_EQ(ui::messageBox(nullptr, "Go on?", "Q", ui::mb::kYesNoCancel), ui::id::kCancel);
    ASSERT_EQ(failures.size(), 2u);
    EXPECT_NE(failures[0].find("Again?"), std::string::npos);
    // The queued answer is for a file dialog, so a folder request does not take it. It comes back
    // empty and adds a third failure that names the kind of dialog the script was waiting for.
    host.answerFileDialog(std::vector<std::string>{"C:\\a.txt"});
    EXPECT_FALSE(host.browseFolder({}).has_value());  // a folder browser was not expected
    EXPECT_EQ(failures.size(), 3u);
    EXPECT_NE(failures[2].find("file dialog was expected"), std::string::npos);
    EXPECT_EQ(ui::messageBox(nullptr, "No caption", "", ui::mb::kOk), ui::id::kOk);
    // An empty caption is recorded as "Error", so the recorded call holds the caption a user would
    // see.
    EXPECT_EQ(host.calls().back().caption, "Error");
}

// Without a user, a box takes the button its user would confirm, dialogs and menus are
// cancelled, and what goes to other programs is written as a line and reported as done.
TEST(HeadlessHost, AnswersWithoutAUserAndReportsWhatItHandsOn) {
    std::ostringstream out;
    ui::HeadlessHost host(out);
    // The default button decides the answer. Without a flag it is the first button, Yes; the third
    // button of Yes/No/Cancel is Cancel; and a second button that an OK box does not have falls
    // back to OK.
    for (auto [style, answer] : {std::pair{ui::mb::kYesNo, ui::id::kYes},
                                 std::pair{ui::mb::kYesNoCancel | ui::mb::kDefaultButton3,
                                           ui::id::kCancel},
                                 std::pair{ui::mb::kOk | ui::mb::kDefaultButton2, ui::id::kOk}}) {
        EXPECT_EQ(host.messageBox({{}, "Shred it?", "Quorvane", style}), answer) << style;
    }
    EXPECT_FALSE(host.fileDialog({}).has_value());
    EXPECT_FALSE(host.browseFolder({}).has_value());
    ui::Menu menu;
    menu.append(9001, "Open");
    EXPECT_EQ(host.chooseMenuItem({{}, &menu, {0, 0}, 0}), 0u);
    EXPECT_TRUE(host.htmlHelp({{}, "C:\\help.chm", ui::helpcmd::kDisplayTopic, "intro.htm"}));
    // As with the Windows function, a result above 32 means success and lower values are error
    // codes.
    EXPECT_GT(host.shellExecute({{}, "", "http://example.com/", "", "", ui::showmode::kNormal}), 32);
    EXPECT_TRUE(host.playSound({"C:\\ding.wav", true}));
    host.beep(ui::beepkind::kExclamation);
    // Only the help, shell, sound and beep calls leave lines, in call order. The help line joins
    // file and topic with "::", and the beep line shows the kind as a number.
    EXPECT_EQ(out.str(),
              "[Help] C:\\help.chm::intro.htm\n"
              "[Shell open] http://example.com/\n"
              "[Sound] C:\\ding.wav\n"
              "[Beep 48]\n");
}

class MenuTest : public uitest::UiTest {};

TEST_F(MenuTest, PopupMenuChoicesBecomeCommandsAndGrayedItemsAreRefused) {
    ui::Menu menu;
    menu.append(9001, "Open");
    menu.appendSeparator();
    menu.append(9002, "Exit");
    menu.setDefault(9001, ui::By::Command);
    menu.enable(9002, ui::By::Command, false);
    ui::Window owner;
    ui::CreateParams params;
    params.className = "Owner";
    ASSERT_TRUE(owner.create(params));
    std::vector<unsigned> commands;
    owner.onCommandRange(9000, 9999, [&](unsigned id) { commands.push_back(id); });

    // The answers are used in order, one for each trackPopupMenu call below: an enabled item, the
    // grayed item, then no choice.
    host_.answerMenu(9001).answerMenu(9002).answerMenu(0);
    // Without kReturnCommand the result only tells whether a choice was made, and the chosen id
    // reaches the owner as a command.
    EXPECT_NE(ui::trackPopupMenu(menu, ui::popup::kLeftButton, {5, 5}, &owner), 0u);
    EXPECT_EQ(ui::trackPopupMenu(menu, ui::popup::kLeftButton, {5, 5}, &owner), 0u);
    // With kReturnCommand the result is the chosen id itself, so 0 here means the menu was
    // cancelled.
    EXPECT_EQ(ui::trackPopupMenu(menu, ui::popup::kReturnCommand, {5, 5}, &owner), 0u);
    ui::pumpMessages();
    // The pump comes first so that a wrongly queued 9002 would show up here too.
    EXPECT_EQ(commands, (std::vector<unsigned>{9001}));
    EXPECT_EQ(host_.calls()[0].extra, "Open|-|Exit");
    EXPECT_EQ(menu.defaultItem()->id, 9001u);
}

TEST_F(MenuTest, TrayIconsAreAddedChangedClickedAndComeBackAfterTheShellRestarts) {
    ui::Window w;
    ui::CreateParams params;
    params.className = "TrayOwner";
    ASSERT_TRUE(w.create(params));
    ui::MessageId callback = ui::registerMessage("TaskbarMsg");
    std::vector<ui::LParam> clicks;
    int recreated = 0;
    // A click arrives under the number given in callbackMessage, with the mouse message in the
    // second parameter, so the binding and the record must use the same registered number.
    w.on(callback, [&](ui::WParam, ui::LParam l) {
        clicks.push_back(l);
        return 0;
    });
    w.on(ui::registerMessage("TaskbarCreated"), [&](ui::WParam, ui::LParam) {
        ++recreated;
        return 0;
    });

    ui::TrayIconRecord r;
    r.window = w.handle();
    r.id = 1;
    r.flags = ui::trayflag::kMessage | ui::trayflag::kTip;
    r.callbackMessage = callback;
    // Longer than the tray keeps: of these 200 characters 127 are stored, as the check below
    // shows.
    r.tip = std::string(200, 'x');
    EXPECT_TRUE(ui::notifyTray(ui::TrayAction::Add, r));
    EXPECT_FALSE(ui::notifyTray(ui::TrayAction::Add, r));  // already there
    EXPECT_EQ(ui::tray::find(w.handle(), 1)->record.tip.size(), 127u);
    EXPECT_TRUE(ui::tray::click(w.handle(), 1, ui::msg::kRightButtonUp));
    EXPECT_EQ(clicks, (std::vector<ui::LParam>{ui::msg::kRightButtonUp}));

    // A restart forgets the icons and announces itself with "TaskbarCreated". A program must then
    // use Add again, because Modify fails for an icon the shell no longer knows.
    ui::tray::restartShell();
    ui::pumpMessages();
    EXPECT_EQ(recreated, 1);
    EXPECT_FALSE(ui::tray::find(w.handle(), 1).has_value());
    EXPECT_FALSE(ui::notifyTray(ui::TrayAction::Modify, r));
    // Exactly the next tray call fails, and the same record is accepted on the retry.
    ui::tray::failNext(1);
    EXPECT_FALSE(ui::notifyTray(ui::TrayAction::Add, r));
    EXPECT_TRUE(ui::notifyTray(ui::TrayAction::Add, r));
    EXPECT_TRUE(ui::notifyTray(ui::TrayAction::Delete, r));
    EXPECT_TRUE(ui::tray::icons().empty());
}

}  // namespace
