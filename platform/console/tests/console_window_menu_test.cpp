// The window menu: Alt+Space shows a top-level window's window menu through the host, and the
// item chosen reaches the window as msg::SysCommand taken from its queue, as the desktop
// delivers window-menu choices; on the console the `window` command opens or chooses from it.
#include <gtest/gtest.h>

#include <sstream>
#include <vector>

#include "platform/console.h"
#include "platform/testing/ui_test_support.h"
#include "platform/testing/user_input.h"
#include "platform/ui/dialog.h"
#include "platform/ui/host.h"
#include "platform/ui/keyboard.h"
#include "platform/ui/menu.h"

namespace ui = platform::ui;

namespace {

constexpr unsigned kAbout = 16;
constexpr unsigned kGo = 1001;

ui::DialogTemplate toolTemplate() {
    ui::DialogTemplate t;
    t.caption = "Tool";
    t.size = {200, 80};
    t.style |= ui::style::kMinimizeBox;
    t.controls = {
        ui::ControlTemplate(ui::ControlKind::Button, kGo, "&Go", {10, 10, 80, 30}),
        ui::ControlTemplate(ui::ControlKind::Button, ui::id::kCancel, "Cancel", {90, 10, 160, 30}),
    };
    return t;
}

// A dialog with a minimize box that appends its About item to the window menu and greys
// Restore, as the programs do, and records the system commands it handled and those taken from its queue.
class CToolDlg : public ui::Dialog {
  public:
    CToolDlg() : ui::Dialog(toolTemplate()) {
        on(ui::msg::kSysCommand, [this](ui::WParam w, ui::LParam) -> ui::LResult {
            handled.push_back(static_cast<unsigned>(w & 0xFFF0));
            if ((w & 0xFFF0) == kAbout) {
                ++abouts;
                return 0;
            }
            return callDefault();
        });
    }
    bool preTranslateMessage(ui::Message& m) override {
        if (m.id == ui::msg::kSysCommand) {
            queued.push_back(static_cast<unsigned>(m.wParam));
        }
        return ui::Dialog::preTranslateMessage(m);
    }

    std::vector<unsigned> handled;
    std::vector<unsigned> queued;
    int abouts = 0;

