// Hosts: scripted answers with failures on unexpected calls, the console host, popup menus,
// and the notification area.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "platform/ui_dialog.h"
#include "platform/ui_host.h"
#include "platform/ui_tray.h"
#include "ui_test_support.h"

namespace ui = platform::ui;

namespace {

TEST(ScriptedHost, ReportsUnexpectedCallsAndAnswersThemWithTheSafeButton) {
    std::vector<std::string> failures;
    ui::ScriptedHost host([&](const std::string& f) { failures.push_back(f); });
    host.answerMessageBox(ui::id::Yes, "sure");
    ui::ScopedHost scoped(host);
    EXPECT_EQ(ui::messageBox(nullptr, "Are you sure?", "Q", ui::mb::YesNo), ui::id::Yes);
    EXPECT_TRUE(failures.empty());
    EXPECT_EQ(ui::messageBox(nullptr, "Again?", "Q", ui::mb::YesNo), ui::id::No);
    EXPECT_EQ(ui::messageBox(nullptr, "Go on?", "Q", ui::mb::YesNoCancel), ui::id::Cancel);
    ASSERT_EQ(failures.size(), 2u);
    EXPECT_NE(failures[0].find("Again?"), std::string::npos);
    host.answerFileDialog(std::vector<std::string>{"C:\\a.txt"});
    EXPECT_FALSE(host.browseFolder({}).has_value());  // a folder browser was not expected
    EXPECT_EQ(failures.size(), 3u);
    EXPECT_NE(failures[2].find("file dialog was expected"), std::string::npos);
    EXPECT_EQ(ui::messageBox(nullptr, "No caption", "", ui::mb::Ok), ui::id::Ok);
    EXPECT_EQ(host.calls().back().caption, "Error");
}

TEST(ScriptedHost, AnswersWorkItemSheetsFromTheScriptAndCancelsUnexpectedOnes) {
    std::vector<std::string> failures;
    ui::ScriptedHost host([&](const std::string& f) { failures.push_back(f); });
    ui::WorkItemPropertiesRequest request;
    request.name = "Nightly";
    request.values.comment = "before";
    request.values.maxRunTime = 60000;
    host.answerWorkItemProperties([](ui::WorkItemValues& v) { v.comment = "after"; })
        .answerWorkItemProperties(ui::ScriptedHost::PropertiesEdit{})
        .answerWorkItemProperties(std::nullopt);
    auto edited = host.workItemProperties(request);
    ASSERT_TRUE(edited.has_value());
    EXPECT_EQ(edited->comment, "after");
    EXPECT_EQ(edited->maxRunTime, 60000u);
    EXPECT_EQ(host.workItemProperties(request), request.values);  // OK without changes
    EXPECT_FALSE(host.workItemProperties(request).has_value());   // Cancel
    EXPECT_TRUE(failures.empty());
    EXPECT_FALSE(host.workItemProperties(request).has_value());
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_NE(failures[0].find("unexpected work item property sheet: \"Nightly\""),
              std::string::npos);
    EXPECT_EQ(host.propertySheets().size(), 4u);
    EXPECT_EQ(host.callsOf(ui::HostCall::Kind::WorkItemProperties).size(), 4u);
}

TEST(ConsoleHost, PrintsTheBoxAndReadsTheAnswer) {
    struct Case {
        std::string input;
        unsigned style;
        int answer;
    };
    for (const Case& c :
         {Case{"yes\n", ui::mb::YesNo, ui::id::Yes}, Case{"N\n", ui::mb::YesNo, ui::id::No},
          Case{"maybe\nno\n", ui::mb::YesNo, ui::id::No},
          Case{"", ui::mb::YesNo | ui::mb::DefaultButton2, ui::id::No},
          Case{"", ui::mb::OkCancel, ui::id::Ok},
          Case{"retry\n", ui::mb::RetryCancel, ui::id::Retry}}) {
        std::istringstream in(c.input);
        std::ostringstream out;
        ui::ConsoleHost host(in, out);
        EXPECT_EQ(host.messageBox({{}, "Shred it?", "Quorvane", c.style | ui::mb::IconQuestion}),
                  c.answer)
            << c.input;
        EXPECT_NE(out.str().find("[Quorvane] (question)\nShred it?"), std::string::npos)
            << out.str();
    }
    std::istringstream in("C:\\one.txt|C:\\two.txt\n\n");
    std::ostringstream out;
    ui::ConsoleHost host(in, out);
    ui::FileDialogRequest open;
    open.multiSelect = true;
    EXPECT_EQ(host.fileDialog(open), (std::vector<std::string>{"C:\\one.txt", "C:\\two.txt"}));
    EXPECT_FALSE(host.fileDialog(open).has_value());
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
    ui::CreateSpec spec;
    spec.className = "Owner";
    ASSERT_TRUE(owner.create(spec));
    std::vector<unsigned> commands;
    owner.onCommandRange(9000, 9999, [&](unsigned id) { commands.push_back(id); });

    host.answerMenu(9001).answerMenu(9002).answerMenu(0);
    EXPECT_NE(ui::trackPopupMenu(menu, ui::popup::LeftButton, {5, 5}, &owner), 0u);
    EXPECT_EQ(ui::trackPopupMenu(menu, ui::popup::LeftButton, {5, 5}, &owner), 0u);
    EXPECT_EQ(ui::trackPopupMenu(menu, ui::popup::ReturnCommand, {5, 5}, &owner), 0u);
    ui::pumpMessages();
    EXPECT_EQ(commands, (std::vector<unsigned>{9001}));
    EXPECT_EQ(host.calls()[0].extra, "Open|-|Exit");
    EXPECT_EQ(menu.defaultItem()->id, 9001u);
}

TEST_F(MenuTest, TrayIconsAreAddedChangedClickedAndComeBackAfterTheShellRestarts) {
    ui::Window w;
    ui::CreateSpec spec;
    spec.className = "TrayOwner";
    ASSERT_TRUE(w.create(spec));
    ui::MessageId callback = ui::registerMessage("TaskbarMsg");
    std::vector<ui::LParam> clicks;
    int recreated = 0;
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
    r.flags = ui::trayflag::Message | ui::trayflag::Tip;
    r.callbackMessage = callback;
    r.tip = std::string(200, 'x');
    EXPECT_TRUE(ui::notifyTray(ui::TrayAction::Add, r));
    EXPECT_FALSE(ui::notifyTray(ui::TrayAction::Add, r));  // already there
    EXPECT_EQ(ui::tray::find(w.handle(), 1)->record.tip.size(), 127u);
    EXPECT_TRUE(ui::tray::click(w.handle(), 1, ui::msg::RightButtonUp));
    EXPECT_EQ(clicks, (std::vector<ui::LParam>{ui::msg::RightButtonUp}));

    ui::tray::restartShell();
    ui::pumpMessages();
    EXPECT_EQ(recreated, 1);
    EXPECT_FALSE(ui::tray::find(w.handle(), 1).has_value());
    EXPECT_FALSE(ui::notifyTray(ui::TrayAction::Modify, r));
    ui::tray::failNext(1);
    EXPECT_FALSE(ui::notifyTray(ui::TrayAction::Add, r));
    EXPECT_TRUE(ui::notifyTray(ui::TrayAction::Add, r));
    EXPECT_TRUE(ui::notifyTray(ui::TrayAction::Delete, r));
    EXPECT_TRUE(ui::tray::icons().empty());
}

}  // namespace
