// Dialogs, data exchange, property sheets, wizards and forms, driven as a user would.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <functional>

#include "platform/testing/scripted_host.h"
#include "platform/testing/scripted_user.h"
#include "platform/testing/ui_test_support.h"
#include "platform/testing/user_input.h"
#include "platform/ui/controls/button.h"
#include "platform/ui/controls/edit.h"
#include "platform/ui/controls/tab_control.h"
#include "platform/ui/form.h"
#include "platform/ui/host.h"
#include "platform/ui/keyboard.h"
#include "platform/ui/message_box.h"
#include "platform/ui/message_queue.h"
#include "platform/ui/sheet.h"

namespace ui = platform::ui;
using namespace std::chrono_literals;

namespace {

// ---- the example: how a dialog of the suite is written ----
//
// The template is data; the class binds control ids to handlers in its constructor and moves
// values between members and controls in exchangeData.
constexpr unsigned IDD_GREETING = 200;
constexpr unsigned IDC_NAME = 1001;
constexpr unsigned IDC_LOUD = 1002;
constexpr unsigned IDC_GREET = 1003;
constexpr unsigned IDC_OUTPUT = 1004;
constexpr unsigned IDC_TIMES = 1005;

ui::DialogTemplate greetingTemplate() {
    ui::DialogTemplate t;
    t.id = IDD_GREETING;
    t.caption = "Greeting";
    t.size = {240, 120};
    t.controls = {
        ui::ControlTemplate(ui::ControlKind::Edit, IDC_NAME, "", {10, 10, 150, 30}),
        ui::ControlTemplate(ui::ControlKind::CheckBox, IDC_LOUD, "&Loud", {160, 10, 230, 30}),
        ui::ControlTemplate(ui::ControlKind::Edit, IDC_TIMES, "", {10, 40, 60, 60}),
        ui::ControlTemplate(ui::ControlKind::Button, IDC_GREET, "&Greet", {70, 40, 150, 60}),
        ui::ControlTemplate(ui::ControlKind::Static, IDC_OUTPUT, "", {10, 70, 230, 90}),
        ui::ControlTemplate(ui::ControlKind::DefaultButton, ui::id::kOk, "OK", {90, 95, 160, 115}),
        ui::ControlTemplate(ui::ControlKind::Button, ui::id::kCancel, "Cancel", {165, 95, 235, 115}),
    };
    return t;
}

class CGreetingDlg : public ui::Dialog {
  public:
    explicit CGreetingDlg(ui::Window* parent = nullptr) : ui::Dialog(greetingTemplate(), parent) {
        onCommand(IDC_GREET, &CGreetingDlg::onGreet);
        onControl(ui::en::kChange, IDC_NAME, [this] { ++nameChanges; });
    }

    std::string name = "World";
    int loud = 0;
    int times = 1;
    int nameChanges = 0;

  protected:
    void exchangeData(ui::DataExchange& dx) override {
        dx.text(IDC_NAME, name);
        dx.check(IDC_LOUD, loud);
        dx.text(IDC_TIMES, times);
        dx.range(IDC_TIMES, times, 1, 3);
    }