  protected:
    bool onInitDialog() override {
        ui::Menu& menu = systemMenu();
        menu.enable(ui::syscmd::kRestore, ui::By::Command, false);
        menu.appendSeparator();
        menu.append(kAbout, "&About Tool");
        return ui::Dialog::onInitDialog();
    }
};

class WindowMenuTest : public uitest::UiTest {
  protected:
    // Alt+Space on the keyboard, which goes to the focus window.
    static void pressAltSpace() { ui::user::pressKey(ui::key::kSpace, true); }
};

TEST_F(WindowMenuTest, AltSpaceShowsTheWindowMenuAndTheChoiceComesThroughTheQueue) {
    CToolDlg dlg;
    ASSERT_TRUE(dlg.createModeless(nullptr));
    dlg.show(ui::Show::Normal);
    dlg.item(kGo)->setFocus();

    host_.answerMenu(kAbout);
    pressAltSpace();
    ASSERT_EQ(host_.calls().size(), 1u);
    EXPECT_EQ(host_.calls()[0].kind, ui::HostCall::Kind::Menu);
    EXPECT_EQ(host_.calls()[0].owner, dlg.handle());
    EXPECT_EQ(host_.calls()[0].extra,
              "&Restore|&Move|&Size|Mi&nimize|Ma&ximize|-|&Close\tAlt+F4|-|&About Tool");
    EXPECT_EQ(dlg.abouts, 1);
    // The keyboard's request is sent; only the choice is posted.
    EXPECT_EQ(dlg.handled, (std::vector<unsigned>{ui::syscmd::kKeyMenu, kAbout}));
    EXPECT_EQ(dlg.queued, (std::vector<unsigned>{kAbout}));

    // A grayed item, or a dismissed menu, sends nothing.
    host_.answerMenu(ui::syscmd::kRestore).answerMenu(0);
    pressAltSpace();
    pressAltSpace();
    EXPECT_EQ(dlg.queued, (std::vector<unsigned>{kAbout}));

    // The standard items keep their default handling.
    host_.answerMenu(ui::syscmd::kMinimize);
    pressAltSpace();
    EXPECT_TRUE(dlg.isMinimized());

    // A window without a window menu shows none.
    dlg.modifyStyle(ui::style::kSysMenu, 0);
    const std::size_t calls = host_.calls().size();
    pressAltSpace();
    EXPECT_EQ(host_.calls().size(), calls);
}

// The window menu as it opens greys the standard items that do not apply to the window's style
// and state, whatever the program set on them, and leaves Move, Close and its own items alone.
TEST_F(WindowMenuTest, TheStandardItemsAreGreyedAsTheWindowsStyleAndStateWant) {
    using ui::syscmd::kMaximize;
    using ui::syscmd::kMinimize;
    using ui::syscmd::kMove;
    using ui::syscmd::kRestore;
    using ui::syscmd::kSize;
    struct Case {
        const char* what;
        std::uint32_t style;
        bool minimized;
        std::vector<unsigned> enabled;
    };
    const std::uint32_t fixed = ui::style::kPopup | ui::style::kCaption | ui::style::kSysMenu;
    const std::vector<Case> cases = {
        {"fixed size", fixed, false, {kMove, ui::syscmd::kClose, kAbout}},
        {"with a minimize box", fixed | ui::style::kMinimizeBox, false,
         {kMove, kMinimize, ui::syscmd::kClose, kAbout}},
        {"minimized", fixed | ui::style::kMinimizeBox, true,
         {kRestore, kMove, ui::syscmd::kClose, kAbout}},
        {"sizable, with both boxes",
         fixed | ui::style::kThickFrame | ui::style::kMinimizeBox | ui::style::kMaximizeBox, false,
         {kMove, kSize, kMinimize, kMaximize, ui::syscmd::kClose, kAbout}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CToolDlg dlg;
        ASSERT_TRUE(dlg.createModeless(nullptr));
        dlg.modifyStyle(~0u, c.style | ui::style::kVisible);
        // The program's own choice is overruled where the desktop decides.
        dlg.systemMenu().enable(kSize, ui::By::Command, true);
        dlg.show(c.minimized ? ui::Show::Minimized : ui::Show::Normal);
        const ui::Menu shown = ui::windowMenuOf(dlg);
        std::vector<unsigned> enabled;
        for (int i = 0; i < shown.count(); ++i) {
            const ui::MenuItem* item = shown.itemAt(i);
            if (!item->separator && !item->grayed) {
                enabled.push_back(item->id);
            }
        }
        EXPECT_EQ(enabled, c.enabled);
    }
}

// Where the window manager keeps Alt+Space, Alt pressed and released alone and then Space opens
// the window menu; the Space goes to the menu, not to the control with the focus. Another key
// between Alt's press and release, or after it, leaves the menu closed and acts as usual; Esc
// leaves the menu mode.
TEST_F(WindowMenuTest, AltAloneThenSpaceOpensTheWindowMenu) {
    CToolDlg dlg;
    int goes = 0;
    dlg.onCommand(kGo, [&goes] { ++goes; });
    ASSERT_TRUE(dlg.createModeless(nullptr));
    dlg.show(ui::Show::Normal);
    dlg.item(kGo)->setFocus();
    auto tapAlt = [] {
        ui::user::keyDown(ui::key::kAlt);
        ui::user::keyUp(ui::key::kAlt, true);
    };
    auto pressSpace = [] {
        ui::user::pressKey(ui::key::kSpace);
        ui::user::type(" ");
    };

    host_.answerMenu(kAbout);
    tapAlt();
    pressSpace();
    ASSERT_EQ(host_.calls().size(), 1u);
    EXPECT_EQ(host_.calls()[0].kind, ui::HostCall::Kind::Menu);
    EXPECT_EQ(dlg.abouts, 1);
    EXPECT_EQ(goes, 0) << "the Space went to the focused button too";

    // Alt+Tab is no tap; Esc after a tap, or a tap followed by a click, leaves the menu closed.
    ui::user::keyDown(ui::key::kAlt);
    ui::user::pressKey(ui::key::kTab, true);
    ui::user::keyUp(ui::key::kAlt, true);
    pressSpace();
    EXPECT_EQ(goes, 1);
    tapAlt();
    ui::user::pressKey(ui::key::kEscape);
    pressSpace();
    EXPECT_EQ(goes, 2);
    tapAlt();
    ui::user::click(*dlg.item(kGo));
    pressSpace();
    EXPECT_EQ(goes, 4);
    EXPECT_EQ(host_.calls().size(), 1u) << "a menu opened";
}

TEST_F(WindowMenuTest, TheConsoleOpensTheWindowMenuAndChoosesItsItems) {
    std::istringstream in(
        "window\n"
        "About Tool\n"
        "window about tool\n"
        "window Restore\n"
        "window Print\n"
        "help\n"
        "window 61536\n");
    std::ostringstream out;
    platform::console::ConsoleHost console(in, out);
    ui::ScopedHost scoped(console);
    CToolDlg dlg;
    EXPECT_EQ(dlg.runModal(), ui::id::kCancel) << "Close is the close box";
    EXPECT_EQ(dlg.abouts, 2);
    EXPECT_EQ(dlg.queued, (std::vector<unsigned>{kAbout, kAbout, ui::syscmd::kClose}));

    const std::string text = out.str();
    EXPECT_NE(text.find("[Menu]\n"
                        " 61728  Restore (disabled)\n"
                        " 61456  Move\n"
                        " 61440  Size (disabled)\n"
                        " 61472  Minimize\n"
                        " 61488  Maximize (disabled)\n"
                        "        ----\n"
                        " 61536  Close  Alt+F4\n"
                        "        ----\n"
                        "    16  About Tool\n"
                        "Item (caption or number, empty to dismiss): "),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("\"Restore\" is disabled.\n"), std::string::npos) << text;
    EXPECT_NE(text.find("No item \"Print\" in the window menu.\n"), std::string::npos) << text;
    EXPECT_NE(text.find("  window <item>             choose an item of the window menu"),
              std::string::npos)
        << text;
}

}  // namespace
