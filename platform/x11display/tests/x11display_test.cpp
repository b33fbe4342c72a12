// The window model on a real X server: what the user does there reaches the model as through
// ui::inject, windows look as their reference pictures, tray icons dock and their menus work,
// and other programs' windows are in the model's list with their titles.
#include <gtest/gtest.h>
#include <xcb/xcb.h>
#include <xcb/xfixes.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <thread>
#include <vector>

#include "../src/file_dialog.h"
#include "../src/keyboard.h"
#include "../src/text_layout.h"
#include "../src/uri_list.h"
#include "platform/clock.h"
#include "platform/process.h"
#include "platform/testing/drag_source.h"
#include "platform/testing/scripted_host.h"
#include "platform/testing/temp_folder.h"
#include "platform/testing/temp_machine.h"
#include "platform/testing/user_input.h"
#include "platform/testing/xvfb.h"
#include "platform/ui/controls/button.h"
#include "platform/ui/controls/combo_box.h"
#include "platform/ui/controls/list_box.h"
#include "platform/ui/controls/list_view.h"
#include "platform/ui/controls/static.h"
#include "platform/ui/controls/tab_control.h"
#include "platform/ui/desktop.h"
#include "platform/ui/display.h"
#include "platform/ui/host.h"
#include "platform/ui/keyboard.h"
#include "platform/ui/menu.h"
#include "platform/ui/message_box.h"
#include "platform/ui/message_queue.h"
#include "platform/ui/sheet.h"
#include "platform/ui/window_table.h"
#include "platform/x11display.h"

namespace ui = platform::ui;
namespace x11 = platform::x11display;
using platform::testing::xdotool;
using namespace std::chrono_literals;

namespace {

constexpr unsigned IDC_NAME = 1001;
constexpr unsigned IDC_LOUD = 1002;
constexpr unsigned IDC_GREET = 1003;
constexpr unsigned IDC_MOOD = 1004;

ui::DialogTemplate greetingTemplate() {
    ui::DialogTemplate t;
    t.caption = "Greeting";
    t.size = {240, 100};
    t.controls = {
        ui::ControlTemplate(ui::ControlKind::Edit, IDC_NAME, "", {10, 10, 150, 30}),
        ui::ControlTemplate(ui::ControlKind::CheckBox, IDC_LOUD, "&Loud", {160, 10, 230, 30}),
        ui::ControlTemplate(ui::ControlKind::Button, IDC_GREET, "&Greet", {10, 40, 90, 62}),
        ui::ControlTemplate(ui::ControlKind::Static, 0, "Type a name, then greet.", {100, 44, 235, 60}),
        // A drop-down list: its rectangle holds the dropped list, its window the field alone.
        ui::ControlTemplate(ui::ControlKind::ComboBox, IDC_MOOD, "", {10, 70, 150, 160})
            .withStyle(ui::cbs::kDropDownList),
    };
    return t;
}

class CGreetingDlg : public ui::Dialog {
  public:
    CGreetingDlg() : ui::Dialog(greetingTemplate()) {
        onCommand(IDC_GREET, [this] { ++greetings; });
    }
    bool onInitDialog() override {
        auto* mood = control<ui::ComboBox>(IDC_MOOD);
        for (const char* m : {"Calm", "Cheerful", "Loud & clear"}) {
            mood->addString(m);
        }
        mood->setCurrentSelection(0);
        return ui::Dialog::onInitDialog();
    }
    int greetings = 0;
};

ui::DialogTemplate pageTemplate(const char* caption, unsigned id) {
    ui::DialogTemplate t;
    t.caption = caption;
    t.size = {200, 80};
    t.controls = {ui::ControlTemplate(ui::ControlKind::CheckBox, id, caption, {10, 10, 150, 28})};
    return t;
}

// The state the tests compare: what each action changes.
struct Seen {
    int greetings = 0;
    std::string name;
    int loud = 0;
    int tab = 0;
    std::string mood;
    bool operator==(const Seen&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Seen& s) {
    return out << "{greetings " << s.greetings << ", name '" << s.name << "', loud " << s.loud
               << ", tab " << s.tab << ", mood '" << s.mood << "'}";
}

// One greeting dialog and one sheet of two pages, shown.
struct Scene {
    CGreetingDlg dialog;
    ui::PropertyPage first{pageTemplate("General", 2001)};
    ui::PropertyPage second{pageTemplate("Advanced", 2002)};
    ui::PropertySheet sheet{"Options"};

    explicit Scene(int left) {
        dialog.createModeless();
        dialog.moveTo({left, 20});
        dialog.show(ui::Show::Normal);
        sheet.addPage(first);
        sheet.addPage(second);
        sheet.createModeless();
        sheet.moveTo({left, 200});
        sheet.show(ui::Show::Normal);
    }
    ui::TabControl* tabs() {
        for (ui::Window* child : sheet.children()) {
            if (auto* t = dynamic_cast<ui::TabControl*>(child)) {
                return t;
            }
        }
        return nullptr;
    }
    Seen seen() {
        return {dialog.greetings, dialog.item(IDC_NAME)->text(),
                static_cast<ui::Button*>(dialog.item(IDC_LOUD))->checkState(), sheet.activeIndex(),
                dialog.item(IDC_MOOD)->text()};
    }
};

class X11DisplayTest : public ::testing::Test {
  public:
    void SetUp() override {
        if (!xvfb.available()) {
            GTEST_SKIP() << "Xvfb or xdotool is not installed";
        }
        display = x11::X11Display::open(xvfb.name());
        ASSERT_TRUE(display) << "cannot open " << xvfb.name();
        scoped = std::make_unique<ui::ScopedDisplay>(display.get());
    }
    void TearDown() override {
        if (stepHands.joinable()) {
            stepHands.join();
        }
        ui::destroyAllWindows();
        ui::clearMessageQueue();
        ui::tray::reset();
        scoped.reset();
        display.reset();
    }

    // Runs the queue until `done` holds or `limit` passed.
    bool pumpUntil(const std::function<bool()>& done, std::chrono::seconds limit = 5s) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < end) {
            ui::pumpMessages();
            if (done()) {
                return true;
            }
            std::this_thread::sleep_for(10ms);
        }
        return false;
    }
    // Runs the queue for a while, so every paint and event has passed.
    void settle() {
        const auto end = std::chrono::steady_clock::now() + 300ms;
        while (std::chrono::steady_clock::now() < end) {
            ui::pumpMessages();
            std::this_thread::sleep_for(10ms);
        }
    }
    std::string xid(ui::Window& w) { return std::to_string(display->windowOf(w.handle())); }
    bool shownOnServer(ui::Window& w, std::chrono::seconds limit = 5s) {
        return pumpUntil(
            [&] {
                return display->windowOf(w.handle()) != 0 &&
                       platform::testing::isViewable(xvfb.name(), display->windowOf(w.handle()));
            },
            limit);
    }
    // A click of the real pointer at a point of a window's client area.
    void clickAt(ui::Window& top, ui::Point p) {
        ASSERT_EQ(xdotool(xvfb.name(), {"mousemove", "--sync", "--window", xid(top),
                                        std::to_string(p.x), std::to_string(p.y), "click", "1"}),
                  0);
    }
    // A point inside a child, in its top-level window's client coordinates.
    static ui::Point inside(ui::Window& child, int dx = 0, int dy = 0) {
        const ui::Point origin = child.topLevel()->screenToClient(child.clientToScreen({0, 0}));
        const ui::Rect c = child.clientRect();
        return {origin.x + (dx != 0 ? dx : c.width() / 2), origin.y + (dy != 0 ? dy : c.height() / 2)};
    }

    platform::testing::Xvfb xvfb;
    std::thread stepHands;  // a user's hands acting while the queue runs
    std::unique_ptr<x11::X11Display> display;
    std::unique_ptr<ui::ScopedDisplay> scoped;
    ui::ScriptedHost host{[](const std::string& what) { ADD_FAILURE() << what; }};
    ui::ScopedHost hostGuard{host};
};

