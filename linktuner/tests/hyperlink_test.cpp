// The tuner's hyperlink on a dialog, driven with the mouse and keys.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "linktuner/hyperlink.h"
#include "platform/registry.h"
#include "platform/testing/scripted_host.h"
#include "platform/testing/temp_machine.h"
#include "platform/testing/ui_test_support.h"
#include "platform/testing/user_input.h"
#include "platform/ui/desktop.h"
#include "platform/ui/dialog.h"
#include "platform/ui/keyboard.h"
#include "platform/ui/message_queue.h"

namespace ui = platform::ui;
using linktuner::CHyperLink;

namespace {

constexpr unsigned IDC_LINK = 1027;
constexpr unsigned IDC_OTHER = 1005;
const std::string kSite = "http://www.quorvane.example/";

// Every test gets a machine with the help program in its Windows folder, from which a link takes
// its hand cursor. The member machine_ is built before the constructor body runs, so the copy has
// a place to go.
class HyperlinkTest : public uitest::UiTest {
  protected:
    // The help program as the setup tool lays it down.
    HyperlinkTest() {
        std::filesystem::copy_file(std::filesystem::path(QV_DATA_DIR) / "machine/winhlp32.exe",
                                   machine_.host("C:\\WINDOWS\\winhlp32.exe"));
    }

    // Shows a dialog with the link and a second button that can take the focus. The link is bound
    // before the dialog is created, so it is already attached when its control comes into being.
    // The dialog refers to the caller's link, so tests declare the link first and it outlives the
    // dialog.
    std::unique_ptr<ui::Dialog> DialogWith(CHyperLink& link, std::string text,
                                           ui::Font font = {}) {
        ui::DialogTemplate t;
        t.font = std::move(font);
        t.caption = "Tuner";
        t.size = {300, 100};
        t.controls = {
            ui::ControlTemplate(ui::ControlKind::Static, IDC_LINK, std::move(text),
                                {10, 10, 200, 30}),
            ui::ControlTemplate(ui::ControlKind::Button, IDC_OTHER, "Set", {10, 50, 100, 70})};
        auto dlg = std::make_unique<ui::Dialog>(t);
        dlg->bindControl(IDC_LINK, link);
        EXPECT_TRUE(dlg->createModeless());
        dlg->show(ui::Show::Normal);
        // Handles the messages waiting after the dialog is shown, so tests start from a settled
        // window.
        ui::pumpMessages();
        return dlg;
    }

    platform::testing::TempMachine machine_;  // the Windows folder and the registry
};

// Pressing must not launch anything; the release does, exactly once. The colour then depends on
// focus first and on the visited state second.
TEST_F(HyperlinkTest, ClickOpensOnceOnReleaseAndTheVisitedLinkTurnsPurple) {
    CHyperLink link;
    link.SetURL(kSite);
    auto dlg = DialogWith(link, "Visit us");
    EXPECT_EQ(link.TextColour(), CHyperLink::kLinkColour);
    ui::user::press(link, {3, 3});
    EXPECT_TRUE(host_.callsOf(ui::HostCall::Kind::ShellExecute).empty());
    // ShellExecute reports success with a result above 32, so 42 stands for a launch that worked;
    // the tests use 2 for a failure.
    host_.answerShellExecute(42);
    ui::user::release(link, {3, 3});
    auto opened = host_.callsOf(ui::HostCall::Kind::ShellExecute);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].text, kSite);
    EXPECT_EQ(opened[0].caption, "open");
    EXPECT_TRUE(link.IsVisited());
    EXPECT_EQ(link.TextColour(), CHyperLink::kActiveColour);  // it holds the focus
    // Focus hides the visited colour, so it has to move to the other button before purple can
    // show.
    dlg->item(IDC_OTHER)->setFocus();
    ui::pumpMessages();
    EXPECT_EQ(link.TextColour(), CHyperLink::kVisitedColour);
    const auto& paint = link.lastPaint();
    ASSERT_FALSE(paint.empty());
    EXPECT_EQ(paint.back().text, "Visit us");
    EXPECT_EQ(paint.back().color, CHyperLink::kVisitedColour);
    EXPECT_TRUE(paint.back().font.underline);
}