  private:
    void onGreet() {
        if (!updateData(true)) {
            return;
        }
        if (name.empty()) {
            ui::messageBox(this, "Please type a name.", "Greeting",
                           ui::mb::kOk | ui::mb::kIconWarning);
            return;
        }
        std::string line;
        for (int i = 0; i < times; ++i) {
            line += (loud ? "HELLO, " : "Hello, ") + name + (loud ? "!" : ".");
        }
        setItemText(IDC_OUTPUT, line);
    }
};

using platform::testing::ScriptedUser;

ui::Window& find(ui::Window& dlg, unsigned id) {
    ui::Window* w = dlg.item(id);
    if (w == nullptr) {
        throw std::runtime_error("no control " + std::to_string(id));
    }
    return *w;
}

class DialogTest : public uitest::UiTest {};

TEST_F(DialogTest, ExampleDialogRunsModallyDrivenByTheUser) {
    CGreetingDlg dlg;
    ScriptedUser user({
        [&] {
            EXPECT_EQ(dlg.itemText(IDC_NAME), "World");   // loaded by exchangeData
            EXPECT_TRUE(dlg.item(IDC_NAME)->hasFocus());  // first tab stop
            ui::user::click(find(dlg, IDC_LOUD));
            ui::user::click(find(dlg, IDC_NAME));
            dynamic_cast<ui::Edit&>(find(dlg, IDC_NAME)).setSelection(0, -1);
            ui::user::type("Ada");
        },
        [&] {
            ui::user::click(find(dlg, IDC_GREET));
            EXPECT_EQ(dlg.itemText(IDC_OUTPUT), "HELLO, Ada!");
        },
        [&] {
            ui::user::click(find(dlg, IDC_NAME));
            ui::user::pressKey(ui::key::kReturn);  // outside a button: the default button
        },
    });
    EXPECT_EQ(dlg.runModal(), ui::id::kOk);
    EXPECT_FALSE(dlg.exists());
    EXPECT_EQ(dlg.name, "Ada");
    EXPECT_EQ(dlg.loud, 1);
    EXPECT_GE(dlg.nameChanges, 3);
    EXPECT_TRUE(host_.calls().empty());
}

// The default button wears its black frame while no other push button has the focus; a push
// button with the focus wears it and its focus rectangle.
TEST_F(DialogTest, TheFocusedPushButtonShowsAsTheDefaultInsteadOfTheDefaultButton) {
    CGreetingDlg dlg;
    ASSERT_TRUE(dlg.createModeless());
    dlg.show(ui::Show::Normal);
    auto& ok = *dlg.control<ui::Button>(ui::id::kOk);
    auto& greet = *dlg.control<ui::Button>(IDC_GREET);
    const auto focusRects = [](const ui::Window& w) {
        return std::count_if(w.lastPaint().begin(), w.lastPaint().end(), [](const auto& r) {
            return r.op == platform::draw::DrawRecord::Op::FocusRect;
        });
    };
    ASSERT_TRUE(dlg.item(IDC_NAME)->hasFocus());
    EXPECT_TRUE(ok.showsAsDefault());
    EXPECT_FALSE(greet.showsAsDefault());
    greet.setFocus();
    ui::pumpMessages();
    EXPECT_TRUE(greet.showsAsDefault());
    EXPECT_FALSE(ok.showsAsDefault());
    EXPECT_EQ(focusRects(greet), 1);
    EXPECT_EQ(focusRects(ok), 0);
    dlg.item(IDC_LOUD)->setFocus();  // a check box is no push button
    ui::pumpMessages();
    EXPECT_TRUE(ok.showsAsDefault());
    EXPECT_EQ(focusRects(*dlg.item(IDC_LOUD)), 1);
}

TEST_F(DialogTest, EscapeCancelsAndKeepsMembers) {
    CGreetingDlg dlg;
    ScriptedUser user({[&] {
        ui::user::click(find(dlg, IDC_NAME));
        ui::user::type("zzz");
        ui::user::pressKey(ui::key::kEscape);
    }});
    EXPECT_EQ(dlg.runModal(), ui::id::kCancel);
    EXPECT_EQ(dlg.name, "World");
}

TEST_F(DialogTest, DataExchangeRefusesBadNumbersWithTheStandardMessages) {
    struct Case {
        const char* typed;
        const char* message;
        int member;  // a whole number is stored before the range is checked
    };
    for (const Case& c :
         {Case{"abc", "Please enter an integer.", 1}, Case{"", "Please enter an integer.", 1},
          Case{"7", "Please enter an integer between 1 and 3.", 7}}) {
        CGreetingDlg dlg;
        ASSERT_TRUE(dlg.createModeless());
        dlg.setItemText(IDC_TIMES, c.typed);
        host_.answerMessageBox(ui::id::kOk, c.message);
        EXPECT_FALSE(dlg.updateData(true)) << c.typed;
        EXPECT_TRUE(dlg.item(IDC_TIMES)->hasFocus());
        EXPECT_EQ(dlg.times, c.member);
        EXPECT_EQ(host_.pending(), 0u);
        dlg.destroy();
    }
}

TEST_F(DialogTest, MessageBoxOfADialogDisablesItWhileShown) {
    CGreetingDlg dlg;
    ASSERT_TRUE(dlg.createModeless());
    dlg.setItemText(IDC_NAME, "");
    bool enabledDuringBox = true;
    host_.alwaysAnswer(ui::HostCall::Kind::MessageBox, 0);
    struct Probe : ui::Host {
        ui::ScriptedHost& inner;
        ui::Window& dlg;
        bool& enabled;
        Probe(ui::ScriptedHost& i, ui::Window& d, bool& e) : inner(i), dlg(d), enabled(e) {}
        int messageBox(const ui::MessageBoxRequest& r) override {
            enabled = dlg.isEnabled();
            return inner.messageBox(r);
        }
        std::optional<std::vector<std::string>> fileDialog(const ui::FileDialogRequest&) override {
            return {};
        }
        std::optional<std::string> browseFolder(const ui::FolderRequest&) override { return {}; }
        bool htmlHelp(const ui::HelpRequest&) override { return false; }
        std::intptr_t shellExecute(const ui::ShellRequest&) override { return 0; }
        bool playSound(const ui::SoundRequest&) override { return false; }
        void beep(unsigned) override {}
        unsigned chooseMenuItem(const ui::MenuRequest&) override { return 0; }
    } probe(host_, dlg, enabledDuringBox);
    ui::ScopedHost scoped(probe);
    ui::user::click(find(dlg, IDC_GREET));
    EXPECT_FALSE(enabledDuringBox);
    EXPECT_TRUE(dlg.isEnabled());
    ASSERT_EQ(host_.calls().size(), 1u);
    EXPECT_EQ(host_.calls()[0].text, "Please type a name.");
    EXPECT_EQ(host_.calls()[0].style, ui::mb::kOk | ui::mb::kIconWarning);
}

// ---- property sheets ----

ui::DialogTemplate pageTemplate(unsigned id, std::string caption) {
    ui::DialogTemplate t;
    t.id = id;
    t.caption = std::move(caption);
    t.size = {200, 100};
    t.controls = {ui::ControlTemplate(ui::ControlKind::Edit, 1000, "", {5, 5, 100, 25})};
    return t;
}

class RecordingPage : public ui::PropertyPage {
  public:
    RecordingPage(unsigned id, std::string caption, std::vector<std::string>& log)
        : ui::PropertyPage(pageTemplate(id, std::move(caption))), log_(log) {}
    bool refuseLeave = false;
    bool refuseActivation = false;
    ui::LResult nextTarget = 0;
    ui::LResult backTarget = 0;
    unsigned buttonsOnActivation = ui::wizard::kBack | ui::wizard::kNext;