TEST_F(X11DisplayTest, ActionsOnTheServerChangeTheModelAsInjectedInputDoes) {
    Scene onServer(20);
    Scene injected(520);
    ASSERT_TRUE(shownOnServer(onServer.dialog));
    ASSERT_TRUE(shownOnServer(onServer.sheet));
    ASSERT_NE(onServer.tabs(), nullptr);

    struct Step {
        const char* what;
        std::function<void(X11DisplayTest&, Scene&)> onServer;
        std::function<void(Scene&)> injected;
    };
    const std::vector<Step> steps = {
        {"button command",
         [](X11DisplayTest& t, Scene& s) {
             t.clickAt(s.dialog, inside(*s.dialog.item(IDC_GREET)));
         },
         [](Scene& s) { ui::user::click(*s.dialog.item(IDC_GREET)); }},
        {"edit text",
         [](X11DisplayTest& t, Scene& s) {
             t.clickAt(s.dialog, inside(*s.dialog.item(IDC_NAME)));
             ASSERT_EQ(xdotool(t.xvfb.name(), {"type", "--delay", "30", "ada 42"}), 0);
         },
         [](Scene& s) {
             ui::user::click(*s.dialog.item(IDC_NAME));
             ui::user::type("ada 42");
         }},
        {"check box",
         [](X11DisplayTest& t, Scene& s) {
             t.clickAt(s.dialog, inside(*s.dialog.item(IDC_LOUD), 6));
         },
         [](Scene& s) {
             ui::user::click(*s.dialog.item(IDC_LOUD), {6, 10});
         }},
        {"tab switch",
         [](X11DisplayTest& t, Scene& s) {
             // The second tab, right of the first on the row.
             ui::Point p = inside(*s.tabs(), 0, 10);
             p.x = inside(*s.tabs(), 1).x + 80;
             t.clickAt(s.sheet, p);
         },
         [](Scene& s) { ui::user::chooseItem(*s.tabs(), 1); }},
        {"combo box choice",
         [](X11DisplayTest& t, Scene& s) {
             t.clickAt(s.dialog, inside(*s.dialog.item(IDC_MOOD)));
             // The list drops while the queue runs: the hands wait for it meanwhile.
             // "Loud & clear", the third row of the dropped list.
             t.stepHands =
                 std::thread([&t] { platform::testing::chooseFromMenu(t.xvfb.name(), 53); });
         },
         [](Scene& s) { ui::user::chooseItem(*s.dialog.item(IDC_MOOD), 2); }},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        const Seen before = onServer.seen();
        step.onServer(*this, onServer);
        // The server's input is taken in full before the same action is injected.
        pumpUntil([&] { return !(onServer.seen() == before); });
        if (stepHands.joinable()) {
            stepHands.join();
        }
        settle();
        step.injected(injected);
        EXPECT_TRUE(pumpUntil([&] { return onServer.seen() == injected.seen(); }))
            << "on the server " << onServer.seen() << ", injected " << injected.seen();
        EXPECT_NE(onServer.seen(), before) << "the action changed nothing";
    }
}

// Where the server shows a window's top left corner on the screen.
ui::Point positionOnServer(const std::string& display, std::uint32_t window) {
    xcb_connection_t* connection = xcb_connect(display.c_str(), nullptr);
    ui::Point p{-1, -1};
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    if (xcb_translate_coordinates_reply_t* reply = xcb_translate_coordinates_reply(
            connection, xcb_translate_coordinates(connection, window, root, 0, 0), nullptr)) {
        p = {reply->dst_x, reply->dst_y};
        std::free(reply);
    }
    xcb_disconnect(connection);
    return p;
}

TEST_F(X11DisplayTest, AWindowMovedOnTheServerMovesInTheModelAndBack) {
    CGreetingDlg dialog;
    dialog.createModeless();
    dialog.moveTo({20, 20});
    dialog.show(ui::Show::Normal);
    ASSERT_TRUE(shownOnServer(dialog));
    // Moved by the user's tools: the model's window follows, its size unchanged.
    const ui::Rect before = dialog.rect();
    ASSERT_EQ(xdotool(xvfb.name(), {"windowmove", "--sync", xid(dialog), "300", "240"}), 0);
    EXPECT_TRUE(pumpUntil([&] { return dialog.clientToScreen({0, 0}) == ui::Point{300, 240}; }))
        << "the model's window stayed at " << dialog.clientToScreen({0, 0}).x << ","
        << dialog.clientToScreen({0, 0}).y;
    EXPECT_EQ(dialog.rect().width(), before.width());
    EXPECT_EQ(dialog.rect().height(), before.height());
    // Moved by the program, several times before the server answers: the server's reports of
    // the places passed do not pull the window back.
    for (int left : {40, 60, 80}) {
        dialog.moveTo({left, 100});
    }
    settle();
    const ui::Point client = dialog.clientToScreen({0, 0});
    EXPECT_EQ(dialog.rect().left, 80);
    EXPECT_TRUE(pumpUntil([&] { return positionOnServer(xvfb.name(), display->windowOf(dialog.handle())) == client; }));
}

TEST_F(X11DisplayTest, WindowsLookAsTheirReferencePictures) {
    Scene scene(20);
    ASSERT_TRUE(shownOnServer(scene.dialog));
    ASSERT_TRUE(shownOnServer(scene.sheet));
    scene.dialog.item(IDC_NAME)->setText("Ada");
    settle();
    for (ui::Window* w : {static_cast<ui::Window*>(&scene.dialog), static_cast<ui::Window*>(&scene.sheet)}) {
        SCOPED_TRACE(w->text());
        auto picture = platform::testing::grabWindow(xvfb.name(), display->windowOf(w->handle()));
        ASSERT_TRUE(picture);
        std::string why;
        EXPECT_TRUE(platform::testing::matchesReference(
            *picture,
            std::filesystem::path(QV_PICTURES) / (w == &scene.dialog ? "dialog.bmp" : "sheet.bmp"),
            why))
            << why;
    }
}

// A dialog with a control of every kind the programs' templates use, each in a state that shows
// what it is: a chosen radio button of two, a drop-down list and a drop-down combo box, a
// disabled caption and check box, a report list whose columns are wider than it and whose rows
// are more than it shows, and the default button.
constexpr unsigned IDC_NEAR = 1101;
constexpr unsigned IDC_FAR = 1102;
constexpr unsigned IDC_KIND = 1103;
constexpr unsigned IDC_PLACE = 1104;
constexpr unsigned IDC_OFF_NOTE = 1105;
constexpr unsigned IDC_MUTED = 1106;
constexpr unsigned IDC_FILES = 1107;

ui::DialogTemplate controlsTemplate() {
    using ui::ControlKind;
    using ui::ControlTemplate;
    ui::DialogTemplate t;
    t.caption = "Controls";
    t.size = {300, 200};
    t.controls = {
        ControlTemplate(ControlKind::RadioButton, IDC_NEAR, "&Near", {10, 10, 100, 28})
            .withStyle(ui::style::kGroup | ui::style::kTabStop),
        ControlTemplate(ControlKind::RadioButton, IDC_FAR, "&Far", {10, 30, 100, 48}),
        ControlTemplate(ControlKind::ComboBox, IDC_KIND, "", {10, 56, 140, 150})
            .withStyle(ui::cbs::kDropDownList | ui::style::kGroup),
        ControlTemplate(ControlKind::ComboBox, IDC_PLACE, "", {150, 56, 290, 150})
            .withStyle(ui::cbs::kDropDown),
        ControlTemplate(ControlKind::Static, IDC_OFF_NOTE, "Not available now", {10, 86, 140, 104})
            .disable(),
        ControlTemplate(ControlKind::CheckBox, IDC_MUTED, "&Muted", {150, 86, 290, 104}).disable(),
        ControlTemplate(ControlKind::ListView, IDC_FILES, "", {10, 110, 200, 190}),
        ControlTemplate(ControlKind::DefaultButton, ui::id::kOk, "OK", {210, 130, 290, 153}),
        ControlTemplate(ControlKind::Button, ui::id::kCancel, "Cancel", {210, 160, 290, 183}),
    };
    return t;
}

