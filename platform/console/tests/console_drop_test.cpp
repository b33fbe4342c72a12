// The console's `drop` command: the paths typed reach the window that accepts dropped files as
// the desktop's drop message, a path with blanks in double quotes; a window that takes no files,
// or a line without paths, is told.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/testing/ui_test_support.h"
#include "platform/ui/dialog.h"
#include "platform/ui/host.h"

namespace ui = platform::ui;

namespace {

constexpr unsigned kList = 1001;

ui::DialogTemplate collectorTemplate() {
    ui::DialogTemplate t;
    t.caption = "Collector";
    t.size = {200, 100};
    t.controls = {ui::ControlTemplate(ui::ControlKind::Button, ui::id::kCancel, "Cancel",
                                      {120, 70, 190, 90})};
    return t;
}

ui::DialogTemplate areaTemplate(bool accepts) {
    ui::DialogTemplate t;
    t.id = kList;
    t.size = {180, 60};
    t.exStyle = accepts ? ui::exstyle::kAcceptFiles : 0u;
    return t;
}

// A dialog whose list area (a child dialog, as a property page is) may accept dropped files.
class CDropDlg : public ui::Dialog {
  public:
    explicit CDropDlg(bool accepts) : ui::Dialog(collectorTemplate()), area_(areaTemplate(accepts)) {
        area_.on(ui::msg::kDropFiles, [this](ui::WParam, ui::LParam l) -> ui::LResult {
            drops.push_back(*reinterpret_cast<const std::vector<std::string>*>(l));
            return 0;
        });
    }
    bool onInitDialog() override {
        if (area_.createChild(this)) {
            area_.show(ui::Show::NoActivate);
        }
        return ui::Dialog::onInitDialog();
    }
    std::vector<std::vector<std::string>> drops;

  private:
    ui::Dialog area_;
};

struct Outcome {
    std::vector<std::vector<std::string>> drops;
    std::string output;
};

Outcome runCommands(bool accepts, const std::string& commands) {
    std::istringstream in(commands);
    std::ostringstream out;
    platform::console::ConsoleHost console(in, out);
    ui::ScopedHost scoped(console);
    CDropDlg dlg(accepts);
    dlg.runModal();
    return {dlg.drops, out.str()};
}

class ConsoleDropTest : public uitest::UiTest {};

TEST_F(ConsoleDropTest, DroppedPathsReachTheWindowThatAcceptsFiles) {
    const Outcome run = runCommands(
        true, "drop C:\\notes.txt \"Z:\\tmp\\old plans\" Z:\\tmp\\x.doc\n"
              "drop\n"
              "drop \"C:\\open\n"
              "help\n");
    EXPECT_EQ(run.drops, (std::vector<std::vector<std::string>>{
                             {"C:\\notes.txt", "Z:\\tmp\\old plans", "Z:\\tmp\\x.doc"}}))
        << run.output;
    EXPECT_NE(run.output.find("Name what to drop: drop <path> [<path>...]\n"), std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find("A path's opening quote has no closing one.\n"), std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find("  drop <path> [<path>...]   drop files or folders on the window"),
              std::string::npos)
        << run.output;
}

TEST_F(ConsoleDropTest, AWindowThatAcceptsNoFilesIsTold) {
    const Outcome run = runCommands(false, "drop C:\\notes.txt\n");
    EXPECT_TRUE(run.drops.empty());
    EXPECT_NE(run.output.find("This window takes no dropped files.\n"), std::string::npos)
        << run.output;
}

}  // namespace