TEST_F(HyperlinkTest, RedWhileThePointerIsOverItWithTheHoverStyle) {
    CHyperLink link;
    link.SetURL(kSite);
    // The first argument names the bits to remove and the second those to add; the result tells
    // whether the style changed.
    ASSERT_TRUE(link.ModifyLinkStyle(0, CHyperLink::kRedOnHover));
    auto dlg = DialogWith(link, "Visit us");
    ui::user::moveMouse(link, {2, 2});
    EXPECT_EQ(link.TextColour(), CHyperLink::kHoverColour);
    // The pointer over the link is the help program's hand, pointing with its fingertip.
    ASSERT_NE(link.HandCursor(), nullptr);
    EXPECT_EQ(ui::currentCursor(), link.HandCursor());
    EXPECT_EQ(link.HandCursor()->name, "winhlp32.exe#106");
    EXPECT_EQ(link.HandCursor()->hotSpot, (ui::Point{5, 0}));
    // The hot spot must lie on a drawn pixel, or the hand would point with an empty part of its
    // image.
    EXPECT_NE(link.HandCursor()->image.pixel(5, 0), platform::draw::kTransparentPixel);
    ASSERT_NE(link.ToolTip().shownTool(), nullptr);
    EXPECT_EQ(link.ToolTip().shownTool()->text, kSite);
    // Positions are relative to the link, so x = 500 is far beyond its right edge.
    ui::user::moveMouse(link, {500, 2});  // captured: the move outside reaches the link
    EXPECT_FALSE(link.IsOver());
    EXPECT_EQ(link.TextColour(), CHyperLink::kLinkColour);
}

// A control without a font cannot be measured: it keeps its size and drops the sizing bit.
TEST_F(HyperlinkTest, AControlWithoutAFontKeepsItsSize) {
    CHyperLink link;
    link.SetURL(kSite);
    ui::Font none;
    none.face.clear();
    auto dlg = DialogWith(link, "", none);
    EXPECT_EQ(link.GetLinkStyle() & CHyperLink::kSizeToText, 0u);
    // The template places the control from x = 10 to x = 200, so an unchanged width is 190.
    EXPECT_EQ(link.rect().width(), 190);
    EXPECT_TRUE(link.font().underline);
}

TEST_F(HyperlinkTest, StyleChangesAndTextFromTheAddress) {
    CHyperLink link;
    link.SetURL(kSite);
    auto dlg = DialogWith(link, "");
    EXPECT_EQ(link.text(), kSite);  // an empty text shows the address
    // Sized to the text in the link font.
    EXPECT_EQ(link.rect().width(), platform::draw::textExtent(link.font(), kSite).width);
    unsigned before = link.GetLinkStyle();
    // Removing and adding the same bit leaves the style as it was, so the call reports no change.
    EXPECT_FALSE(link.ModifyLinkStyle(CHyperLink::kUnderline, CHyperLink::kUnderline));
    EXPECT_EQ(link.GetLinkStyle(), before);
    EXPECT_TRUE(link.ModifyLinkStyle(CHyperLink::kUnderline, 0));
    EXPECT_FALSE(link.font().underline);
    link.setFocus();
    // This test registers no command for .htm files, so after the shell's failure there is nothing
    // to fall back on: the link beeps once and stays unvisited.
    host_.answerShellExecute(2);  // the shell fails
    ui::user::pressKey(ui::key::kSpace);
    EXPECT_FALSE(link.IsVisited());
    EXPECT_EQ(host_.callsOf(ui::HostCall::Kind::Beep).size(), 1u);
}