class CControlsDlg : public ui::Dialog {
  public:
    CControlsDlg() : ui::Dialog(controlsTemplate()) {}
    bool onInitDialog() override {
        checkButton(IDC_NEAR, 1);
        auto* kind = control<ui::ComboBox>(IDC_KIND);
        for (const char* k : {"Quick", "Thorough"}) {
            kind->addString(k);
        }
        kind->setCurrentSelection(0);
        control<ui::ComboBox>(IDC_PLACE)->setText("Home");
        auto* files = control<ui::ListView>(IDC_FILES);
        files->insertColumn(0, {"Name", 110});
        files->insertColumn(1, {"Folder", 110});
        for (int i = 0; i < 8; ++i) {
            const int row = files->insertItem(i, "a rather long name " + std::to_string(i) + ".txt");
            files->setItemText(row, 1, "C:\\Documents");
        }
        return ui::Dialog::onInitDialog();
    }
};

// Each kind of control looks as that kind: round radio buttons with a dot for the chosen one
// and a focus rectangle round the focused one's caption, combo boxes with their drop-down
// button, a disabled caption etched into the face, report cells cut with "..." beside scroll
// bars, the default button's black frame.
TEST_F(X11DisplayTest, EachKindOfControlLooksAsThatKind) {
    CControlsDlg dialog;
    dialog.createModeless();
    dialog.show(ui::Show::Normal);
    ASSERT_TRUE(shownOnServer(dialog));
    settle();
    ASSERT_EQ(ui::focusWindow(), dialog.item(IDC_NEAR));
    auto picture = platform::testing::grabWindow(xvfb.name(), display->windowOf(dialog.handle()));
    ASSERT_TRUE(picture);
    const struct {
        const char* reference;
        ui::Rect part;
    } parts[] = {
        {"radio_buttons.bmp", {8, 8, 100, 50}},
        {"combo_boxes.bmp", {8, 54, 292, 80}},
        {"disabled_caption.bmp", {8, 84, 292, 106}},
        {"report_list.bmp", {8, 108, 202, 192}},
        {"default_button.bmp", {208, 128, 292, 185}},
    };
    for (const auto& [reference, part] : parts) {
        std::string why;
        EXPECT_TRUE(platform::testing::matchesReference(
            platform::testing::partOf(*picture, part),
            std::filesystem::path(QV_PICTURES) / reference, why))
            << reference << ": " << why;
    }
}

// A message box opens with the keyboard on its default button; Return and Space answer the
// button with the focus, Tab, Shift+Tab and the arrows move it, Esc answers Cancel or else the
// default button.
TEST_F(X11DisplayTest, MessageBoxesAnswerTheFocusedButtonFromTheKeyboard) {
    x11::X11Host onDisplay(*display);
    ui::ScopedHost useDisplay(onDisplay);
    const struct {
        unsigned style;
        std::vector<std::string> keys;
        int answer;
    } cases[] = {
        {ui::mb::kYesNo | ui::mb::kDefaultButton2, {"Return"}, ui::id::kNo},
        {ui::mb::kYesNo | ui::mb::kDefaultButton2, {"space"}, ui::id::kNo},
        {ui::mb::kYesNo | ui::mb::kDefaultButton2, {"Tab", "Return"}, ui::id::kYes},
        {ui::mb::kYesNo | ui::mb::kDefaultButton2, {"Left", "space"}, ui::id::kYes},
        {ui::mb::kYesNo | ui::mb::kDefaultButton2, {"Escape"}, ui::id::kNo},
        {ui::mb::kYesNo, {"Return"}, ui::id::kYes},
        {ui::mb::kYesNoCancel | ui::mb::kDefaultButton2, {"shift+Tab", "Return"}, ui::id::kYes},
        {ui::mb::kYesNoCancel | ui::mb::kDefaultButton2, {"Right", "Return"}, ui::id::kCancel},
        {ui::mb::kYesNoCancel | ui::mb::kDefaultButton2, {"Down", "Down", "Return"}, ui::id::kYes},
        {ui::mb::kYesNoCancel, {"Escape"}, ui::id::kCancel},
    };
    for (const auto& c : cases) {
        std::string keys;
        for (const std::string& k : c.keys) {
            keys += k + " ";
        }
        SCOPED_TRACE(keys);
        std::thread hands([&] {
            std::string found;
            xdotool(xvfb.name(), {"search", "--sync", "--onlyvisible", "--name", "^Keys$"}, &found);
            const std::string box = found.substr(0, found.find('\n'));
            // The keyboard goes where the pointer is (not waited for: it may rest there already).
            xdotool(xvfb.name(), {"mousemove", "--window", box, "5", "5"});
            for (const std::string& k : c.keys) {
                xdotool(xvfb.name(), {"key", k});
            }
        });
        const int answer = ui::messageBox(nullptr, "Go on?", "Keys", c.style);
        hands.join();
        EXPECT_EQ(answer, c.answer);
    }
}

// A message box shows the icon its style asks for, beside its text, and its buttons show the
// default (its black frame) and the focus.
TEST_F(X11DisplayTest, MessageBoxesShowTheirIconAndTheFocusedDefaultButton) {
    x11::X11Host onDisplay(*display);
    ui::ScopedHost useDisplay(onDisplay);
    const struct {
        unsigned style;
        const char* reference;
    } boxes[] = {
        {ui::mb::kIconQuestion | ui::mb::kYesNo | ui::mb::kDefaultButton2, "question_box.bmp"},
        {ui::mb::kIconError | ui::mb::kOk, "error_box.bmp"},
        {ui::mb::kIconWarning | ui::mb::kOkCancel, "warning_box.bmp"},
        {ui::mb::kIconInformation | ui::mb::kOk, "information_box.bmp"},
    };
    for (const auto& b : boxes) {
        SCOPED_TRACE(b.reference);
        std::thread hands([&] {
            std::string found;
            xdotool(xvfb.name(), {"search", "--sync", "--onlyvisible", "--name", "^Look$"}, &found);
            const std::string box = found.substr(0, found.find('\n'));
            const auto picture = platform::testing::settledPicture(xvfb.name(), std::stoul(box));
            std::string why;
            EXPECT_TRUE(picture && platform::testing::matchesReference(
                                       *picture, std::filesystem::path(QV_PICTURES) / b.reference, why))
                << why;
            xdotool(xvfb.name(), {"mousemove", "--window", box, "5", "5", "key", "Escape"});
        });
        ui::messageBox(nullptr, "Shred the file?\nIt cannot be brought back.", "Look", b.style);
        hands.join();
    }
}

}  // namespace

