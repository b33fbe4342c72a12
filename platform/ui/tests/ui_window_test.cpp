// The window tree, message routing, the queue with its timers, and user input.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <tuple>

#include "platform/testing/ui_test_support.h"
#include "platform/testing/user_input.h"
#include "platform/ui/controls/button.h"
#include "platform/ui/message_queue.h"
#include "platform/ui/window_table.h"

namespace ui = platform::ui;
using namespace std::chrono_literals;

namespace {

class WindowTest : public uitest::UiTest {};

// The rectangle holds edges, not a size: {100, 100, 300, 250} is 200 wide and 150 high. Tests that
// compute positions or client sizes count on these defaults.
ui::CreateParams topLevel(std::string title, ui::Rect r = {100, 100, 300, 250}) {
    ui::CreateParams s;
    s.className = "TestWindow";
    s.text = std::move(title);
    s.style = ui::style::kPopup | ui::style::kVisible;
    s.rect = r;
    return s;
}

// Children start visible whatever `style` adds, so a test that needs a hidden child must hide it
// after creating it. Only the address of `parent` is stored, so the parent must still exist when
// create() runs.
ui::CreateParams childOf(ui::Window& parent, std::string cls, unsigned id, ui::Rect r,
                         std::uint32_t style = 0) {
    ui::CreateParams s;
    s.className = std::move(cls);
    s.style = ui::style::kChild | ui::style::kVisible | style;
    s.rect = r;
    s.parent = &parent;
    s.id = id;
    return s;
}

// Binds its handlers in the constructor, so a derived class's constructor always adds its own
// later. The handlers write to `log`, which lets a test read both who ran and in what order.
class Base : public ui::Window {
  public:
    Base() {
        on(ui::msg::kUser + 1, [this](ui::WParam, ui::LParam) {
            log += "base;";
            return 1;
        });
        onCommand(7, [this] { log += "base7;"; });
    }
    std::string log;
};

class Derived : public Base {
  public:
    Derived() {
        // Bound to the same message as in Base, but later, so this one answers. The differing
        // results, 1 and 2, show which handler produced the reply.
        on(ui::msg::kUser + 1, [this](ui::WParam, ui::LParam) {
            log += "derived;";
            return 2;
        });
        onControl(ui::bn::kClicked, 8, [this] { log += "click8;"; });
    }
};

TEST_F(WindowTest, NewestBindingWinsAndCommandsReachControlsFirst) {
    Derived w;
    ASSERT_TRUE(w.create(topLevel("routing")));
    // Only the newest binding runs: the result is 2 and "base;" is missing from the log.
    EXPECT_EQ(w.send(ui::msg::kUser + 1), 2);
    EXPECT_EQ(w.log, "derived;");

    // A button that handles its own click notification keeps it from the parent.
    struct SelfClicking : ui::Button {
        int own = 0;
        SelfClicking() {
            // Returning true keeps the click from the parent. The first click makes `own` 1 and is
            // kept; the second makes it 2, the comparison is false, and the parent's handler for
            // control 8 runs.
            onReflectedCommand(ui::bn::kClicked, [this] { return ++own == 1; });
        }
    } button;
    ASSERT_TRUE(button.create(childOf(w, ui::classname::kButton, 8, {0, 0, 50, 20})));
    ui::user::click(button);
    EXPECT_EQ(button.own, 1);
    EXPECT_EQ(w.log, "derived;");
    ui::user::click(button);  // the second time the handler lets the parent see it
    EXPECT_EQ(w.log, "derived;click8;");
    // Control id 7 with notification code 0. Derived binds nothing for 7, so the command falls
    // through to the binding made by Base.
    w.send(ui::msg::kCommand, ui::commandParam(7, 0), 0);
    EXPECT_EQ(w.log, "derived;click8;base7;");
}

TEST_F(WindowTest, PostedMessagesRunInOrderAndDieWithTheirWindow) {
    Base w;
    ASSERT_TRUE(w.create(topLevel("posts")));
    std::vector<int> seen;
    w.on(ui::msg::kUser + 2, [&](ui::WParam p, ui::LParam) {
        seen.push_back(static_cast<int>(p));
        return 0;
    });
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(ui::post(w.handle(), ui::msg::kUser + 2, static_cast<ui::WParam>(i)));
    }
    // Posting only queues: no handler has run until the messages are pumped.
    EXPECT_TRUE(seen.empty());
    ui::pumpMessages();
    EXPECT_EQ(seen, (std::vector<int>{0, 1, 2}));
    ui::WindowHandle gone = w.handle();
    // This message is still queued when the window is destroyed, so the pump must drop it and
    // `seen` stays at three entries.
    w.post(ui::msg::kUser + 2, 9);
    w.destroy();
    ui::pumpMessages();
    EXPECT_EQ(seen.size(), 3u);
    EXPECT_FALSE(ui::post(gone, ui::msg::kUser + 2, 9));
    EXPECT_EQ(ui::fromHandle(gone), nullptr);
}

