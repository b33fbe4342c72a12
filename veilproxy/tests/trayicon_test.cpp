// The surfer's tray icon on the virtual clock: clicks, double clicks, blinking, failures.
#include <gtest/gtest.h>

#include "platform/testing/ui_test_support.h"
#include "platform/ui/desktop.h"
#include "platform/ui/dialog.h"
#include "platform/ui/message_queue.h"
#include "platform/ui/resources.h"
#include "platform/ui/tray.h"
#include "platform/ui/window_table.h"
#include "veilproxy/trayicon.h"

namespace ui = platform::ui;
using namespace std::chrono_literals;
using veilproxy::CTrayIcon;

namespace {

class TrayIconTest : public uitest::UiTest {
  protected:
    TrayIconTest() {
        module_.addBitmap(0, ui::Bitmap());  // keeps the module non-empty
        CTrayIcon::AddCallback(ui::msg::kLeftButtonDoubleClick,
                               [this](ui::WParam, ui::LParam) { events_.push_back("double"); });
        CTrayIcon::AddCallback(ui::msg::kRightButtonUp,
                               [this](ui::WParam, ui::LParam) { events_.push_back("menu"); });
    }
    ~TrayIconTest() override { CTrayIcon::RemoveCallbacks(); }

    void TrayClick(CTrayIcon& icon, ui::MessageId mouse) {
        ASSERT_TRUE(ui::tray::click(icon.Window(), veilproxy::kTrayIconId, mouse));
    }

    ui::ResourceModule module_;
    std::vector<std::string> events_;
};

TEST_F(TrayIconTest, DoubleClickDeliversOnlyTheDoubleClickCallback) {
    CTrayIcon icon(&module_, 1, 1);
    icon.SetFrame(0, 0, 128, 500);
    ASSERT_TRUE(icon.Update(0, 0));
    CTrayIcon::AddCallback(ui::msg::kLeftButtonDown,
                           [this](ui::WParam, ui::LParam) { events_.push_back("single"); });
    TrayClick(icon, ui::msg::kLeftButtonDown);
    ui::runFor(100ms);
    TrayClick(icon, ui::msg::kLeftButtonDoubleClick);
    ui::runFor(2000ms);
    EXPECT_EQ(events_, (std::vector<std::string>{"double"}));
}

TEST_F(TrayIconTest, SingleClickWaitsForTheDoubleClickTimePlus25Ms) {
    CTrayIcon icon(&module_, 1, 1);
    ASSERT_TRUE(icon.Update(0, 0));
    TrayClick(icon, ui::msg::kLeftButtonDown);
    ui::runFor(2000ms);
    EXPECT_TRUE(events_.empty());  // no callback for a single click: nothing happens
    CTrayIcon::AddCallback(ui::msg::kLeftButtonDown,
                           [this](ui::WParam, ui::LParam) { events_.push_back("single"); });
    TrayClick(icon, ui::msg::kLeftButtonDown);
    TrayClick(icon, ui::msg::kRightButtonUp);  // delivered at once, whatever is pending
    EXPECT_EQ(events_, (std::vector<std::string>{"menu"}));
    ui::runFor(ui::doubleClickTime() + 24ms);
    EXPECT_EQ(events_.size(), 1u);
    ui::runFor(1ms);
    EXPECT_EQ(events_, (std::vector<std::string>{"menu", "single"}));
}

TEST_F(TrayIconTest, UpdateAddsOnceThenModifiesWithTheBalloonEachTime) {
    CTrayIcon icon(&module_, 1, 1);
    ui::tray::clearHistory();
    icon.Update(0, 0);
    icon.Update(0, 0);
    auto history = ui::tray::history();
    ASSERT_EQ(history.size(), 2u);
    EXPECT_EQ(history[0].action, ui::TrayAction::Add);
    EXPECT_EQ(history[1].action, ui::TrayAction::Modify);
    for (const auto& h : history) {
        EXPECT_EQ(h.record.balloonText, "Welcome to Quorvane Anonymous Surfer...");
        EXPECT_EQ(h.record.tip, "Quorvane Anonymous Surfer");
        EXPECT_EQ(h.record.callbackMessage, veilproxy::WM_TRAY_NOTIFY);
    }
}

TEST_F(TrayIconTest, AFailedAddIsAddedAgainLater) {
    CTrayIcon icon(&module_, 1, 1);
    ui::tray::failNext(1);
    EXPECT_FALSE(icon.Update(0, 0));
    EXPECT_FALSE(icon.IsAdded());
    EXPECT_TRUE(icon.Update(0, 0));
    EXPECT_TRUE(ui::tray::find(icon.Window(), 1).has_value());
}

TEST_F(TrayIconTest, OneFramePerRowStillBlinks) {
    CTrayIcon icon(&module_, 1, 1);
    EXPECT_EQ(icon.FramesPerRow(), 2);
    icon.SetFrame(0, 0, 128, 500);
    icon.Update(0, 3);
    std::vector<std::string> shown;
    for (int i = 0; i < 4; ++i) {
        ui::runFor(500ms);
        auto entry = ui::tray::find(icon.Window(), 1);
        ASSERT_TRUE(entry.has_value());
        shown.push_back(entry->record.icon ? entry->record.icon->name() : "none");
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"blank", "none", "blank", "none"}));
    ui::WindowHandle window = icon.Window();
    icon.RemoveIcon();
    EXPECT_FALSE(ui::tray::find(window, 1).has_value());
}

TEST_F(TrayIconTest, RemovingTheIconStopsTheFrameTimerOfACallersWindow) {
    ui::DialogTemplate t;
    t.size = {10, 10};
    ui::Dialog owner(t);
    ASSERT_TRUE(owner.createModeless());
    int ticks = 0;
    owner.on(ui::msg::kTimer, [&ticks](ui::WParam, ui::LParam) {
        ++ticks;
        return 0;
    });
    CTrayIcon icon(&module_, 1, 1, owner.handle());
    icon.SetFrame(0, 0, 128, 500);
    icon.Update(0, 3);
    ui::runFor(600ms);
    EXPECT_EQ(ticks, 1);
    icon.RemoveIcon();
    ui::runFor(2s);
    EXPECT_EQ(ticks, 1);
}

TEST_F(TrayIconTest, DeletingTheObjectDestroysItsHiddenWindow) {
    ui::WindowHandle window;
    {
        CTrayIcon icon(&module_, 1, 1);
        window = icon.Window();
        icon.Update(0, 0);
        EXPECT_EQ(ui::fromHandle(window)->className(), "SS_Wnd");
    }
    EXPECT_FALSE(ui::isWindow(window));
    EXPECT_FALSE(ui::tray::find(window, 1).has_value());
    EXPECT_FALSE(ui::post(window, veilproxy::WM_TRAY_NOTIFY, 1, ui::msg::kRightButtonUp));
}

}  // namespace