namespace {

constexpr ui::MessageId kTrayCallback = ui::msg::kApp + 1;
constexpr unsigned kOpen = 10;
constexpr unsigned kExit = 11;

// A program's hidden window with a tray icon whose right click opens a menu.
class CTrayOwner : public ui::Window {
  public:
    CTrayOwner() {
        on(kTrayCallback, [this](ui::WParam, ui::LParam l) {
            if (static_cast<ui::MessageId>(l) == ui::msg::kRightButtonUp) {
                ui::Menu menu;
                menu.append(kOpen, "&Open");
                menu.appendSeparator();
                menu.append(kExit, "E&xit");
                ui::MenuRequest request;
                request.owner = handle();
                request.menu = &menu;
                if (unsigned item = ui::host().chooseMenuItem(request)) {
                    post(ui::msg::kCommand, ui::commandParam(item, 0));
                }
            }
            return ui::LResult{0};
        });
        onCommand(kOpen, [this] { chosen = kOpen; });
        onCommand(kExit, [this] { chosen = kExit; });
    }
    // The program's hidden window.
    bool createHidden() {
        ui::CreateParams params;
        params.className = "TrayOwner";
        return create(params);
    }
    unsigned chosen = 0;
};

TEST_F(X11DisplayTest, TrayIconDocksAndItsMenuCommandReachesTheProgram) {
    platform::testing::TestTray tray(xvfb.name());
    ASSERT_TRUE(tray.running());
    x11::X11Host onDisplay(*display);
    ui::ScopedHost useDisplay(onDisplay);
    CTrayOwner owner;
    ASSERT_TRUE(owner.createHidden());
    ui::TrayIconRecord record;
    record.window = owner.handle();
    record.id = 1;
    record.flags = ui::trayflag::kMessage | ui::trayflag::kIcon | ui::trayflag::kTip;
    record.callbackMessage = kTrayCallback;
    record.icon = std::make_shared<ui::Bitmap>(16, 16, ui::rgb(200, 0, 0));
    record.tip = "Tray owner";
    ASSERT_TRUE(ui::notifyTray(ui::TrayAction::Add, record));
    ASSERT_TRUE(pumpUntil([&] { return tray.icons().size() == 1; }));
    const std::uint32_t icon = display->trayWindowOf(owner.handle(), 1);
    EXPECT_EQ(tray.icons()[0], icon);

    // The user's hands, while the program waits in its menu: right click on the icon, then a
    // click on "Exit" (the third row: an item, a separator, the item).
    std::thread hands([&] { platform::testing::chooseFromTrayMenu(xvfb.name(), icon, 41); });
    const bool reached = pumpUntil([&] { return owner.chosen != 0; });
    hands.join();
    ASSERT_TRUE(reached);
    EXPECT_EQ(owner.chosen, kExit);
}

// A tray icon's clear pixels show the tray behind it, not a square of the icon window's own.
TEST_F(X11DisplayTest, TrayIconsShowTheTrayThroughTheirClearPixels) {
    platform::testing::TestTray tray(xvfb.name());
    ASSERT_TRUE(tray.running());
    CTrayOwner owner;
    ASSERT_TRUE(owner.createHidden());
    // A red disc: clear outside a circle.
    auto disc = std::make_shared<ui::Bitmap>(16, 16, platform::draw::kTransparentPixel);
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            if ((x - 7.5) * (x - 7.5) + (y - 7.5) * (y - 7.5) <= 7 * 7) {
                disc->setPixel(x, y, ui::rgb(200, 0, 0));
            }
        }
    }
    ui::TrayIconRecord record;
    record.window = owner.handle();
    record.id = 1;
    record.flags = ui::trayflag::kIcon;
    record.icon = disc;
    ASSERT_TRUE(ui::notifyTray(ui::TrayAction::Add, record));
    ASSERT_TRUE(pumpUntil([&] { return tray.icons().size() == 1; }));
    std::optional<platform::draw::Bitmap> picture;
    ASSERT_TRUE(pumpUntil([&] {
        picture = tray.iconPicture(0);
        return picture && picture->pixel(12, 12) == ui::rgb(200, 0, 0);
    })) << "the icon did not show";
    // The 16-pixel icon in the middle of the 24-pixel place, the tray's colour round it.
    EXPECT_EQ(picture->pixel(0, 0), platform::testing::TestTray::kBackground);
    EXPECT_EQ(picture->pixel(5, 5), platform::testing::TestTray::kBackground);
    EXPECT_EQ(picture->pixel(23, 23), platform::testing::TestTray::kBackground);
    EXPECT_EQ(picture->pixel(6, 12), ui::rgb(200, 0, 0));
}

// A tray icon's balloon text shows in a balloon window of its own beside the icon until its
// time is up (the desktop's shortest, ten seconds, here shortened by the clock's scale), and
// the icon's removal takes an earlier one away.
TEST_F(X11DisplayTest, TrayBalloonShowsBesideTheIconUntilItsTimeIsUp) {
    platform::clock::ScopedSource fast(platform::clock::makeSystemSource(0.1));
    platform::testing::TestTray tray(xvfb.name());
    ASSERT_TRUE(tray.running());
    CTrayOwner owner;
    ASSERT_TRUE(owner.createHidden());
    ui::TrayIconRecord record;
    record.window = owner.handle();
    record.id = 1;
    record.flags = ui::trayflag::kIcon | ui::trayflag::kTip | ui::trayflag::kBalloon;
    record.icon = std::make_shared<ui::Bitmap>(16, 16, ui::rgb(200, 0, 0));
    record.tip = "Tray owner";
    record.balloonTitle = "Tray owner";
    record.balloonText = "Welcome";
    ASSERT_TRUE(ui::notifyTray(ui::TrayAction::Add, record));
    auto balloon = [&] {
        std::string found;
        xdotool(xvfb.name(), {"search", "--onlyvisible", "--classname", "quorvane-balloon"},
                &found);
        return found;
    };
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(pumpUntil([&] { return !balloon().empty(); }));
    ASSERT_TRUE(pumpUntil([&] { return balloon().empty(); }, 10s));
    EXPECT_GE(std::chrono::steady_clock::now() - start, 900ms);

    ASSERT_TRUE(ui::notifyTray(ui::TrayAction::Modify, record));
    ASSERT_TRUE(pumpUntil([&] { return !balloon().empty(); }));
    ASSERT_TRUE(ui::notifyTray(ui::TrayAction::Delete, record));
    EXPECT_TRUE(pumpUntil([&] { return balloon().empty(); }));
}

// A popup menu starts at the point it is asked for: to its right and below it, or to its left
// when asked to be right-aligned; where it does not fit on that side (a tray's menu at the
// screen's bottom right) it opens on the other, still touching the point. Its default item is
// bold; a click elsewhere dismisses it.
TEST_F(X11DisplayTest, PopupMenusOpenAtThePointOnTheSideWhereTheyFit) {
    x11::X11Host onDisplay(*display);
    ui::ScopedHost useDisplay(onDisplay);
    CGreetingDlg dialog;
    dialog.createModeless();
    dialog.show(ui::Show::Normal);
    ASSERT_TRUE(shownOnServer(dialog));
    ui::Menu menu;
    menu.append(kOpen, "&Open window");
    menu.append(kExit, "E&xit");
    menu.setDefault(kOpen, ui::By::Command);
    const struct {
        unsigned flags;
        ui::Point at;
        bool endsAtPoint;  // its right edge at the point, else its left
        bool aboveThePoint;
    } cases[] = {
        {ui::popup::kRightAlign, {600, 300}, true, false},
        {0, {100, 100}, false, false},
        {0, {1000, 760}, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.at.x) + "," + std::to_string(c.at.y));
        platform::testing::ShownWindow shown;
        std::optional<platform::draw::Bitmap> picture;
        std::thread hands([&] {
            const std::uint32_t opened = platform::testing::waitForMenu(xvfb.name());
            for (const platform::testing::ShownWindow& w :
                 platform::testing::shownWindows(xvfb.name())) {
                if (w.id == opened) {
                    shown = w;
                }
            }
            picture = platform::testing::settledPicture(xvfb.name(), opened);
            // Not waited for: after the first case the pointer rests there already.
            xdotool(xvfb.name(), {"mousemove", "5", "5", "click", "1"});
        });
        const unsigned chosen =
            ui::trackPopupMenu(menu, c.flags | ui::popup::kReturnCommand, c.at, &dialog);
        hands.join();
        EXPECT_EQ(chosen, 0u);
        EXPECT_EQ(c.endsAtPoint ? shown.x + shown.width : shown.x, c.at.x);
        EXPECT_EQ(c.aboveThePoint ? shown.y + shown.height : shown.y, c.at.y);
        ASSERT_TRUE(picture);
        std::string why;
        EXPECT_TRUE(platform::testing::matchesReference(
            *picture, std::filesystem::path(QV_PICTURES) / "menu_default_item.bmp", why))
            << why;
    }
}

TEST_F(X11DisplayTest, MenuBarShowsAboveTheClientAreaAndItsCommandReachesTheWindow) {
    x11::X11Host onDisplay(*display);
    ui::ScopedHost useDisplay(onDisplay);
    CGreetingDlg dialog;
    dialog.createModeless();
    ui::Menu apply;
    apply.append(kOpen, "&Apply Now");
    apply.append(kExit, "Apply and &Restart");
    ui::Menu bar;
    bar.appendPopup("&Apply", apply);
    dialog.setMenuBar(bar);
    unsigned chosen = 0;
    dialog.onCommand(kExit, [&] { chosen = kExit; });
    dialog.show(ui::Show::Normal);
    ASSERT_TRUE(shownOnServer(dialog));
    auto picture = platform::testing::grabWindow(xvfb.name(), display->windowOf(dialog.handle()));
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->height(), dialog.clientRect().height() + 20);

    std::thread hands([&] {
        xdotool(xvfb.name(), {"mousemove", "--sync", "--window", xid(dialog), "15", "10", "click", "1"});
        platform::testing::chooseFromMenu(xvfb.name(), 33);  // "Apply and Restart", the second row
    });
    const bool reached = pumpUntil([&] { return chosen != 0; });
    hands.join();
    EXPECT_TRUE(reached);
}