TEST_F(WindowTest, TimersFireOnTheVirtualClockAndStopWithTheirWindow) {
    Base w;
    ASSERT_TRUE(w.create(topLevel("timers")));
    std::vector<std::pair<unsigned, long long>> fired;
    auto start = platform::clock::monotonic();
    w.on(ui::msg::kTimer, [&](ui::WParam id, ui::LParam) {
        fired.emplace_back(static_cast<unsigned>(id),
                           std::chrono::duration_cast<std::chrono::milliseconds>(
                               platform::clock::monotonic() - start)
                               .count());
        // Stops timer 2 from inside its own handler. Without this it would fire again at 1000 ms.
        if (id == 2) {
            w.killTimer(2);
        }
        return 0;
    });
    w.setTimer(1, 300ms);
    w.setTimer(2, 500ms);
    // Timer 1 repeats every 300 ms, at 300, 600 and 900; its next turn, 1200, lies past the end.
    // Timer 2 fires once at 500. The times are exact because the clock moves only as runFor
    // advances it.
    ui::runFor(1000ms);
    EXPECT_EQ(fired, (std::vector<std::pair<unsigned, long long>>{
                         {1, 300}, {2, 500}, {1, 600}, {1, 900}}));
    fired.clear();
    ui::WindowHandle h = w.handle();
    // Timer 1 is still running here, so an empty list afterwards shows that destroying the window
    // stopped it.
    w.destroy();
    ui::runFor(1000ms);
    EXPECT_TRUE(fired.empty());
    EXPECT_FALSE(ui::isWindow(h));
}

TEST_F(WindowTest, OtherThreadsPostAndSendThroughTheOwnersQueue) {
    Base w;
    ASSERT_TRUE(w.create(topLevel("threads")));
    std::thread::id handledOn;
    w.on(ui::msg::kUser + 3, [&](ui::WParam p, ui::LParam) {
        handledOn = std::this_thread::get_id();
        return static_cast<ui::LResult>(p * 2);
    });
    bool done = false;
    ui::LResult answer = 0;
    std::thread other([&] {
        // send() waits for the answer, which the owner's thread can give only while it handles
        // messages. The post after it therefore happens once `answer` is set.
        answer = ui::send(w.handle(), ui::msg::kUser + 3, 21);
        ui::post(w.handle(), ui::msg::kUser + 1);
    });
    // Pumps until the posted message has been logged. Joining before this would deadlock, since
    // the other thread waits in send() for this one to handle its message.
    ui::runUntil([&] { return w.log == "base;"; });
    other.join();
    done = true;
    EXPECT_TRUE(done);
    EXPECT_EQ(answer, 42);
    // The handler ran on the thread that made the window, not on the one that called send().
    EXPECT_EQ(handledOn, std::this_thread::get_id());
}

TEST_F(WindowTest, RegisteredMessagesAreStableAndDistinct) {
    ui::MessageId created = ui::registerMessage("TaskbarCreated");
    EXPECT_GE(created, 0xC000u);
    // Names are compared without regard to case, which is why the hash below runs over the
    // lower-case spelling.
    EXPECT_EQ(ui::registerMessage("taskbarcreated"), created);
    EXPECT_NE(ui::registerMessage("TaskbarMsg"), created);
    // The number comes from the name alone, so another process computes the same one.
    std::uint32_t hash = 2166136261u;
    // The 32-bit FNV-1a hash: each byte is mixed in by XOR before the multiplication, which wraps
    // in unsigned arithmetic. The cast keeps a character above 127 from being sign-extended.
    for (char c : std::string("taskbarcreated")) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 16777619u;
    }
    // The remainder is at most 0x3FFF, so the number stays within 0xC000 to 0xFFFF, the range of
    // registered messages.
    EXPECT_EQ(created, 0xC000u + hash % 0x4000u);
}

