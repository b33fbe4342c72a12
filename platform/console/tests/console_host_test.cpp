// The console host: message boxes and file dialogs asked on the console, and its text display
// of modal windows and sheets.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <streambuf>
#include <thread>

#include "console_fixture.h"
#include "platform/console.h"
#include "platform/testing/scripted_host.h"
#include "platform/testing/ui_test_support.h"
#include "platform/ui/controls/combo_box.h"
#include "platform/ui/controls/list_view.h"
#include "platform/ui/host.h"
#include "platform/ui/menu.h"
#include "platform/ui/message_box.h"
#include "platform/ui/sheet.h"
#include "platform/ui/window_table.h"

namespace ui = platform::ui;
using consolefixture::ConsoleWindowTest;
using consolefixture::countOf;

namespace {

TEST(ConsoleHost, PrintsTheBoxAndReadsTheAnswer) {
    struct Case {
        std::string input;
        unsigned style;
        int answer;
    };
    for (const Case& c :
         {Case{"yes\n", ui::mb::kYesNo, ui::id::kYes}, Case{"N\n", ui::mb::kYesNo, ui::id::kNo},
          Case{"maybe\nno\n", ui::mb::kYesNo, ui::id::kNo},
          Case{"", ui::mb::kYesNo | ui::mb::kDefaultButton2, ui::id::kNo},
          Case{"", ui::mb::kOkCancel, ui::id::kOk},
          Case{"retry\n", ui::mb::kRetryCancel, ui::id::kRetry}}) {
        std::istringstream in(c.input);
        std::ostringstream out;
        platform::console::ConsoleHost host(in, out);
        EXPECT_EQ(host.messageBox({{}, "Shred it?", "Quorvane", c.style | ui::mb::kIconQuestion}),
                  c.answer)
            << c.input;
        EXPECT_NE(out.str().find("[Quorvane] (question)\nShred it?"), std::string::npos)
            << out.str();
    }
    std::istringstream in("C:\\one.txt|C:\\two.txt\n\n");
    std::ostringstream out;
    platform::console::ConsoleHost host(in, out);
    ui::FileDialogRequest open;
    open.multiSelect = true;
    EXPECT_EQ(host.fileDialog(open), (std::vector<std::string>{"C:\\one.txt", "C:\\two.txt"}));
    EXPECT_FALSE(host.fileDialog(open).has_value());
}

// ---- the console's display of modal windows ----

constexpr unsigned IDC_NAME = 1001;
constexpr unsigned IDC_WRAP = 1002;
constexpr unsigned IDC_SMALL = 1003;
constexpr unsigned IDC_LARGE = 1004;
constexpr unsigned IDC_COLOUR = 1005;
constexpr unsigned IDC_EXPRESS = 1006;
constexpr unsigned IDC_PREVIEW = 1007;
constexpr unsigned IDC_SUMMARY = 1008;

ui::DialogTemplate orderTemplate() {
    using ui::ControlKind;
    using ui::ControlTemplate;
    ui::DialogTemplate t;
    t.id = 300;
    t.caption = "Order";
    t.size = {260, 170};
    t.controls = {
        ControlTemplate(ControlKind::Static, 0xFFFF, "&Name:", {10, 10, 60, 30}),
        ControlTemplate(ControlKind::Edit, IDC_NAME, "", {70, 10, 250, 30}),
        ControlTemplate(ControlKind::CheckBox, IDC_WRAP, "Gift &wrap", {10, 35, 120, 55}),
        ControlTemplate(ControlKind::RadioButton, IDC_SMALL, "&Small", {130, 35, 190, 55})
            .withStyle(ui::style::kGroup),
        ControlTemplate(ControlKind::RadioButton, IDC_LARGE, "&Large", {190, 35, 250, 55}),
        ControlTemplate(ControlKind::ComboBox, IDC_COLOUR, "", {10, 60, 120, 80}),
        ControlTemplate(ControlKind::CheckBox, IDC_EXPRESS, "&Express", {130, 60, 250, 80})
            .disable(),
        ControlTemplate(ControlKind::Button, IDC_PREVIEW, "&Preview", {10, 85, 90, 105}),
        ControlTemplate(ControlKind::Static, IDC_SUMMARY, "", {10, 110, 250, 130}),
        ControlTemplate(ControlKind::DefaultButton, ui::id::kOk, "OK", {100, 140, 170, 160}),
        ControlTemplate(ControlKind::Button, ui::id::kCancel, "Cancel", {180, 140, 250, 160}),
    };
    return t;
}

class COrderDlg : public ui::Dialog {
  public:
    COrderDlg() : ui::Dialog(orderTemplate()) {
        onCommand(IDC_PREVIEW, [this] { onPreview(); });
        onControl(ui::cbn::kSelChange, IDC_COLOUR, [this] { ++colourChanges; });
    }