// Links share one cursor object by reference count, and it goes away with its last holder.
TEST_F(HyperlinkTest, TheSharedHandCursorLivesAsLongAsALinkHoldsIt) {
    auto first = std::make_unique<CHyperLink>();
    auto dlg1 = DialogWith(*first, "one");
    ui::Cursor held = first->HandCursor();
    ASSERT_NE(held, nullptr);
    {
        CHyperLink second;
        auto dlg2 = DialogWith(second, "two");
        EXPECT_EQ(second.HandCursor(), held);
        dlg2->destroy();
    }
    EXPECT_EQ(first->HandCursor(), held);  // the other link's end did not take it away
    // The weak reference observes without owning. The test's own strong reference must go as well,
    // or the cursor would stay alive after the last link is gone.
    std::weak_ptr<const ui::CursorShape> watch = held;
    held.reset();
    dlg1->destroy();
    first.reset();
    EXPECT_TRUE(watch.expired());

    // Without the help program a link keeps the default cursor.
    std::filesystem::remove(machine_.host("C:\\WINDOWS\\winhlp32.exe"));
    CHyperLink plain;
    auto dlg3 = DialogWith(plain, "three");
    EXPECT_EQ(plain.HandCursor(), nullptr);
}

// A Windows folder whose help program carries no cursor 106 leaves the default pointer.
TEST_F(HyperlinkTest, WithoutTheHelpProgramsCursorThePointerStaysTheDefault) {
    // An empty file, a bare header line and text that merely starts with MZ each replace the copy
    // made by the fixture. None may yield a cursor or stop the dialog from opening.
    for (const char* content : {"", "QUORVANE RESOURCES 1\n", "MZ not a resource file"}) {
        machine_.writeFile("C:\\WINDOWS\\winhlp32.exe", content);
        CHyperLink link;
        link.SetURL(kSite);
        auto dlg = DialogWith(link, "Visit us");
        EXPECT_EQ(link.HandCursor(), nullptr);
        ui::user::moveMouse(link, {2, 2});
        EXPECT_EQ(ui::currentCursor(), ui::standardCursor(ui::StandardCursor::Arrow));
        dlg->destroy();
    }
}

TEST_F(HyperlinkTest, WhenTheShellFailsTheHtmFileTypesCommandRuns) {
    namespace reg = platform::registry;
    // The lookup takes two steps: the .htm key names a file type, and that type's
    // shell\open\command key holds the command line.
    reg::Key classes = reg::root(reg::Root::ClassesRoot);
    classes.create(".htm").setString("", "htmlfile");
    classes.create("htmlfile\\shell\\open\\command")
        .setString("", "\"C:\\IE\\iexplore.exe\" -nohome \"%1\"");
    CHyperLink link;
    link.SetURL(kSite);
    auto dlg = DialogWith(link, "Visit us");
    // Answers are used in order: the first makes opening the address fail, the second lets the
    // fallback command succeed, so the link still ends up visited.
    host_.answerShellExecute(2).answerShellExecute(42);
    ui::user::click(link, {3, 3});
    auto calls = host_.callsOf(ui::HostCall::Kind::ShellExecute);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1].text, "\"C:\\IE\\iexplore.exe\" -nohome  " + kSite);
    EXPECT_TRUE(link.IsVisited());
}

// The command is cut where the placeholder starts, its opening quote included, and then a space
// and the address are added. The space before the placeholder survives the cut, so the first two
// cases have two spaces before the address; without a placeholder nothing is cut and there is one.
TEST(HyperlinkCommand, CutsTheTypeCommandAtThePlaceholder) {
    struct Case {
        const char* command;
        const char* expected;
    };
    for (const Case& c : {Case{"\"C:\\IE\\iexplore.exe\" -nohome \"%1\"",
                               "\"C:\\IE\\iexplore.exe\" -nohome  http://a/"},
                          Case{"C:\\IE\\iexplore.exe %1", "C:\\IE\\iexplore.exe  http://a/"},
                          Case{"C:\\IE\\iexplore.exe", "C:\\IE\\iexplore.exe http://a/"}}) {
        EXPECT_EQ(CHyperLink::BuildHtmlCommand(c.command, "http://a/"), c.expected);
    }
}

}  // namespace