TEST_F(WindowTest, DoubleClickNeedsTheSecondPressWithinTheDoubleClickTime) {
    Base w;
    ASSERT_TRUE(w.create(topLevel("clicks")));
    std::vector<ui::MessageId> seen;
    for (ui::MessageId m : {ui::msg::kLeftButtonDown, ui::msg::kLeftButtonDoubleClick}) {
        // `m` is captured by value because the loop variable is gone when the handler runs.
        w.on(m, [&seen, m](ui::WParam, ui::LParam) {
            seen.push_back(m);
            return 0;
        });
    }
    // Four clicks. The second comes 400 ms after the first and counts as a double click. The third
    // follows at once but is a plain press, as a double click uses up both of its presses. The
    // fourth comes 600 ms later, too late to pair with the third.
    ui::user::click(w, {10, 10});
    ui::runFor(400ms);
    ui::user::click(w, {10, 10});
    ui::user::click(w, {10, 10});
    ui::runFor(600ms);
    ui::user::click(w, {10, 10});
    EXPECT_EQ(seen,
              (std::vector<ui::MessageId>{ui::msg::kLeftButtonDown, ui::msg::kLeftButtonDoubleClick,
                                          ui::msg::kLeftButtonDown, ui::msg::kLeftButtonDown}));
}

TEST_F(WindowTest, CaptionHitTestDragsTheWindowAndMouseTrackingReportsLeaveAndHover) {
    Base w;
    ASSERT_TRUE(w.create(topLevel("drag", {100, 100, 300, 250})));
    // Hit tests carry screen coordinates, so the point is converted before it is compared with the
    // 20 rows that act as the caption.
    w.on(ui::msg::kHitTest, [&](ui::WParam, ui::LParam l) {
        ui::Point p = w.screenToClient(ui::pointFromParam(l));
        return p.y < 20 ? ui::hit::kCaption : ui::hit::kClient;
    });
    // The press at y = 10 is in the caption, so the window follows the mouse by (30, 15), from
    // (100, 100) to (130, 115).
    ui::user::drag(w, {50, 10}, {80, 25});
    EXPECT_EQ(w.rect().topLeft(), (ui::Point{130, 115}));
    ui::user::drag(w, {50, 60}, {90, 90});  // below the caption: no move
    EXPECT_EQ(w.rect().topLeft(), (ui::Point{130, 115}));

    int leaves = 0;
    int hovers = 0;
    w.on(ui::msg::kMouseLeave, [&](ui::WParam, ui::LParam) {
        ++leaves;
        return 0;
    });
    w.on(ui::msg::kMouseHover, [&](ui::WParam, ui::LParam) {
        ++hovers;
        return 0;
    });
    ui::user::moveMouse(w, {40, 40});
    // Asks for both the leave and the hover report, with 400 ms of rest needed for a hover.
    w.trackMouse(true, true, 400ms);
    ui::runFor(300ms);
    ui::user::moveMouse(w, {41, 40});  // moving restarts the hover time
    // 600 ms have passed since tracking began but only 300 since the last move, so no hover is
    // due. The next 200 ms bring the rest to 500 and the hover is reported once.
    ui::runFor(300ms);
    EXPECT_EQ(hovers, 0);
    ui::runFor(200ms);
    EXPECT_EQ(hovers, 1);
    ui::user::leave(w);
    // The first leave ends the tracking, so the second is not reported.
    ui::user::leave(w);
    EXPECT_EQ(leaves, 1);
}

TEST_F(WindowTest, WindowsAreFoundByTitleAndActivationIsReported) {
    Base a;
    Base b;
    ASSERT_TRUE(a.create(topLevel("Alpha")));
    ASSERT_TRUE(b.create(topLevel("Beta")));
    EXPECT_EQ(ui::findWindow("Beta"), &b);
    // Titles are matched with their case, unlike registered message names.
    EXPECT_EQ(ui::findWindow("beta"), nullptr);
    std::vector<int> states;
    a.on(ui::msg::kActivate, [&](ui::WParam active, ui::LParam) {
        states.push_back(static_cast<int>(active));
        return 0;
    });
    ui::user::activate(a);
    ui::user::switchToOtherApplication();
    ui::user::activate(a);
    // The first parameter is 1 when the window becomes active and 0 when it loses activation to
    // another application.
    EXPECT_EQ(states, (std::vector<int>{1, 0, 1}));
    EXPECT_TRUE(a.isActive());
}

// Another thread makes, renames and destroys its windows while this one looks them up: the
// look-up must not read a window that is going away.
TEST_F(WindowTest, WindowsAreFoundWhileAnotherThreadMakesAndDestroysThem) {
    // Written by this thread and read by the other, so it must be atomic.
    std::atomic<bool> stop{false};
    std::thread maker([&] {
        while (!stop) {
            auto w = std::make_unique<Base>();
            w->create(topLevel("Churn"));
            w->setText("Churned");
            w->destroy();
        }
    });
    Base mine;
    ASSERT_TRUE(mine.create(topLevel("Mine")));
    for (int i = 0; i < 20000; ++i) {
        // The results are ignored: the other thread's window may or may not exist at this moment.
        // Only "Mine" has an answer that can be checked.
        ui::findWindow("Churned");
        ui::findWindow("Churn", "TestWindow");
        EXPECT_EQ(ui::findWindow("Mine"), &mine);
    }
    // Must be set before the join, or the maker would loop for ever.
    stop = true;
    maker.join();
}

