// The console display of programs that live in the notification area: their icons listed and
// clicked, their popup menus chosen from, their hidden window left out and left running at the
// end of the input; and windows of the program's own classes pressed by caption or number.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

#include "console_fixture.h"
#include "platform/ui/controls/button.h"
#include "platform/ui/dialog.h"
#include "platform/ui/menu.h"
#include "platform/ui/tray.h"
#include "platform/ui/window_class.h"
#include "platform/ui/window_table.h"

namespace ui = platform::ui;
using consolefixture::ConsoleWindowTest;
using consolefixture::countOf;

namespace {

constexpr ui::MessageId kTrayMessage = ui::msg::kUser + 5;
constexpr ui::MessageId kEndLater = ui::msg::kUser + 6;
constexpr unsigned ID_OPEN = 101;
constexpr unsigned ID_SETTINGS = 102;
constexpr unsigned ID_EXIT = 103;

// A program in the notification area: it starts hidden with its icon, opens on a double
// click, and offers Open and Exit on the icon's menu.
class CTrayProgramDlg : public ui::Dialog {
  public:
    CTrayProgramDlg()
        : ui::Dialog([] {
              ui::DialogTemplate t;
              t.caption = "Tray program";
              t.size = {200, 80};
              t.controls = {ui::ControlTemplate(ui::ControlKind::Static, 0xFFFF, "Serving",
                                                {5, 5, 150, 25})};
              return t;
          }()) {
        on(ui::msg::kShowWindow, [this](ui::WParam shown, ui::LParam) {
            const ui::LResult r = callDefault();
            if (shown != 0 && !shownOnce_) {  // the first showing is taken back
                shownOnce_ = true;
                post(ui::msg::kUser + 7);
            }
            return r;
        });
        on(ui::msg::kUser + 7, [this](ui::WParam, ui::LParam) {
            show(ui::Show::Hide);
            return 0;
        });
        on(kTrayMessage, [this](ui::WParam, ui::LParam mouse) {
            mouseMessages.push_back(static_cast<ui::MessageId>(mouse));
            if (mouse == ui::msg::kLeftButtonDoubleClick) {
                show(ui::Show::Normal);
            } else if (mouse == ui::msg::kRightButtonUp) {
                ui::Menu menu;
                menu.append(ID_OPEN, "&Open");
                menu.append(ID_SETTINGS, "&Settings...");
                menu.enable(ID_SETTINGS, ui::By::Command, false);
                menu.appendSeparator();
                menu.append(ID_EXIT, "E&xit");
                menu.setDefault(ID_OPEN, ui::By::Command);
                ui::trackPopupMenu(menu, ui::popup::kLeftButton, {0, 0}, this);
            } else if (mouse == ui::msg::kLeftButtonUp && onClick) {
                onClick();
            }
            return 0;
        });
        onCommand(ID_OPEN, [this] { show(ui::Show::Normal); });
        onCommand(ID_EXIT, [this] { endDialog(ui::id::kOk); });
        on(kEndLater, [this](ui::WParam, ui::LParam) {
            endDialog(ui::id::kRetry);
            return 0;
        });
        on(ui::msg::kDestroy, [this](ui::WParam, ui::LParam) {
            ui::TrayIconRecord r;
            r.window = handle();
            r.id = 7;
            ui::notifyTray(ui::TrayAction::Delete, r);
            return callDefault();
        });
    }
    std::vector<ui::MessageId> mouseMessages;
    std::function<void()> onClick;

  protected:
    bool onInitDialog() override {
        ui::TrayIconRecord r;
        r.window = handle();
        r.id = 7;
        r.flags = ui::trayflag::kMessage | ui::trayflag::kTip;
        r.callbackMessage = kTrayMessage;
        r.tip = "Quorvane Tray";
        EXPECT_TRUE(ui::notifyTray(ui::TrayAction::Add, r));
        return ui::Dialog::onInitDialog();
    }