    bool onInitDialog() override {
        log_.push_back(dialogTemplate().caption + ":init");
        return ui::PropertyPage::onInitDialog();
    }
    bool onSetActive() override {
        log_.push_back(dialogTemplate().caption + ":active");
        if (refuseActivation) {
            return false;
        }
        if (sheet()->isWizard()) {
            sheet()->setWizardButtons(buttonsOnActivation);
        }
        return ui::PropertyPage::onSetActive();
    }
    bool onKillActive() override {
        log_.push_back(dialogTemplate().caption + ":leave");
        return !refuseLeave;
    }
    ui::LResult onWizardNext() override { return nextTarget; }
    ui::LResult onWizardBack() override { return backTarget; }
    bool onWizardFinish() override {
        log_.push_back(dialogTemplate().caption + ":finish");
        return true;
    }
    bool onApply() override {
        log_.push_back(dialogTemplate().caption + ":apply");
        return true;
    }
    void onReset() override { log_.push_back(dialogTemplate().caption + ":reset"); }

  private:
    std::vector<std::string>& log_;
};

class SheetTest : public uitest::UiTest {
  protected:
    std::vector<std::string> log_;
    RecordingPage one_{101, "One", log_};
    RecordingPage two_{102, "Two", log_};
    RecordingPage three_{103, "Three", log_};

