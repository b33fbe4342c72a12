// What the console reaches besides the modal window: a modeless window shown over it is printed
// and driven in its place until it closes, a report list's row is selected by its text whatever
// the widths of the columns, and a row's context menu, double click and keys are typed.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "console_fixture.h"
#include "platform/console.h"
#include "platform/testing/ui_test_support.h"
#include "platform/ui/controls/list_view.h"
#include "platform/ui/form.h"
#include "platform/ui/host.h"
#include "platform/ui/keyboard.h"
#include "platform/ui/menu.h"

namespace ui = platform::ui;
using consolefixture::countOf;

namespace {

using ui::ControlKind;
using ui::ControlTemplate;

class ConsoleReachTest : public uitest::UiTest {
  protected:
    // Runs `window` modally on a console whose input holds `input` and then ends.
    static std::string runOnConsole(ui::Dialog& window, const std::string& input,
                                    ui::LResult& result) {
        std::istringstream in(input);
        std::ostringstream out;
        platform::console::ConsoleHost console(in, out);
        ui::ScopedHost scoped(console);
        result = window.runModal();
        return out.str();
    }
};

constexpr unsigned kAbout = 1001;
constexpr unsigned kDetails = 1101;

// A modeless form, as a program's About form is loaded over its main window.
class CAboutForm : public ui::Form {
  public:
    CAboutForm() : ui::Form(aboutTemplate()) {
        onClick("cmdDetails", [this] { ++details; });
        onClick("cmdOk", [this] { unload(); });
    }
    int details = 0;

  private:
    static ui::DialogTemplate aboutTemplate() {
        ui::DialogTemplate t;
        t.caption = "About Main";
        t.size = {200, 80};
        t.controls = {
            ControlTemplate(ControlKind::Button, kDetails, "&Details", {10, 10, 80, 30})
                .named("cmdDetails"),
            ControlTemplate(ControlKind::DefaultButton, ui::id::kOk, "&Ok", {90, 10, 160, 30})
                .named("cmdOk"),
        };
        return t;
    }
};

class CMainDlg : public ui::Dialog {
  public:
    CMainDlg() : ui::Dialog(mainTemplate()) {
        onCommand(kAbout, [this] { about.load(this); });
    }
    CAboutForm about;

  private:
    static ui::DialogTemplate mainTemplate() {
        ui::DialogTemplate t;
        t.caption = "Main";
        t.size = {200, 80};
        t.controls = {
            ControlTemplate(ControlKind::Button, kAbout, "&About", {10, 10, 80, 30}),
            ControlTemplate(ControlKind::DefaultButton, ui::id::kOk, "OK", {90, 10, 160, 30}),
            ControlTemplate(ControlKind::Button, ui::id::kCancel, "Cancel", {90, 40, 160, 60}),
        };
        return t;
    }
};

TEST_F(ConsoleReachTest, AModelessFormIsPrintedAndDrivenUntilItCloses) {
    CMainDlg main;
    ui::LResult result = 0;
    const std::string text = runOnConsole(main, "About\nDetails\nOk\nOK\n", result);
    EXPECT_EQ(result, ui::id::kOk) << "the last OK reached the main window:\n" << text;
    EXPECT_EQ(main.about.details, 1);
    const std::size_t form = text.find("== About Main ==\n"
                                       "  1101  [ Details ]\n"
                                       "     1  [ Ok ] (default)\n"
                                       "Command (help lists them): ");
    ASSERT_NE(form, std::string::npos) << text;
    EXPECT_NE(text.find("== Main ==\n", form), std::string::npos)
        << "the main window is printed again once the form closed:\n"
        << text;
}

TEST_F(ConsoleReachTest, TheEndOfTheInputClosesTheModelessFormFirst) {
    CMainDlg main;
    ui::LResult result = 0;
    const std::string text = runOnConsole(main, "About\n", result);
    EXPECT_EQ(result, ui::id::kCancel) << text;
    EXPECT_FALSE(main.about.isLoaded());
    EXPECT_EQ(countOf(text, "== About Main =="), 1u) << text;
}

constexpr unsigned kTasks = 1201;

// A dialog with a report list and OK.
ui::DialogTemplate listTemplate(const char* caption, unsigned listId) {
    ui::DialogTemplate t;
    t.caption = caption;
    t.size = {300, 200};
    t.controls = {
        ControlTemplate(ControlKind::ListView, listId, "", {10, 10, 290, 150}),
        ControlTemplate(ControlKind::DefaultButton, ui::id::kOk, "OK", {10, 160, 80, 180}),
    };
    return t;
}

// A report list whose columns are narrower than the list, as a list sized to its texts.
class CTaskDlg : public ui::Dialog {
  public:
    explicit CTaskDlg(std::vector<int> widths)
        : ui::Dialog(listTemplate("Tasks", kTasks)), widths_(widths) {
        onCommand(ui::id::kOk, [this] {
            chosen = control<ui::ListView>(kTasks)->selectedItem();
            endDialog(ui::id::kOk);
        });
    }
    int chosen = -2;

