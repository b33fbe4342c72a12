// A long operation on the console: the thread runs its job in steps and lets its windows work
// between them (ui::pumpMessages). The job's window is printed when it opens and as it changes,
// takes the commands typed meanwhile, and shows its last state when it closes.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "console_fixture.h"
#include "platform/ui/controls/button.h"
#include "platform/ui/controls/progress_bar.h"
#include "platform/ui/dialog.h"
#include "platform/ui/message_queue.h"

namespace ui = platform::ui;

namespace {

using ui::ControlKind;
using ui::ControlTemplate;

constexpr unsigned kLine = 1024;
constexpr unsigned kBar = 1027;

// A progress dialog: a line, a bar and Cancel, which asks the job to stop and disables itself.
class CWorkDlg : public ui::Dialog {
  public:
    CWorkDlg() : ui::Dialog(workTemplate()) {}
    bool cancelled = false;

  protected:
    void onCancel() override {
        cancelled = true;
        enableItem(ui::id::kCancel, false);
    }

  private:
    static ui::DialogTemplate workTemplate() {
        ui::DialogTemplate t;
        t.caption = "Working";
        t.size = {200, 90};
        t.style = ui::style::kPopup | ui::style::kCaption | ui::style::kSysMenu;
        t.controls = {
            ControlTemplate(ControlKind::Static, kLine, "", {10, 10, 190, 26}),
            ControlTemplate(ControlKind::ProgressBar, kBar, "", {10, 30, 190, 42}),
            ControlTemplate(ControlKind::Button, ui::id::kCancel, "Cancel", {60, 55, 130, 75}),
        };
        return t;
    }
};

class ConsoleJobTest : public consolefixture::ConsoleWindowTest {
  protected:
    // Steps of a job: the line and the bar move, then the thread's messages run, until the job
    // is cancelled, `done` says it is over, or a bound of steps has passed.
    template <class Done>
    int runJob(CWorkDlg& dialog, Done done) {
        auto* bar = dialog.control<ui::ProgressBar>(kBar);
        bar->setRange(0, 100);
        int step = 0;
        for (; step < 4000 && !dialog.cancelled && !done(); ++step) {
            dialog.setItemText(kLine, "Step " + std::to_string(step / 100));
            bar->setPosition(step % 100);
            ui::pumpMessagesWhile([&] { return !dialog.cancelled; });
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return step;
    }
};

TEST_F(ConsoleJobTest, TheJobsWindowShowsItsProgressAndTakesItsCancel) {
    CWorkDlg dialog;
    ASSERT_TRUE(dialog.createModeless());
    dialog.show(ui::Show::Normal);
    input_.send("Cancel\n");
    runJob(dialog, [] { return false; });
    EXPECT_TRUE(dialog.cancelled) << out_.str();
    dialog.destroy();

    const std::string text = out_.str();
    // The prompt follows only when the typed line has not been read yet.
    const std::size_t opened = text.find("== Working ==\n"
                                         "        Step 0\n"
                                         "        progress: 0%\n"
                                         "     2  [ Cancel ]\n");
    ASSERT_NE(opened, std::string::npos) << text;
    // The last state once the window closes: Cancel disabled, on one line with what else
    // changed since it was printed.
    const std::size_t last = text.rfind("\n        ");
    ASSERT_NE(last, std::string::npos) << text;
    EXPECT_NE(text.find("2  [ Cancel ] (disabled)\n", last), std::string::npos) << text;
    EXPECT_EQ(text.find("Dropped"), std::string::npos) << text;
}

// What the job's window does not take is answered there, not by the window underneath; the
// end of the input leaves the job running.
TEST_F(ConsoleJobTest, InputTheJobsWindowDoesNotTakeStaysThereAndTheEndOfInputLeavesItRunning) {
    CWorkDlg dialog;
    ASSERT_TRUE(dialog.createModeless());
    dialog.show(ui::Show::Normal);
    input_.send("OK\nclosed\n");
    input_.close();
    const int steps = runJob(dialog, [&] {
        return out_.str().find("Unknown command \"closed\"") != std::string::npos;
    });
    const int more = runJob(dialog, [n = 0]() mutable { return ++n > 20; });
    EXPECT_FALSE(dialog.cancelled) << out_.str();
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_LT(steps, 4000) << out_.str();
    EXPECT_EQ(more, 20);
    EXPECT_NE(out_.str().find("Unknown command \"OK\"; help lists the commands.\n"),
              std::string::npos)
        << out_.str();
}

}  // namespace