    std::string name = "World";
    int wrap = 0;
    int size = 0;
    int colour = 0;
    int colourChanges = 0;

  protected:
    bool onInitDialog() override {
        for (const char* c : {"Red", "Green", "Blue"}) {
            control<ui::ComboBox>(IDC_COLOUR)->addString(c);
        }
        return ui::Dialog::onInitDialog();
    }
    void exchangeData(ui::DataExchange& dx) override {
        dx.text(IDC_NAME, name);
        dx.check(IDC_WRAP, wrap);
        dx.radio(IDC_SMALL, size);
        dx.comboIndex(IDC_COLOUR, colour);
    }

  private:
    void onPreview() {
        if (!updateData(true)) {
            return;
        }
        if (name.empty()) {
            ui::messageBox(this, "Please type a name.", "Order", ui::mb::kOk | ui::mb::kIconWarning);
            return;
        }
        setItemText(IDC_SUMMARY, std::string(size ? "A large " : "A small ") +
                                     (wrap ? "wrapped " : "") + "gift for " + name + ".");
    }
};

TEST_F(ConsoleWindowTest, CommandsActOnTheControlsAsTheirUserWould) {
    COrderDlg dlg;
    input_.send(
        "type 1001 Ada\n"
        "check gift wrap\n"
        "check Gift wrap\n"  // already checked: nothing changes
        "Large\n"
        "select 1005 blue\n"
        "Preview\n"
        "OK\n");
    EXPECT_EQ(dlg.runModal(), ui::id::kOk);
    EXPECT_EQ(dlg.name, "Ada");
    EXPECT_EQ(dlg.wrap, 1);
    EXPECT_EQ(dlg.size, 1);
    EXPECT_EQ(dlg.colour, 2);
    EXPECT_EQ(dlg.colourChanges, 1);

    const std::string text = out_.str();
    EXPECT_NE(text.find("== Order ==\n"
                        "        Name:\n"
                        "  1001  edit: \"World\"\n"
                        "  1002  [ ] Gift wrap\n"
                        "  1003  (o) Small\n"
                        "  1004  ( ) Large\n"
                        "  1005  combo:\n"
                        "          * Red\n"
                        "            Green\n"
                        "            Blue\n"
                        "  1006  [ ] Express (disabled)\n"
                        "  1007  [ Preview ]\n"
                        "     1  [ OK ] (default)\n"
                        "     2  [ Cancel ]\n"
                        "Command (help lists them): "),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("  1001  edit: \"Ada\"\n"
                        "  1002  [x] Gift wrap\n"
                        "  1003  ( ) Small\n"
                        "  1004  (o) Large\n"
                        "  1005  combo:\n"
                        "            Red\n"
                        "            Green\n"
                        "          * Blue\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("        A large wrapped gift for Ada.\n"), std::string::npos) << text;
    // Printed first, then after each command that changed it.
    EXPECT_EQ(countOf(text, "== Order =="), 6u) << text;
    EXPECT_EQ(countOf(text, "Command (help lists them): "), 7u) << text;
}

TEST_F(ConsoleWindowTest, BadCommandsAreExplainedAndTheEndOfInputCancels) {
    struct Case {
        const char* command;
        const char* message;
    };
    const Case cases[] = {
        {"frobnicate", "Unknown command \"frobnicate\"; help lists the commands.\n"},
        {"check Nobody", "No control \"Nobody\" here.\n"},
        {"check Express", "\"Express\" is disabled.\n"},
        {"Express", "\"Express\" is disabled.\n"},
        {"type 1002 x", "\"1002\" is not an edit box.\n"},
        {"1001", "\"1001\" is an edit box: type 1001 <text>\n"},
        {"check 1005", "\"1005\" is not a check box.\n"},
        {"select 1005 Purple", "No item \"Purple\" in 1005.\n"},
        {"select 1002 Red", "\"1002\" is not a list.\n"},
        {"uncheck Small", "A radio button is cleared by choosing another one of its group.\n"},
        {"tab Other", "This window has no pages.\n"},
        {"close now", "Unknown command \"close now\""},
        {"help", "  type <control> <text>     replace the text of an edit box\n"},
    };
    COrderDlg dlg;
    for (const Case& c : cases) {
        input_.send(std::string(c.command) + "\n");
    }
    input_.close();
    EXPECT_EQ(dlg.runModal(), ui::id::kCancel);
    const std::string text = out_.str();
    for (const Case& c : cases) {
        EXPECT_NE(text.find(c.message), std::string::npos) << c.command << "\n" << text;
    }
    EXPECT_EQ(countOf(text, "== Order =="), 1u) << "nothing changed:\n" << text;
    EXPECT_EQ(dlg.name, "World");
    EXPECT_EQ(dlg.colourChanges, 0);
}

TEST_F(ConsoleWindowTest, MessageBoxesTakeTheirAnswerFromTheSameInput) {
    COrderDlg dlg;
    input_.send("type 1001\nPreview\nok\nCancel\n");
    EXPECT_EQ(dlg.runModal(), ui::id::kCancel) << "\"ok\" answered the box, not the dialog";
    const std::string text = out_.str();
    const std::size_t box = text.find("[Order] (warning)\nPlease type a name.\nAnswer [OK]: ");
    ASSERT_NE(box, std::string::npos) << text;
    EXPECT_NE(text.find("Command (help lists them): ", box), std::string::npos) << text;
}

// A dialog with a menu bar: its items are listed under the title and chosen by caption or
// number; a disabled item is refused.
TEST_F(ConsoleWindowTest, MenuBarItemsAreListedAndChosenAsCommands) {
    COrderDlg dlg;
    ui::Menu file;
    file.append(41, "&Save");
    file.appendSeparator();
    file.append(42, "E&xit");
    ui::Menu help;
    help.append(43, "&About");
    help.enable(43, ui::By::Command, false);
    ui::Menu bar;
    bar.appendPopup("&File", file);
    bar.appendPopup("&Help", help);
    int saved = 0;
    dlg.onCommand(41, [&] { ++saved; });
    dlg.onCommand(42, [&] { dlg.endDialog(42); });
    dlg.onCommand(43, [&] { ADD_FAILURE() << "a disabled item was chosen"; });
    dlg.setMenuBar(bar);
    input_.send("menu save\nmenu About\nmenu Print\nmenu 42\n");
    EXPECT_EQ(dlg.runModal(), 42);
    EXPECT_EQ(saved, 1);
    const std::string text = out_.str();
    EXPECT_NE(text.find("== Order ==\n"
                        "        menu File: Save | Exit\n"
                        "        menu Help: About (disabled)\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("\"About\" is disabled.\n"), std::string::npos) << text;
    EXPECT_NE(text.find("No menu item \"Print\" here.\n"), std::string::npos) << text;
}

class CTimedOrderDlg : public COrderDlg {
  protected:
    bool onInitDialog() override {
        setTimer(1, std::chrono::seconds(1));
        return COrderDlg::onInitDialog();
    }
};

TEST_F(ConsoleWindowTest, TimersAndPostedMessagesRunWhileALineIsAwaited) {
    CTimedOrderDlg dlg;
    int ticks = 0;
    std::thread poster;
    dlg.on(ui::msg::kUser + 1, [&](ui::WParam w, ui::LParam) -> ui::LResult {
        dlg.endDialog(static_cast<ui::LResult>(w));
        return 0;
    });
    dlg.on(ui::msg::kTimer, [&](ui::WParam, ui::LParam) -> ui::LResult {
        if (++ticks == 3) {
            dlg.killTimer(1);
            poster = std::thread([h = dlg.handle()] { ui::post(h, ui::msg::kUser + 1, 42); });
        }
        return 0;
    });
    // The input stays open and silent.
    EXPECT_EQ(dlg.runModal(), 42);
    poster.join();
    EXPECT_EQ(ticks, 3);
    EXPECT_NE(out_.str().find("Command (help lists them): "), std::string::npos) << out_.str();
}

// A sheet of two pages; the second opens a dialog of its own.
ui::DialogTemplate pageTemplate(unsigned id, std::string caption,
                                std::vector<ui::ControlTemplate> controls) {
    ui::DialogTemplate t;
    t.id = id;
    t.caption = std::move(caption);
    t.size = {200, 100};
    t.style = ui::style::kChild;
    t.controls = std::move(controls);
    return t;
}

class CGeneralPage : public ui::PropertyPage {
  public:
    CGeneralPage()
        : ui::PropertyPage(pageTemplate(
              400, "General",
              {ui::ControlTemplate(ui::ControlKind::CheckBox, 1101, "Auto &start", {5, 5, 150, 25}),
               ui::ControlTemplate(ui::ControlKind::ListView, 1102, "", {5, 30, 195, 95})})) {}

    int autoStart = 0;
    int selected = -1;

  protected:
    bool onInitDialog() override {
        auto* list = control<ui::ListView>(1102);
        list->insertColumn(0, {"Name", 80});
        list->insertColumn(1, {"Size", 40});
        for (const char* name : {"a.txt", "b.txt"}) {
            const int row = list->insertItem(list->itemCount(), name);
            list->setItemText(row, 1, std::to_string(row + 1));
        }
        return ui::PropertyPage::onInitDialog();
    }
    void exchangeData(ui::DataExchange& dx) override {
        dx.check(1101, autoStart);
        if (dx.saving()) {
            selected = control<ui::ListView>(1102)->selectedItem();
        }
    }
};

class CDetailsDlg : public ui::Dialog {
  public:
    explicit CDetailsDlg(ui::Window* parent)
        : ui::Dialog(
              [] {
                  ui::DialogTemplate t;
                  t.id = 402;
                  t.caption = "Details";
                  t.size = {150, 60};
                  t.controls = {
                      ui::ControlTemplate(ui::ControlKind::CheckBox, 1301, "&Verbose",
                                          {5, 5, 140, 25}),
                      ui::ControlTemplate(ui::ControlKind::DefaultButton, ui::id::kOk, "OK",
                                          {5, 35, 70, 55}),
                      ui::ControlTemplate(ui::ControlKind::Button, ui::id::kCancel, "Cancel",
                                          {75, 35, 140, 55}),
                  };
                  return t;
              }(),
              parent) {}
    int verbose = 0;

  protected:
    void exchangeData(ui::DataExchange& dx) override { dx.check(1301, verbose); }
};

class CAdvancedPage : public ui::PropertyPage {
  public:
    CAdvancedPage()
        : ui::PropertyPage(pageTemplate(
              401, "Advanced",
              {ui::ControlTemplate(ui::ControlKind::Static, 0xFFFF, "&Retries:", {5, 5, 60, 25}),
               ui::ControlTemplate(ui::ControlKind::Edit, 1201, "", {65, 5, 120, 25}),
               ui::ControlTemplate(ui::ControlKind::Button, 1202, "&Details...",
                                   {5, 30, 90, 50})})) {
        onCommand(1202, [this] {
            CDetailsDlg details(this);
            if (details.runModal() == ui::id::kOk) {
                verbose = details.verbose;
            }
        });
    }

    int retries = 3;
    int verbose = 0;

  protected:
    void exchangeData(ui::DataExchange& dx) override { dx.text(1201, retries); }
};

TEST_F(ConsoleWindowTest, SheetsShowTheirPagesAndADialogOpenedOnTopTakesOver) {
    CGeneralPage general;
    CAdvancedPage advanced;
    ui::PropertySheet sheet("Settings");
    sheet.addPage(general);
    sheet.addPage(advanced);
    input_.send(
        "check Auto start\n"
        "select 1102 b.txt\n"
        "tab Advanced\n"
        "Details...\n"
        "check Verbose\n"
        "OK\n"  // the dialog's
        "type 1201 9\n"
        "OK\n");  // the sheet's
    EXPECT_EQ(sheet.runModal(), ui::id::kOk);
    EXPECT_EQ(general.autoStart, 1);
    EXPECT_EQ(general.selected, 1);
    EXPECT_EQ(advanced.retries, 9);
    EXPECT_EQ(advanced.verbose, 1);

    const std::string text = out_.str();
    EXPECT_NE(text.find("== Settings ==\n"
                        "        pages: <General> | Advanced\n"
                        "  1101  [ ] Auto start\n"
                        "  1102  list:\n"
                        "            (Name | Size)\n"
                        "            a.txt | 1\n"
                        "            b.txt | 2\n"
                        "     1  [ OK ] (default)\n"
                        "     2  [ Cancel ]\n"
                        " 12321  [ Apply ] (disabled)\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("          * b.txt | 2\n"), std::string::npos) << text;
    const std::size_t page = text.find(
        "        pages: General | <Advanced>\n"
        "        Retries:\n"
        "  1201  edit: \"3\"\n"
        "  1202  [ Details... ]\n");
    ASSERT_NE(page, std::string::npos) << text;
    const std::size_t details = text.find("== Details ==\n  1301  [ ] Verbose\n", page);
    ASSERT_NE(details, std::string::npos) << text;
    EXPECT_NE(text.find("== Settings ==", details), std::string::npos)
        << "the sheet is printed again once the dialog closed:\n"
        << text;
}

}  // namespace