  protected:
    bool onInitDialog() override {
        auto* list = control<ui::ListView>(kTasks);
        for (std::size_t c = 0; c < widths_.size(); ++c) {
            list->insertColumn(static_cast<int>(c), {c == 0 ? "Task" : "When", widths_[c]});
        }
        for (const char* task : {"Nightly", "Weekly"}) {
            const int row = list->insertItem(list->itemCount(), task);
            list->setItemText(row, 1, "at 2:00");
        }
        return ui::Dialog::onInitDialog();
    }

  private:
    std::vector<int> widths_;
};

TEST_F(ConsoleReachTest, SelectChoosesAReportRowByItsTextWhateverTheColumnWidths) {
    const std::vector<std::vector<int>> widthSets = {{60}, {0, 80}, {40, 40}, {280}};
    for (const std::vector<int>& widths : widthSets) {
        CTaskDlg dlg(widths);
        ui::LResult result = 0;
        const std::string text = runOnConsole(dlg, "select 1201 weekly\nOK\n", result);
        EXPECT_EQ(result, ui::id::kOk) << text;
        EXPECT_EQ(dlg.chosen, 1) << "columns " << widths.size() << ", first " << widths[0] << "\n"
                                 << text;
    }
}

constexpr unsigned kFiles = 1301;
constexpr unsigned kRemove = 41;

// A list whose rows answer a right click with a context menu, a double click and keys, as the
// surfer's lists do: each action is recorded with the row it met.
class CFilesDlg : public ui::Dialog {
  public:
    CFilesDlg() : ui::Dialog(listTemplate("Files", kFiles)) {
        on(ui::msg::kContextMenu, [this](ui::WParam, ui::LParam) {
            ui::Menu menu;
            menu.append(kRemove, "&Remove");
            ui::trackPopupMenu(menu, ui::popup::kLeftButton, {0, 0}, this);
            return ui::LResult{0};
        });
        onCommand(kRemove, [this] { record("remove"); });
        onNotify(ui::nm::kDoubleClick, kFiles, [this](ui::NotifyHeader&, ui::LResult&) {
            record("open");
            return true;
        });
        onNotify(ui::lvn::kKeyDown, kFiles, [this](ui::NotifyHeader& h, ui::LResult&) {
            record("key " + std::to_string(static_cast<ui::ListViewKeyNotify&>(h).key));
            return true;
        });
    }
    std::vector<std::string> actions;

  protected:
    bool onInitDialog() override {
        auto* list = control<ui::ListView>(kFiles);
        list->insertColumn(0, {"Name", 120});
        for (const char* name : {"alpha", "beta", "gamma"}) {
            list->insertItem(list->itemCount(), name);
        }
        return ui::Dialog::onInitDialog();
    }

  private:
    void record(const std::string& action) {
        const auto* list = control<ui::ListView>(kFiles);
        const int row = list->selectedItem();
        actions.push_back(action + " " + (row < 0 ? "-" : list->itemText(row, 0)));
    }
};

TEST_F(ConsoleReachTest, ARowsContextMenuDoubleClickAndKeysAreTyped) {
    CFilesDlg dlg;
    ui::LResult result = 0;
    const std::string text = runOnConsole(dlg,
                                          "context 1301 beta\n"
                                          "Remove\n"
                                          "open 1301 3\n"
                                          "key 1301 Delete\n"
                                          "key 1301 menu\n"
                                          "\n"  // the menu Menu opened is dismissed
                                          "open 1301 delta\n"
                                          "key 1301 hyper\n"
                                          "context 1 alpha\n"
                                          "OK\n",
                                          result);
    EXPECT_EQ(result, ui::id::kOk) << text;
    const std::vector<std::string> expected = {
        "remove beta", "open gamma", "key " + std::to_string(ui::key::kDelete) + " gamma",
        "key " + std::to_string(ui::key::kApps) + " gamma"};
    EXPECT_EQ(dlg.actions, expected) << text;
    for (const char* answer :
         {"[Menu]\n    41  Remove\n", "No item \"delta\" in 1301.\n",
          "Unknown key \"hyper\"; help lists the keys.\n", "\"1\" has no rows.\n"}) {
        EXPECT_NE(text.find(answer), std::string::npos) << answer << "\n" << text;
    }
}

}  // namespace
