// What the console reaches besides the modal window: a modeless window shown over it is printed
// and driven in its place until it closes, and a report list's row is selected by its text
// whatever the widths of the columns.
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

// A report list whose columns are narrower than the list, as a list sized to its texts.
class CTaskDlg : public ui::Dialog {
  public:
    explicit CTaskDlg(std::vector<int> widths) : ui::Dialog(tasksTemplate()), widths_(widths) {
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
    static ui::DialogTemplate tasksTemplate() {
        ui::DialogTemplate t;
        t.caption = "Tasks";
        t.size = {300, 200};
        t.controls = {
            ControlTemplate(ControlKind::ListView, kTasks, "", {10, 10, 290, 150}),
            ControlTemplate(ControlKind::DefaultButton, ui::id::kOk, "OK", {10, 160, 80, 180}),
        };
        return t;
    }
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

}  // namespace