// A window that paints its whole client area in one colour.
class Painter : public ui::Window {
  public:
    ui::Color colour = ui::rgb(255, 0, 0);

  protected:
    // Fills everything each time, so when only a part changes colour, it is the update rectangle
    // that limited the drawing and not this method.
    void paint(ui::DeviceContext& dc) override { dc.fill(clientRect(), colour); }
};

TEST_F(WindowTest, AnInvalidatedRectangleRepaintsThatPartOnly) {
    Painter w;
    ASSERT_TRUE(w.create(topLevel("Painter")));  // client 200 x 150
    ui::pumpMessages();
    const ui::Color before = w.colour;
    // Changing the colour without a full repaint makes the repainted pixels tell themselves apart
    // from the old ones.
    w.colour = ui::rgb(0, 0, 255);
    w.invalidate(ui::Rect{10, 10, 30, 20}, false);
    w.invalidate(ui::Rect{50, 40, 60, 45}, false);
    w.invalidate(ui::Rect{300, 300, 400, 400}, false);  // outside the client area: nothing
    // Pending rectangles are merged into the one rectangle that encloses them: {10, 10, 30, 20}
    // and {50, 40, 60, 45} give {10, 10, 60, 45}.
    EXPECT_EQ(w.updateRect(), (ui::Rect{10, 10, 60, 45}));
    ui::pumpMessages();
    EXPECT_FALSE(w.paintPending());
    EXPECT_EQ(w.updateRect(), ui::Rect{});
    // (35, 30) lies in neither rectangle but inside the enclosing one, so it is repainted. Right
    // and bottom edges are exclusive: (59, 44) is painted and (60, 44) is not.
    for (auto [x, y, painted] : {std::tuple{10, 10, true}, {59, 44, true}, {35, 30, true},
                                 {9, 10, false}, {60, 44, false}, {100, 100, false}}) {
        EXPECT_EQ(w.surface().pixel(x, y), painted ? w.colour : before) << x << "," << y;
    }
    // A rectangle past the edge is cut to the client area; the whole area wins over a part.
    w.invalidate(ui::Rect{190, 140, 260, 200}, false);
    EXPECT_EQ(w.updateRect(), (ui::Rect{190, 140, 200, 150}));
    w.invalidate(false);
    w.invalidate(ui::Rect{0, 0, 5, 5}, false);
    EXPECT_EQ(w.updateRect(), w.clientRect());
    w.colour = ui::rgb(0, 128, 0);
    ui::pumpMessages();
    EXPECT_EQ(w.surface().pixel(100, 100), w.colour);
}

// A paint asked for while a window cannot be seen waits for it to show: a hidden top-level
// window, and a control in a box on a hidden page, as a sheet's later pages
// are.
TEST_F(WindowTest, APaintAskedForWhileHiddenHappensWhenTheWindowShows) {
    Painter top;
    ui::CreateParams params = topLevel("Hidden");
    params.style &= ~ui::style::kVisible;
    ASSERT_TRUE(top.create(params));
    top.invalidate(true);
    ui::pumpMessages();
    // Pumping does not paint a hidden window, and the request is kept rather than dropped.
    EXPECT_TRUE(top.paintPending());

    Painter sheet;
    ASSERT_TRUE(sheet.create(topLevel("Sheet")));
    ui::Window page;
    ASSERT_TRUE(page.create(childOf(sheet, "Page", 1, {0, 0, 100, 100}, 0)));
    // Only the page is hidden. The box and the control keep their own visible style, so the
    // control's paint has to wait because of an ancestor two levels up.
    page.show(ui::Show::Hide);
    ui::Window box;
    ASSERT_TRUE(box.create(childOf(page, "Box", 2, {0, 0, 80, 80})));
    Painter control;
    ASSERT_TRUE(control.create(childOf(box, "Control", 3, {10, 10, 50, 30})));
    control.colour = ui::rgb(0, 0, 255);
    ui::pumpMessages();
    EXPECT_TRUE(control.paintPending());

    top.show(ui::Show::Normal);
    // Showing the page is enough to release the control's paint; nothing invalidates the control
    // again.
    page.show(ui::Show::Normal);
    ui::pumpMessages();
    ASSERT_FALSE(top.paintPending());
    EXPECT_EQ(top.surface().pixel(5, 5), top.colour);
    ASSERT_FALSE(control.paintPending());
    EXPECT_EQ(control.surface().pixel(5, 5), control.colour);
}

}  // namespace