  private:
    bool shownOnce_ = false;
};

TEST_F(ConsoleWindowTest, TrayIconsAreClickedAndTheirMenusChosenFromWhileTheWindowIsHidden) {
    CTrayProgramDlg dlg;
    input_.send(
        "tray\n"
        "close\n"            // nothing is shown to close
        "tray 1 click\n"
        "tray 1 double\n"    // opens the window
        "close\n"            // a dialog's close box cancels: the program hides it instead
        "tray 1 menu\n"
        "settings...\n"      // disabled: asked again
        "Print\n"            // no such item: asked again
        "103\n");            // Exit, by number
    dlg.on(ui::msg::kClose, [&](ui::WParam, ui::LParam) {
        dlg.show(ui::Show::Hide);
        return 0;
    });
    EXPECT_EQ(dlg.runModal(), ui::id::kOk);
    using namespace ui::msg;
    EXPECT_EQ(dlg.mouseMessages,
              (std::vector<ui::MessageId>{kLeftButtonDown, kLeftButtonUp, kLeftButtonDown,
                                          kLeftButtonUp, kLeftButtonDoubleClick, kLeftButtonUp,
                                          kRightButtonDown, kRightButtonUp}));

    const std::string text = out_.str();
    const std::string area = "== Notification area ==\n     1  Quorvane Tray\n";
    EXPECT_EQ(text.find("\n" + area + "Command (help lists them): "), 0u)
        << "the hidden window is not printed:\n"
        << text;
    EXPECT_NE(text.find("No window is shown.\n"), std::string::npos) << text;
    EXPECT_NE(text.find("== Tray program ==\n        Serving\n" + area), std::string::npos)
        << text;
    EXPECT_EQ(countOf(text, "== Tray program =="), 1u) << text;
    EXPECT_NE(text.find("[Menu]\n"
                        "   101  Open (default)\n"
                        "   102  Settings... (disabled)\n"
                        "        ----\n"
                        "   103  Exit\n"
                        "Item (caption or number, empty to dismiss): "),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("\"settings...\" is disabled.\n"), std::string::npos) << text;
    EXPECT_NE(text.find("No item \"Print\" in the menu.\n"), std::string::npos) << text;
}

TEST_F(ConsoleWindowTest, TrayCommandsExplainWhatTheyCannotDo) {
    struct Case {
        const char* command;
        const char* message;
    };
    const Case cases[] = {
        {"tray 2 click", "No icon \"2\" in the notification area.\n"},
        {"tray 1 wave", "Unknown action \"wave\": click, double or menu.\n"},
        {"tray", "== Notification area ==\n     1  Quorvane Tray\n     2  (icon)\n"},
        {"tray click", "Name the icon by its number: tray <icon> click\n"},
        {"tray 3 menu", "No icon \"3\" in the notification area.\n"},
    };
    CTrayProgramDlg dlg;
    input_.send(std::string(cases[0].command) + "\n" + cases[1].command + "\n");
    // A second icon, of another window and without a tip, comes once the first commands ran.
    ui::Window other;
    ui::CreateParams params;
    params.className = "OtherTrayOwner";
    ASSERT_TRUE(other.create(params));
    dlg.onClick = [&] {
        ui::TrayIconRecord r;
        r.window = other.handle();
        r.id = 1;
        EXPECT_TRUE(ui::notifyTray(ui::TrayAction::Add, r));
    };
    input_.send("tray 1 click\n");
    for (std::size_t i = 2; i < std::size(cases); ++i) {
        input_.send(std::string(cases[i].command) + "\n");
    }
    input_.send("tray 1 menu\nExit\n");
    EXPECT_EQ(dlg.runModal(), ui::id::kOk);
    const std::string text = out_.str();
    for (const Case& c : cases) {
        EXPECT_NE(text.find(c.message), std::string::npos) << c.command << "\n" << text;
    }
}

TEST_F(ConsoleWindowTest, TheEndOfTheInputLeavesAHiddenTrayProgramRunning) {
    CTrayProgramDlg dlg;
    std::thread ender;
    dlg.onClick = [&] {  // ends the dialog well after the input has ended
        ender = std::thread([h = dlg.handle()] {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            ui::post(h, kEndLater);
        });
    };
    input_.send("tray 1 click\n");
    input_.close();
    // Its close box would cancel the dialog.
    EXPECT_EQ(dlg.runModal(), ui::id::kRetry) << "the end of the input closed the program";
    ender.join();
}

// A strip of the program's own class holding two tabs of another, and an owner-drawn button:
// the tabs and the button are pressed by their captions or numbers.
class CTab : public ui::Window {
  public:
    CTab() {
        on(ui::msg::kLeftButtonDown, [this](ui::WParam, ui::LParam) {
            ++presses;
            return 0;
        });
    }
    int presses = 0;
};

class CStripDlg : public ui::Dialog {
  public:
    CStripDlg()
        : ui::Dialog([] {
              ui::DialogTemplate t;
              t.caption = "Strip";
              t.size = {200, 120};
              t.controls = {ui::ControlTemplate(ui::ControlKind::Button, 30, "Skinned",
                                                {120, 5, 180, 25})
                                .withStyle(ui::bs::kOwnerDraw)};
              return t;
          }()) {
        onCommand(30, [this] { ++skinnedClicks; });
    }
    ui::Window strip;
    CTab tabs[2];
    int skinnedClicks = 0;

  protected:
    bool onInitDialog() override {
        for (const char* name : {"ConsoleTestStrip", "ConsoleTestTab"}) {
            ui::WindowClass c;
            c.name = name;
            ui::registerWindowClass(std::move(c));
        }
        ui::CreateParams s;
        s.className = "ConsoleTestStrip";
        s.style = ui::style::kChild | ui::style::kVisible;
        s.rect = {5, 5, 100, 100};
        s.parent = this;
        s.id = 9000;
        EXPECT_TRUE(strip.create(s));
        const char* names[] = {"&Sites", "Events"};
        for (unsigned i = 0; i < 2; ++i) {
            ui::CreateParams t;
            t.className = "ConsoleTestTab";
            t.text = names[i];
            t.style = ui::style::kChild | ui::style::kVisible;
            t.rect = ui::Rect::fromSize(5, 5 + static_cast<int>(i) * 30, 80, 25);
            t.parent = &strip;
            t.id = 11 + i;
            EXPECT_TRUE(tabs[i].create(t));
        }
        return ui::Dialog::onInitDialog();
    }
};

TEST_F(ConsoleWindowTest, WindowsOfTheProgramsOwnClassesArePressedByCaptionOrNumber) {
    CStripDlg dlg;
    input_.send("events\nSites\n12\nSkinned\n30\nclose\n");
    EXPECT_EQ(dlg.runModal(), ui::id::kCancel);
    EXPECT_EQ(dlg.tabs[0].presses, 1);
    EXPECT_EQ(dlg.tabs[1].presses, 2);
    EXPECT_EQ(dlg.skinnedClicks, 2);
    const std::string text = out_.str();
    EXPECT_NE(text.find("== Strip ==\n"
                        "    30  [ Skinned ]\n"
                        "    11  [ Sites ]\n"
                        "    12  [ Events ]\n"),
              std::string::npos)
        << text;
}

}  // namespace