// The file and folder dialogs list the machine's folders on the display; the user's hands open
// a folder with a double click, choose a file or folder with a click and OK, and Cancel
// cancels.
TEST_F(X11DisplayTest, FileAndFolderDialogsBrowseTheMachine) {
    platform::testing::TempMachine machine;
    for (const char* file : {"C:\\docs\\b.txt", "C:\\docs\\a.txt", "C:\\docs\\c.log",
                             "C:\\docs\\sub\\d.txt"}) {
        machine.writeFile(file, "text");
    }
    // The rows' height, as the list lays them out.
    int row = 0;
    {
        ui::DialogTemplate probe;
        probe.controls = {ui::ControlTemplate(ui::ControlKind::ListBox, 1, "", {0, 0, 50, 50})};
        ui::Dialog d(probe);
        d.createModeless();
        row = static_cast<ui::ListBox*>(d.item(1))->itemHeight();
        d.destroy();
    }
    // A point on the list's row `i`, in the dialog's client area (the list starts at 12, 36).
    // (A point the pointer is not on already: xdotool waits for the pointer to move.)
    const auto onRow = [row](int i, int x = 40) {
        return std::vector<std::string>{std::to_string(x), std::to_string(36 + 2 + row * i + row / 2)};
    };
    const auto act = [&](std::uint32_t window, std::vector<std::string> args) {
        std::vector<std::string> all = {"mousemove", "--sync", "--window", std::to_string(window)};
        all.insert(all.end(), args.begin(), args.end());
        EXPECT_EQ(xdotool(xvfb.name(), all), 0);
    };

    std::thread hands([&] {
        const std::uint32_t open = platform::testing::waitForWindow(xvfb.name(), "Open");
        ASSERT_NE(open, 0u);
        // ".." [sub] a.txt b.txt: the *.txt files of C:\docs, folders first.
        std::optional<platform::draw::Bitmap> shown = platform::testing::settledPicture(xvfb.name(), open);
        ASSERT_TRUE(shown);
        std::string why;
        EXPECT_TRUE(platform::testing::matchesReference(*shown, QV_PICTURES "/file_dialog.bmp", why)) << why;
        std::vector<std::string> twice = onRow(1);
        twice.insert(twice.end(), {"click", "--repeat", "2", "--delay", "80", "1"});
        act(open, twice);
        shown = platform::testing::settledPicture(xvfb.name(), open, shown);  // C:\docs\sub: ".." d.txt
        std::vector<std::string> once = onRow(1, 60);  // d.txt
        once.insert(once.end(), {"click", "1"});
        act(open, once);
        platform::testing::settledPicture(xvfb.name(), open, shown);
        act(open, {"249", "276", "click", "1"});  // Open, left of Cancel in the bottom row

        const std::uint32_t folder = platform::testing::waitForWindow(xvfb.name(), "Where to");
        ASSERT_NE(folder, 0u);
        shown = platform::testing::settledPicture(xvfb.name(), folder);
        once = onRow(1);  // [sub]
        once.insert(once.end(), {"click", "1"});
        act(folder, once);
        platform::testing::settledPicture(xvfb.name(), folder, shown);
        act(folder, {"249", "246", "click", "1"});  // OK

        const std::uint32_t cancelled = platform::testing::waitForWindow(xvfb.name(), "Browse for Folder");
        ASSERT_NE(cancelled, 0u);
        platform::testing::settledPicture(xvfb.name(), cancelled);
        act(cancelled, {"330", "246", "click", "1"});  // Cancel
    });
    ui::FileDialogRequest files;
    files.filter = "Text files (*.txt)|*.txt|All files (*.*)|*.*||";
    files.initialFolder = "C:\\docs";
    files.multiSelect = true;
    const std::optional<std::vector<std::string>> chosen = x11::chooseFiles(files);
    ui::FolderRequest where;
    where.title = "Where to";
    where.initialFolder = "C:\\docs";
    const std::optional<std::string> folder = x11::chooseFolder(where);
    ui::FolderRequest other;
    other.initialFolder = "C:\\docs";
    const std::optional<std::string> none = x11::chooseFolder(other);
    hands.join();
    EXPECT_EQ(chosen, std::optional(std::vector<std::string>{"C:\\docs\\sub\\d.txt"}));
    EXPECT_EQ(folder, std::optional<std::string>("C:\\docs\\sub"));
    EXPECT_EQ(none, std::nullopt);
}

// A client of its own on the server: another program's window.
class OtherProgram {
  public:
    explicit OtherProgram(const std::string& display) : c_(xcb_connect(display.c_str(), nullptr)) {
        screen_ = xcb_setup_roots_iterator(xcb_get_setup(c_)).data;
    }
    ~OtherProgram() { xcb_disconnect(c_); }
    // Whether a window manager has put the window in a frame of its own.
    bool framed(xcb_window_t w) {
        xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c_, xcb_query_tree(c_, w), nullptr);
        const bool inFrame = tree != nullptr && tree->parent != screen_->root;
        std::free(tree);
        return inFrame;
    }
    xcb_window_t open(const std::string& title) {
        const xcb_window_t w = xcb_generate_id(c_);
        xcb_create_window(c_, XCB_COPY_FROM_PARENT, w, screen_->root, 300, 300, 200, 100, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen_->root_visual, 0, nullptr);
        retitle(w, title);
        xcb_map_window(c_, w);
        xcb_flush(c_);
        return w;
    }
    void retitle(xcb_window_t w, const std::string& title) {
        xcb_change_property(c_, XCB_PROP_MODE_REPLACE, w, atom("_NET_WM_NAME"),
                            atom("UTF8_STRING"), 8, static_cast<std::uint32_t>(title.size()),
                            title.data());
        xcb_flush(c_);
    }
    void close(xcb_window_t w) {
        xcb_destroy_window(c_, w);
        xcb_flush(c_);
    }
    std::string title(xcb_window_t w) {
        xcb_get_property_reply_t* reply = xcb_get_property_reply(
            c_, xcb_get_property(c_, 0, w, atom("_NET_WM_NAME"), XCB_GET_PROPERTY_TYPE_ANY, 0, 1024),
            nullptr);
        std::string value;
        if (reply != nullptr) {
            value.assign(static_cast<const char*>(xcb_get_property_value(reply)),
                         static_cast<std::size_t>(xcb_get_property_value_length(reply)));
        }
        std::free(reply);
        return value;
    }

  private:
    xcb_atom_t atom(const char* name) { return platform::testing::internAtom(c_, name); }
    xcb_connection_t* c_;
    xcb_screen_t* screen_;
};

ui::Window* topLevelTitled(const std::string& title) {
    for (ui::Window* w : ui::topLevelWindows()) {
        if (w->text() == title) {
            return w;
        }
    }
    return nullptr;
}

// Under a real window manager the windows get frames of its own: each stays where the manager
// shows it, the model knows that place, and a move through the manager is followed.
TEST_F(X11DisplayTest, UnderAWindowManagerTheModelKnowsWhereTheWindowIs) {
    const std::filesystem::path openbox = "/usr/bin/openbox";
    if (!std::filesystem::exists(openbox)) {
        GTEST_SKIP() << "openbox is not installed";
    }
    platform::testing::TempFolder folder;
    platform::process::StartOptions options;
    options.environment = {{"DISPLAY", xvfb.name()}, {"HOME", folder.path().string()}};
    std::error_code error;
    platform::process::Process manager =
        platform::process::start(openbox, {"--sm-disable"}, error, options);
    ASSERT_TRUE(manager.valid()) << error.message();
    // The manager has taken the screen once it frames another program's window.
    {
        OtherProgram other(xvfb.name());
        const xcb_window_t probe = other.open("Probe");
        for (int i = 0; i < 600 && !other.framed(probe); ++i) {
            std::this_thread::sleep_for(100ms);
        }
        ASSERT_TRUE(other.framed(probe)) << "openbox did not start";
        other.close(probe);
    }
    CGreetingDlg dialog;
    dialog.createModeless();
    dialog.moveTo({120, 120});
    const ui::Point asked = dialog.clientToScreen({0, 0});
    dialog.show(ui::Show::Normal);
    // A manager still starting takes the window on when it gets to it.
    ASSERT_TRUE(shownOnServer(dialog, 60s));
    const auto modelAndServerAgree = [&] {
        return positionOnServer(xvfb.name(), display->windowOf(dialog.handle())) == dialog.clientToScreen({0, 0});
    };
    EXPECT_TRUE(pumpUntil(modelAndServerAgree));
    // It stays where the program put it: no creeping by the frame's size.
    settle();
    const ui::Point settled = dialog.clientToScreen({0, 0});
    EXPECT_EQ(settled, asked);
    settle();
    EXPECT_EQ(dialog.clientToScreen({0, 0}), settled);

    // A manager busy taking the window on may pass over the first request, as a user's first
    // drag can miss.
    bool followed = false;
    for (int attempt = 0; attempt < 5 && !followed; ++attempt) {
        ASSERT_EQ(xdotool(xvfb.name(), {"windowmove", xid(dialog), "400", "300"}), 0);
        followed = pumpUntil(
            [&] { return dialog.clientToScreen({0, 0}) != settled && modelAndServerAgree(); });
    }
    EXPECT_TRUE(followed) << "the model's window stayed at " << dialog.clientToScreen({0, 0}).x
                          << "," << dialog.clientToScreen({0, 0}).y;
    manager.terminate();
    manager.wait();
}