    // The three pages in a sheet shown without a modal loop.
    bool showWithPages(ui::PropertySheet& sheet) {
        sheet.addPage(one_);
        sheet.addPage(two_);
        sheet.addPage(three_);
        return sheet.createModeless();
    }
};

TEST_F(SheetTest, PagesAreCreatedWhenFirstShownAndTabsSwitchThem) {
    ui::PropertySheet sheet("Settings");
    ASSERT_TRUE(showWithPages(sheet));
    EXPECT_EQ(log_, (std::vector<std::string>{"One:init", "One:active"}));
    EXPECT_FALSE(two_.exists());
    EXPECT_EQ(sheet.tabText(2), "Three");
    log_.clear();
    ui::user::chooseItem(*sheet.tabs(), 2);
    EXPECT_EQ(log_, (std::vector<std::string>{"One:leave", "Three:init", "Three:active"}));
    EXPECT_TRUE(three_.isVisible());
    EXPECT_FALSE(one_.isShown());
    EXPECT_FALSE(two_.exists());

    // A page that refuses to be left keeps its tab.
    three_.refuseLeave = true;
    log_.clear();
    ui::user::chooseItem(*sheet.tabs(), 0);
    EXPECT_EQ(sheet.activeIndex(), 2);
    EXPECT_EQ(sheet.tabs()->currentSelection(), 2);
    EXPECT_FALSE(sheet.setActivePage(0));
    EXPECT_FALSE(sheet.setActivePage(7));  // out of range: ignored
    EXPECT_FALSE(sheet.setActivePage(-1));
    EXPECT_EQ(sheet.activeIndex(), 2);
}

// The desktop's sheets take as many rows of tabs as their captions need: a caption that makes
// another row makes the sheet that much higher, with the page below the rows.
TEST_F(SheetTest, TabRowsThatCaptionsNeedMakeTheSheetHigher) {
    ui::PropertySheet sheet("Settings");
    ASSERT_TRUE(showWithPages(sheet));
    ui::TabControl& tabs = *sheet.tabs();
    EXPECT_EQ(tabs.rowCount(), 1);
    const int height = sheet.clientRect().height();
    const int pageTop = one_.rect().top;
    EXPECT_EQ(pageTop, tabs.rect().bottom);
    const ui::Rect ok = sheet.button(ui::id::kOk)->rect();

    sheet.setTabText(1, "A caption too long for one");
    ASSERT_EQ(tabs.rowCount(), 3);
    const int grown = 2 * tabs.rowHeight();
    EXPECT_EQ(sheet.clientRect().height(), height + grown);
    EXPECT_EQ(one_.rect().top, pageTop + grown);
    EXPECT_EQ(tabs.rect().bottom, one_.rect().top);
    EXPECT_EQ(sheet.button(ui::id::kOk)->rect(), ok.offset(0, grown));
    for (int i = 0; i < 3; ++i) {
        EXPECT_LE(tabs.itemRect(i).right, tabs.clientRect().right) << i;
    }
    sheet.setTabText(1, "Two");
    EXPECT_EQ(sheet.clientRect().height(), height);
    EXPECT_EQ(one_.rect().top, pageTop);
}

TEST_F(SheetTest, ApplyFollowsModifiedPagesAndOkAppliesEveryCreatedPage) {
    ui::PropertySheet sheet("Settings");
    sheet.addPage(one_);
    sheet.addPage(two_);
    sheet.addPage(three_);
    ScriptedUser user({
        [&] {
            EXPECT_FALSE(sheet.button(ui::id::kApply)->isEnabled());
            one_.setModified();
            EXPECT_TRUE(sheet.button(ui::id::kApply)->isEnabled());
            sheet.pressButton(ui::id::kApply);
            EXPECT_FALSE(sheet.button(ui::id::kApply)->isEnabled());
            ui::user::chooseItem(*sheet.tabs(), 1);
            log_.clear();
            ui::user::click(*sheet.button(ui::id::kOk));
        },
    });
    EXPECT_EQ(sheet.runModal(), ui::id::kOk);
    EXPECT_EQ(log_, (std::vector<std::string>{"Two:leave", "One:apply", "Two:apply"}));
    EXPECT_FALSE(one_.exists());
}

TEST_F(SheetTest, CancelResetsCreatedPagesAndTheCloseBoxCancels) {
    ui::PropertySheet sheet("Settings");
    sheet.addPage(one_);
    sheet.addPage(two_);
    ScriptedUser user({[&] {
        log_.clear();
        ui::user::chooseSystemCommand(sheet, ui::syscmd::kClose);
    }});
    EXPECT_EQ(sheet.runModal(), ui::id::kCancel);
    EXPECT_EQ(log_, (std::vector<std::string>{"One:reset"}));
}

TEST_F(SheetTest, WizardFollowsThePagesAnswersAndButtonFlags) {
    ui::PropertySheet wizard("Wizard");
    wizard.setWizardMode();
    wizard.addPage(one_);
    wizard.addPage(two_);
    wizard.addPage(three_);
    one_.buttonsOnActivation = ui::wizard::kNext;
    one_.nextTarget = 103;  // straight to the third page
    three_.buttonsOnActivation = ui::wizard::kBack | ui::wizard::kFinish;
    three_.backTarget = 101;
    ScriptedUser user({
        [&] {
            EXPECT_FALSE(wizard.button(ui::id::kBack)->isEnabled());
            EXPECT_TRUE(wizard.button(ui::id::kNext)->isShown());
            EXPECT_FALSE(wizard.button(ui::id::kFinish)->isShown());
            ui::user::click(*wizard.button(ui::id::kNext));
            EXPECT_EQ(wizard.activeIndex(), 2);
            EXPECT_FALSE(two_.exists());
            EXPECT_TRUE(wizard.button(ui::id::kFinish)->isShown());
            EXPECT_FALSE(wizard.button(ui::id::kNext)->isShown());
            ui::user::click(*wizard.button(ui::id::kBack));
            EXPECT_EQ(wizard.activeIndex(), 0);
            // A page that refuses activation is passed over in the direction of travel.
            one_.nextTarget = 0;
            two_.refuseActivation = true;
            ui::user::click(*wizard.button(ui::id::kNext));
            EXPECT_EQ(wizard.activeIndex(), 2);
            log_.clear();
            ui::user::click(*wizard.button(ui::id::kFinish));
        },
    });
    EXPECT_EQ(wizard.runModal(), ui::id::kFinish);
    EXPECT_EQ(log_, (std::vector<std::string>{"Three:finish"}));
}

TEST_F(SheetTest, WizardPageTitleBecomesTheWindowTitle) {
    ui::PropertySheet wizard("Wizard");
    wizard.setWizardMode();
    wizard.addPage(one_);
    wizard.addPage(two_);
    one_.setTitle("Step 1 of 2");
    two_.setTitle("Step 2 of 2");
    ASSERT_TRUE(wizard.createModeless());
    EXPECT_EQ(wizard.text(), "Step 1 of 2");
    wizard.pressButton(ui::id::kNext);
    EXPECT_EQ(wizard.text(), "Step 2 of 2");
    two_.setTitle("Last step");
    EXPECT_EQ(wizard.text(), "Last step");
}

// ---- forms ----

ui::DialogTemplate clockFormTemplate() {
    ui::DialogTemplate t;
    t.id = 1;
    t.caption = "Form";
    t.size = {100, 50};
    t.controls = {
        ui::ControlTemplate(ui::ControlKind::Static, 11, "Note", {0, 0, 50, 20}).named("lblNote"),
        ui::ControlTemplate(ui::ControlKind::Button, 12, "&Go", {0, 25, 50, 45}).named("cmdGo"),
        ui::ControlTemplate(ui::ControlKind::Timer, 13).named("Timer1").every(500)};
    return t;
}

class ClockForm : public ui::Form {
  public:
    ClockForm() : ui::Form(clockFormTemplate()) {
        onTimer("Timer1", [this] {
            ui::Window* note = control("lblNote");
            note->show(note->isShown() ? ui::Show::Hide : ui::Show::NoActivate);
        });
        onClick("cmdGo", [this] { ++clicks; });
    }
    int clicks = 0;
    bool loaded = false;

  protected:
    void onLoad() override { loaded = true; }
};

TEST_F(DialogTest, FormAddressesControlsByNameAndRunsItsTimerOnTheVirtualClock) {
    ClockForm form;
    ASSERT_TRUE(form.load());
    EXPECT_TRUE(form.loaded);
    ui::user::click(*form.control("cmdGo"));
    EXPECT_EQ(form.clicks, 1);
    std::vector<bool> shown;
    for (int i = 0; i < 4; ++i) {
        ui::runFor(500ms);
        shown.push_back(form.control("lblNote")->isShown());
    }
    EXPECT_EQ(shown, (std::vector<bool>{false, true, false, true}));
    form.setTimerEnabled("Timer1", false);
    ui::runFor(2000ms);
    EXPECT_TRUE(form.control("lblNote")->isShown());
    form.unload();
    EXPECT_FALSE(form.isLoaded());
}

}  // namespace
