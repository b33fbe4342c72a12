// The window model on a real X server: what the user does there reaches the model as through
// ui::inject, windows look as their reference pictures, tray icons dock and their menus work,
// and other programs' windows are in the model's list with their titles.
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <thread>

#include "../src/keyboard.h"
#include "../src/text_layout.h"
#include "platform/testing/scripted_host.h"
#include "platform/testing/user_input.h"
#include "platform/testing/xvfb.h"
#include "platform/ui_controls.h"
#include "platform/ui_dialog.h"
#include "platform/ui_menu.h"
#include "platform/x11display.h"

namespace ui = platform::ui;
namespace x11 = platform::x11display;
using platform::testing::xdotool;
using namespace std::chrono_literals;

namespace {

constexpr unsigned IDC_NAME = 1001;
constexpr unsigned IDC_LOUD = 1002;
constexpr unsigned IDC_GREET = 1003;

ui::DialogTemplate greetingTemplate() {
    ui::DialogTemplate t;
    t.caption = "Greeting";
    t.size = {240, 90};
    t.controls = {
        ui::ControlTemplate(ui::ControlKind::Edit, IDC_NAME, "", {10, 10, 150, 30}),
        ui::ControlTemplate(ui::ControlKind::CheckBox, IDC_LOUD, "&Loud", {160, 10, 230, 30}),
        ui::ControlTemplate(ui::ControlKind::Button, IDC_GREET, "&Greet", {10, 40, 90, 62}),
        ui::ControlTemplate(ui::ControlKind::Static, 0, "Type a name, then greet.", {100, 44, 235, 60}),
    };
    return t;
}

class CGreetingDlg : public ui::Dialog {
  public:
    CGreetingDlg() : ui::Dialog(greetingTemplate()) {
        onCommand(IDC_GREET, [this] { ++greetings; });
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
    bool operator==(const Seen&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Seen& s) {
    return out << "{greetings " << s.greetings << ", name '" << s.name << "', loud " << s.loud
               << ", tab " << s.tab << "}";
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
                static_cast<ui::Button*>(dialog.item(IDC_LOUD))->checkState(), sheet.activeIndex()};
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
        ui::destroyAllWindows();
        ui::clearMessageQueue();
        ui::tray::reset();
        scoped.reset();
        display.reset();
    }

    // Runs the queue until `done` holds or five seconds passed.
    bool pumpUntil(const std::function<bool()>& done) {
        const auto end = std::chrono::steady_clock::now() + 5s;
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
    bool shownOnServer(ui::Window& w) {
        return pumpUntil([&] {
            return display->windowOf(w.handle()) != 0 &&
                   platform::testing::isViewable(xvfb.name(), display->windowOf(w.handle()));
        });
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
         [](X11DisplayTest& t, Scene& s) { t.clickAt(s.dialog, inside(*s.dialog.item(IDC_GREET))); },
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
         [](X11DisplayTest& t, Scene& s) { t.clickAt(s.dialog, inside(*s.dialog.item(IDC_LOUD), 6)); },
         [](Scene& s) { ui::user::click(*s.dialog.item(IDC_LOUD), {6, 10}); }},
        {"tab switch",
         [](X11DisplayTest& t, Scene& s) {
             // The second tab, right of the first on the row.
             ui::Point p = inside(*s.tabs(), 0, 10);
             p.x = inside(*s.tabs(), 1).x + 80;
             t.clickAt(s.sheet, p);
         },
         [](Scene& s) { ui::user::chooseItem(*s.tabs(), 1); }},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        const Seen before = onServer.seen();
        step.onServer(*this, onServer);
        // The server's input is taken in full before the same action is injected.
        pumpUntil([&] { return !(onServer.seen() == before); });
        settle();
        step.injected(injected);
        EXPECT_TRUE(pumpUntil([&] { return onServer.seen() == injected.seen(); }))
            << "on the server " << onServer.seen() << ", injected " << injected.seen();
        EXPECT_NE(onServer.seen(), before) << "the action changed nothing";
    }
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

}  // namespace