// The manager's iconify of a window (its frame's minimize button, the Iconify of its own window
// menu) reaches the window as the window menu's Minimize, through its queue, and bringing the
// window back as Restore.
TEST_F(X11DisplayTest, UnderAWindowManagerItsIconifyAndRestoreAreWindowMenuCommands) {
    // The window-menu commands taken from the dialog's queue.
    struct CCommandsSeen : CGreetingDlg {
        bool preTranslateMessage(ui::Message& m) override {
            if (m.id == ui::msg::kSysCommand) {
                commands.push_back(static_cast<unsigned>(m.wParam & 0xFFF0));
            }
            return CGreetingDlg::preTranslateMessage(m);
        }
        std::vector<unsigned> commands;
    } dialog;
    dialog.createModeless();
    dialog.show(ui::Show::Normal);
    ASSERT_TRUE(shownOnServer(dialog));
    // The manager takes on the window shown before it came.
    platform::testing::WindowManager manager(xvfb.name());
    if (!manager.running()) {
        GTEST_SKIP() << "openbox is not installed";
    }
    ASSERT_EQ(platform::testing::waitForManagerState(xvfb.name(),
                                                     display->windowOf(dialog.handle()), 1),
              1u)
        << "openbox took no window";
    ASSERT_EQ(xdotool(xvfb.name(), {"windowminimize", xid(dialog)}), 0);
    ASSERT_TRUE(pumpUntil([&] { return dialog.isMinimized(); })) << "not minimized";
    ASSERT_EQ(xdotool(xvfb.name(), {"windowactivate", xid(dialog)}), 0);
    ASSERT_TRUE(pumpUntil([&] { return !dialog.isMinimized(); })) << "not restored";
    EXPECT_EQ(dialog.commands,
              (std::vector<unsigned>{ui::syscmd::kMinimize, ui::syscmd::kRestore}));
}

TEST_F(X11DisplayTest, OtherProgramsWindowsAreInTheModelWithTheirTitlesBothWays) {
    OtherProgram browser(xvfb.name());
    const xcb_window_t before = browser.open("Shown before - Browser");
    CGreetingDlg dialog;
    dialog.createModeless();
    dialog.show(ui::Show::Normal);
    ASSERT_TRUE(shownOnServer(dialog));
    EXPECT_TRUE(pumpUntil([] { return topLevelTitled("Shown before - Browser") != nullptr; }));

    const xcb_window_t page = browser.open("Page *marker* - Browser");
    ASSERT_TRUE(pumpUntil([] { return topLevelTitled("Page *marker* - Browser") != nullptr; }));
    // The program rewrites the title: the other program's window has the new one.
    topLevelTitled("Page *marker* - Browser")->setText("Page - Browser");
    EXPECT_TRUE(pumpUntil([&] { return browser.title(page) == "Page - Browser"; }));
    // The other program renames its window: the model follows.
    browser.retitle(page, "Next page - Browser");
    EXPECT_TRUE(pumpUntil([] { return topLevelTitled("Next page - Browser") != nullptr; }));
    // It closes its windows: they leave the list.
    browser.close(page);
    browser.close(before);
    EXPECT_TRUE(pumpUntil([] { return topLevelTitled("Next page - Browser") == nullptr; }));
    EXPECT_TRUE(pumpUntil([] { return topLevelTitled("Shown before - Browser") == nullptr; }));
    // The dialog's own window is not among them twice.
    EXPECT_EQ(topLevelTitled("Greeting"), &dialog);
}

// The key state asked from any thread is the whole keyboard's, wherever the focus is; keys the
// program's windows saw pressed count as released once the focus leaves them.
TEST_F(X11DisplayTest, TheKeyStateIsTheKeyboardsWhateverWindowHasTheFocus) {
    CGreetingDlg dialog;
    dialog.createModeless();
    dialog.show(ui::Show::Normal);
    ASSERT_TRUE(shownOnServer(dialog));
    OtherProgram browser(xvfb.name());
    const std::string other = std::to_string(browser.open("Page - Browser"));
    const auto controlDown = [] {
        bool down = false;
        std::thread([&] { down = ui::isKeyDown(ui::key::kControl); }).join();
        return down;
    };
    const auto modelSaysDown = [&] {
        ui::ScopedDisplay headless(nullptr);
        return controlDown();
    };

    // Pressed in the program's window: down for the display and for the model.
    ASSERT_EQ(xdotool(xvfb.name(), {"windowfocus", "--sync", xid(dialog)}), 0);
    ASSERT_EQ(xdotool(xvfb.name(), {"keydown", "Control_L"}), 0);
    EXPECT_TRUE(pumpUntil(controlDown));
    EXPECT_TRUE(pumpUntil(modelSaysDown));
    // The focus goes to the other program while Ctrl is held: still down on the keyboard, no
    // longer held in the program's windows.
    ASSERT_EQ(xdotool(xvfb.name(), {"windowfocus", "--sync", other}), 0);
    EXPECT_TRUE(pumpUntil([&] { return !modelSaysDown(); }));
    EXPECT_TRUE(controlDown());
    // Released there, and pressed and released again there, as the keyboard has it.
    ASSERT_EQ(xdotool(xvfb.name(), {"keyup", "Control_L"}), 0);
    EXPECT_TRUE(pumpUntil([&] { return !controlDown(); }));
    ASSERT_EQ(xdotool(xvfb.name(), {"keydown", "Control_R"}), 0);
    EXPECT_TRUE(pumpUntil(controlDown));
    EXPECT_FALSE(ui::isKeyDown(ui::key::kShift));
    ASSERT_EQ(xdotool(xvfb.name(), {"keyup", "Control_R"}), 0);
    EXPECT_TRUE(pumpUntil([&] { return !controlDown(); }));
}

// The cursor the X server shows now, as XFixes reports it; empty when it cannot tell.
struct ServerCursor {
    int width = 0;
    int height = 0;
    ui::Point hotSpot;
    std::uint32_t serial = 0;
    std::vector<std::uint32_t> argb;
};
std::optional<ServerCursor> cursorOnServer(const std::string& display) {
    xcb_connection_t* c = xcb_connect(display.c_str(), nullptr);
    std::optional<ServerCursor> out;
    if (xcb_connection_has_error(c) == 0) {
        std::free(xcb_xfixes_query_version_reply(c, xcb_xfixes_query_version(c, 4, 0), nullptr));
        if (auto* reply = xcb_xfixes_get_cursor_image_reply(c, xcb_xfixes_get_cursor_image(c),
                                                            nullptr)) {
            const std::uint32_t* pixels = xcb_xfixes_get_cursor_image_cursor_image(reply);
            const auto count = static_cast<std::size_t>(reply->width) * reply->height;
            out = ServerCursor{reply->width, reply->height, {reply->xhot, reply->yhot},
                               reply->cursor_serial,
                               std::vector<std::uint32_t>(pixels, pixels + count)};
            std::free(reply);
        }
    }
    xcb_disconnect(c);
    return out;
}

// A static control that shows its own cursor while the pointer is over it, as a web link does.
class CursorStatic : public ui::Static {
  public:
    explicit CursorStatic(ui::Cursor cursor) : cursor_(std::move(cursor)) {
        on(ui::msg::kSetCursor, [this](ui::WParam, ui::LParam) -> ui::LResult {
            ui::setCursor(cursor_);
            return 1;
        });
    }

  private:
    ui::Cursor cursor_;
};

TEST_F(X11DisplayTest, ThePointerShowsTheCursorTheWindowUnderItSets) {
    // A cursor picture of a program's own, as a module's cursor resource gives it: a black bar
    // with a white tip, the rest not drawn, the hot spot off the corner.
    ui::Bitmap picture(16, 24, platform::draw::kTransparentPixel);
    for (int y = 2; y < 20; ++y) {
        picture.setPixel(3, y, ui::rgb(0, 0, 0));
        picture.setPixel(4, y, ui::rgb(0, 0, 0));
    }
    picture.setPixel(3, 20, ui::rgb(255, 255, 255));
    auto hand = std::make_shared<const ui::CursorShape>(ui::CursorShape{"hand", picture, {3, 2}});
    CursorStatic link(hand);
    ui::DialogTemplate t;
    t.caption = "Cursor";
    t.size = {240, 100};
    t.controls = {
        ui::ControlTemplate(ui::ControlKind::Static, 1010, "Link", {10, 10, 150, 40})
            .withStyle(ui::ss::kNotify),
        ui::ControlTemplate(ui::ControlKind::Button, IDC_GREET, "Other", {10, 50, 90, 72})};
    ui::Dialog dlg(t);
    dlg.bindControl(1010, link);

    // Every move is bounded in time: one the server never confirms fails the test.
    const auto moveTo = [&](std::vector<std::string> where) {
        std::vector<std::string> args = {"10", "/usr/bin/xdotool", "mousemove", "--sync"};
        args.insert(args.end(), where.begin(), where.end());
        return platform::testing::runOnDisplay(xvfb.name(), "/usr/bin/timeout", args);
    };
    const auto at = [&](ui::Point p) {
        return std::vector<std::string>{"--window", xid(dlg), std::to_string(p.x),
                                        std::to_string(p.y)};
    };
    std::optional<ServerCursor> shown;
    const auto showsSoon = [&](const std::function<bool(const ServerCursor&)>& wanted) {
        return pumpUntil([&] {
            shown = cursorOnServer(xvfb.name());
            return shown && wanted(*shown);
        });
    };

    // Off our windows the server shows the root window's cursor.
    ASSERT_EQ(moveTo({"1020", "760"}), 0);
    const std::optional<ServerCursor> root = cursorOnServer(xvfb.name());
    ASSERT_TRUE(root);
    ASSERT_TRUE(dlg.createModeless());
    dlg.show(ui::Show::Normal);
    ASSERT_TRUE(shownOnServer(dlg));

    // Over the button the window shows the arrow, an X cursor of ours.
    ASSERT_EQ(moveTo(at(inside(*dlg.item(IDC_GREET)))), 0);
    ASSERT_TRUE(showsSoon([&](const ServerCursor& c) { return c.serial != root->serial; }))
        << "the window shows no cursor of its own";
    const ServerCursor arrow = *shown;
    EXPECT_NE(std::pair(arrow.width, arrow.height), std::pair(16, 24));

    // Over the link its own picture, with its hot spot: dark pixels black, light ones white,
    // transparent ones not drawn.
    ASSERT_EQ(moveTo(at(inside(link))), 0);
    ASSERT_TRUE(showsSoon([](const ServerCursor& c) { return c.width == 16 && c.height == 24; }))
        << "the server shows no cursor of the picture's size";
    EXPECT_EQ(shown->hotSpot, (ui::Point{3, 2}));
    EXPECT_EQ(shown->argb[2 * 16 + 3], 0xFF000000u);
    EXPECT_EQ(shown->argb[19 * 16 + 4], 0xFF000000u);
    EXPECT_EQ(shown->argb[20 * 16 + 3], 0xFFFFFFFFu);
    EXPECT_EQ(shown->argb[0] >> 24, 0u);
    EXPECT_EQ(shown->argb[2 * 16 + 5] >> 24, 0u);
    const std::uint32_t handSerial = shown->serial;

    // Off the link the arrow comes back, the same X cursor as before; back on the link the
    // hand's, made once.
    ASSERT_EQ(moveTo(at(inside(*dlg.item(IDC_GREET), 5))), 0);
    EXPECT_TRUE(showsSoon([&](const ServerCursor& c) { return c.serial == arrow.serial; }))
        << "the arrow did not come back";
    ASSERT_EQ(moveTo(at(inside(link, 5))), 0);
    EXPECT_TRUE(showsSoon([&](const ServerCursor& c) { return c.serial == handSerial; }));
}

// A collector of dropped files: an area (a child dialog, as a property page is) that accepts
// them, holding a button that does not; the dialog itself accepts none.
class CCollectorDlg : public ui::Dialog {
  public:
    CCollectorDlg() : ui::Dialog(dialogTemplate()), area_(areaTemplate()) {
        area_.on(ui::msg::kDropFiles, [this](ui::WParam, ui::LParam l) -> ui::LResult {
            drops.push_back(*reinterpret_cast<const std::vector<std::string>*>(l));
            return 0;
        });
    }
    bool onInitDialog() override {
        if (area_.createChild(this)) {
            area_.moveTo({10, 10});
            area_.show(ui::Show::NoActivate);
        }
        return ui::Dialog::onInitDialog();
    }
    ui::Dialog& area() { return area_; }
    std::vector<std::vector<std::string>> drops;

  private:
    static ui::DialogTemplate dialogTemplate() {
        ui::DialogTemplate t;
        t.caption = "Collector";
        t.size = {300, 140};
        return t;
    }
    static ui::DialogTemplate areaTemplate() {
        ui::DialogTemplate t;
        t.size = {180, 100};
        t.exStyle = ui::exstyle::kAcceptFiles;
        t.controls = {ui::ControlTemplate(ui::ControlKind::Button, IDC_GREET, "&Greet",
                                          {10, 10, 90, 34})};
        return t;
    }
    ui::Dialog area_;
};

// Files dragged from another program (GTK's own drag source) reach the window under the pointer
// that accepts files, or its nearest ancestor that does, in the machine's syntax: a host path
// through the drive that maps it. Where no window accepts files the drop is refused.
TEST_F(X11DisplayTest, FilesDraggedFromAnotherProgramReachTheWindowThatAcceptsThem) {
    platform::testing::TempMachine machine;
    platform::testing::TempFolder outside;
    std::ofstream(outside.path() / "old notes.txt") << "notes";
    std::filesystem::create_directory(outside.path() / "plans");
    machine.writeFile("C:\\Docs\\a.txt", "a");
    CCollectorDlg dialog;
    dialog.createModeless();
    dialog.moveTo({300, 200});
    dialog.show(ui::Show::Normal);
    ASSERT_TRUE(shownOnServer(dialog));
    platform::testing::DragSource source(xvfb.name(),
                                         {(outside.path() / "old notes.txt").string(),
                                          (outside.path() / "plans").string(),
                                          machine.host("C:\\Docs\\a.txt").string()});
    if (!source.running()) {
        GTEST_SKIP() << "python3's GTK 3 bindings are not installed";
    }
    // The source's hands move while the queue runs, which answers the drag.
    const auto dragTo = [&](ui::Point p) {
        platform::testing::DragSource::Outcome outcome{};
        std::thread hands([&] {
            outcome = source.dragTo(display->windowOf(dialog.handle()), p.x, p.y);
        });
        std::atomic<bool> done{false};
        std::thread watcher([&] {
            hands.join();
            done = true;
        });
        pumpUntil([&] { return done.load(); }, 60s);
        watcher.join();
        settle();
        return outcome;
    };
    std::string hostFolder = "Z:" + outside.path().string();
    std::replace(hostFolder.begin(), hostFolder.end(), '/', '\\');

    EXPECT_EQ(dragTo(inside(*dialog.area().item(IDC_GREET))),
              platform::testing::DragSource::Outcome::Taken);
    EXPECT_EQ(dialog.drops, (std::vector<std::vector<std::string>>{
                                {hostFolder + "\\old notes.txt", hostFolder + "\\plans",
                                 "C:\\Docs\\a.txt"}}));

    EXPECT_EQ(dragTo({dialog.clientRect().width() - 20, dialog.clientRect().height() - 20}),
              platform::testing::DragSource::Outcome::Refused);
    EXPECT_EQ(dialog.drops.size(), 1u);
}

TEST_F(X11DisplayTest, MessageBoxesShowOnTheDisplayAndAnswerWithTheButtonClicked) {
    x11::X11Host onDisplay(*display);
    ui::ScopedHost useDisplay(onDisplay);
    std::thread hands([&] {
        std::string found;
        xdotool(xvfb.name(), {"search", "--sync", "--onlyvisible", "--name", "^Question$"}, &found);
        const std::string box = found.substr(0, found.find('\n'));
        auto picture = platform::testing::grabWindow(xvfb.name(), std::stoul(box));
        if (!picture) {
            // Esc closes the box (with its default answer), so the test fails rather than waits.
            xdotool(xvfb.name(), {"key", "--window", box, "Escape"});
            return;
        }
        // "No", the second of two buttons centred in the bottom row.
        const int x = picture->width() / 2 + 40;
        const int y = picture->height() - 12 - 11;
        xdotool(xvfb.name(), {"mousemove", "--sync", "--window", box, std::to_string(x),
                              std::to_string(y), "click", "1"});
    });
    const int answer = ui::messageBox(nullptr, "Delete the old files?", "Question",
                                      ui::mb::kYesNo | ui::mb::kIconQuestion);
    hands.join();
    EXPECT_EQ(answer, static_cast<int>(ui::id::kNo));
}

// On the desktop the host hands web addresses and existing help files to the desktop's URL
// handler (here a stand-in first on PATH that records its arguments), and reports what the
// machine does not have as the shell does.
TEST_F(X11DisplayTest, TheHostOpensAddressesAndHelpWithTheDesktopsHandler) {
    platform::testing::TempMachine machine;
    const std::filesystem::path bin = machine.root() / "bin";
    const std::filesystem::path record = machine.root() / "opened.txt";
    std::filesystem::create_directories(bin);
    std::ofstream(bin / "xdg-open") << "#!/bin/sh\nprintf '%s\\n' \"$@\" >> '" << record.string() << "'\n";
    std::filesystem::permissions(bin / "xdg-open", std::filesystem::perms::owner_all);
    const std::string path = std::getenv("PATH") != nullptr ? std::getenv("PATH") : "";
    ::setenv("PATH", (bin.string() + ":" + path).c_str(), 1);
    x11::X11Host onDisplay(*display);
    const auto opened = [&](std::size_t lines) {
        std::vector<std::string> got;
        for (int i = 0; i < 300 && got.size() < lines; ++i) {
            std::this_thread::sleep_for(10ms);
            got.clear();
            std::ifstream in(record);
            for (std::string line; std::getline(in, line);) {
                got.push_back(line);
            }
        }
        return got;
    };

    ui::ShellRequest link;
    link.verb = "open";
    link.file = "http://www.example.com/a b";
    EXPECT_GT(onDisplay.shellExecute(link), 32);
    EXPECT_EQ(opened(1), std::vector<std::string>{"http://www.example.com/a b"});

    ui::HelpRequest help;
    help.file = "C:\\Program Files\\Quorvane\\Help\\QVHelp.chm";
    EXPECT_FALSE(onDisplay.htmlHelp(help));
    machine.writeFile(help.file, "help");
    EXPECT_TRUE(onDisplay.htmlHelp(help));
    const auto lines = opened(2);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(std::filesystem::path(lines[1]), machine.host(help.file));

    ui::ShellRequest notepad;
    notepad.file = "notepad.exe";
    EXPECT_EQ(onDisplay.shellExecute(notepad), 2);
    ::setenv("PATH", path.c_str(), 1);
}

// The first top-level window whose title contains `part`.
ui::Window* topLevelWith(const std::string& part) {
    for (ui::Window* w : ui::topLevelWindows()) {
        if (w->text().find(part) != std::string::npos) {
            return w;
        }
    }
    return nullptr;
}

TEST_F(X11DisplayTest, ARealBrowsersWindowIsListedAndItsTitleRewritten) {
    const std::filesystem::path chromium = "/usr/bin/chromium";
    if (!std::filesystem::exists(chromium)) {
        GTEST_SKIP() << "Chromium is not installed";
    }
    platform::testing::TempFolder folder;
    const std::filesystem::path page = folder.path() / "page.html";
    std::ofstream(page) << "<html><head><title>News [marker]</title></head><body>News</body></html>";
    CGreetingDlg dialog;
    dialog.createModeless();
    dialog.show(ui::Show::Normal);
    ASSERT_TRUE(shownOnServer(dialog));
    // The browser as a user starts it on the desktop (as root it runs without its sandbox).
    platform::process::StartOptions options;
    options.environment = {{"DISPLAY", xvfb.name()}};
    std::error_code error;
    platform::process::Process browser = platform::process::start(
        chromium,
        {"--no-sandbox", "--no-first-run", "--no-default-browser-check", "--disable-gpu",
         "--user-data-dir=" + (folder.path() / "profile").string(), "--window-position=0,0",
         "--window-size=640,480", "file://" + page.string()},
        error, options);
    ASSERT_TRUE(browser.valid()) << error.message();
    const auto end = std::chrono::steady_clock::now() + 60s;
    while (topLevelWith("News [marker]") == nullptr && std::chrono::steady_clock::now() < end) {
        pumpUntil([] { return topLevelWith("News [marker]") != nullptr; });
    }
    ui::Window* window = topLevelWith("News [marker]");
    EXPECT_NE(window, nullptr) << "the browser's window is not in the list";
    if (window != nullptr) {
        std::string title = window->text();
        title.erase(title.find("[marker]"), 8);
        window->setText(title);
        EXPECT_NE(platform::testing::waitForWindow(xvfb.name(), title, 10s), 0u)
            << "the browser's window was not retitled \"" << title << "\"";
    }
    browser.terminate();
    browser.wait();
}

// The list of dropped files: file URIs of this machine, decoded, in order; what names no file
// here is passed over.
TEST(X11DroppedList, FileUrisOfThisMachineBecomeHostPaths) {
    struct Case {
        std::string list;
        std::vector<std::string> paths;
    };
    const Case cases[] = {
        {"file:///home/ada/notes.txt\r\nfile:///home/ada/old%20plans\r\n",
         {"/home/ada/notes.txt", "/home/ada/old plans"}},
        {"# from a file manager\n\nfile:/etc/hosts\nFILE://LocalHost/tmp/a%25b\n",
         {"/etc/hosts", "/tmp/a%b"}},
        {"file://workstation/srv/c\r\nfile://elsewhere/srv/d\r\n", {"/srv/c"}},
        {"http://example.com/x\r\nfile:relative\r\nfile://\r\n", {}},
        {std::string("file:///raw\0nul\r\nfile:///tab\tx\r\n", 32), {}},
        {"file:///bad%zz\r\nfile:///cut%2\r\nfile:///nul%00x\r\nfile:///q?x=1\r\n"
         "file:///f#part\r\nfile:///%C3%A9t%C3%A9",
         {"/\xC3\xA9t\xC3\xA9"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.list);
        EXPECT_EQ(x11::readUriList(c.list, "Workstation"), c.paths);
    }
}

TEST(X11Keys, SymbolsBecomeTheModelsKeysAndCharacters) {
    struct Case {
        std::uint32_t symbol;
        std::optional<unsigned> key;
        char character;
    };
    const Case cases[] = {
        {'a', 'A', 'a'},         {'A', 'A', 'A'},          {'7', '7', '7'},
        {'-', std::nullopt, '-'}, {' ', ui::key::kSpace, ' '}, {0xFF0D, ui::key::kReturn, 0},
        {0xFF08, ui::key::kBack, 0}, {0xFE20, ui::key::kTab, 0}, {0xFFC1, ui::key::kF4, 0},
        {0xFFE9, ui::key::kAlt, 0}, {0x1000041, std::nullopt, 0},
    };
    for (const Case& c : cases) {
        const x11::ModelKey k = x11::modelKey(c.symbol);
        EXPECT_EQ(k.key, c.key) << std::hex << c.symbol;
        EXPECT_EQ(k.character, c.character) << std::hex << c.symbol;
    }
    EXPECT_EQ(ui::plainCaption("E&xit && &&more&"), "Exit & &more");
}

}  // namespace
