// The popup-marker scan over the top-level windows and the counter window.
#include "running_app.h"

namespace adsentry::testing {
namespace {

namespace ui = platform::ui;

using Kind = ui::HostCall::Kind;

const std::string kMarker(kPopupMarker);

class MarkerScan : public RunningApp {
  protected:
    std::vector<std::string> sounds() {
        std::vector<std::string> files;
        for (const ui::HostCall& call : host.callsOf(Kind::PlaySound)) {
            files.push_back(call.text);
        }
        return files;
    }
};

TEST_F(MarkerScan, EachMarkerCountsOncePlaysTheSoundAndLeavesTheTitle) {
    run({[&] {
             ui::Window& first = browserWindow("Offer" + kMarker + kMarker + kMarker);
             ui::Window& second = browserWindow(kMarker);
             // One marker a tick, the first window first.
             ui::runFor(ui::Duration(1));
             EXPECT_EQ(app->m_blockedPopups, "1");
             EXPECT_EQ(first.text(), "Offer" + kMarker + kMarker);
             ui::runFor(ui::Duration(2));
             EXPECT_EQ(app->m_blockedPopups, "3");
             EXPECT_EQ(first.text(), "Offer");
             EXPECT_EQ(second.text(), kMarker);
             ui::runFor(ui::Duration(1));
             EXPECT_EQ(second.text(), "");  // a title of the marker alone becomes empty
             EXPECT_EQ(app->m_blockedPopups, "4");
             EXPECT_EQ(sounds(), std::vector<std::string>(4, file("PopUp.wav")));
             CPopupCounterWnd& counter = *app->CounterWindow();
             EXPECT_TRUE(counter.isShown());
             EXPECT_TRUE(counter.isTopMost());
             EXPECT_EQ(counter.itemText(IDC_COUNTER_COUNT), "4");
             EXPECT_EQ(counter.itemText(IDC_COUNTER_CAPTION), "popups have been caught");
         },
         [&] { browsersClosed(); }});
    EXPECT_EQ(productKey().getString("Blocked Popups"), "4");
}

TEST_F(MarkerScan, WithoutTheSoundTheCountStillMovesAndBadCountsStartAtZero) {
    productKey().setString("Blocked Popups", "many");
    machine.writeFile(file("QVINI.ini"),
                      machine.readFile(file("QVINI.ini")) + "PlayWave=0\r\n");
    run({[&] {
             browserWindow("Page" + kMarker);
             ui::runFor(ui::Duration(2));
             EXPECT_EQ(app->m_blockedPopups, "1");
             EXPECT_TRUE(sounds().empty());
             EXPECT_TRUE(app->CounterWindow()->isShown());
         },
         [&] { browsersClosed(); }});
}

TEST_F(MarkerScan, TheCounterWindowSlidesAwayAfterFiveSeconds) {
    const ui::Size screen = ui::screenSize();
    ui::setScreenSize({800, 600});
    run({[&] {
             CPopupCounterWnd& counter = *app->CounterWindow();
             const ui::Point corner = counter.Position();
             EXPECT_EQ(corner.x + counter.rect().width(), 800);
             EXPECT_EQ(corner.y + counter.rect().height(), 600);
             chooseFromTray(ID_TRAY_SHOW_COUNTER);
             EXPECT_TRUE(counter.isShown());
             ui::runFor(ui::Duration(4990));
             EXPECT_TRUE(counter.isShown());
             EXPECT_EQ(counter.rect().left, corner.x);
             // Then it moves one pixel each 10 ms until its left edge is off the screen.
             for (int i = 0; i < 10000 && counter.isShown(); ++i) {
                 ui::runFor(ui::Duration(10));
             }
             EXPECT_FALSE(counter.isShown());
             EXPECT_EQ(counter.rect().left, 800);
             EXPECT_EQ(counter.rect().top, corner.y);
             // Shown again, it is back in its corner.
             chooseFromTray(ID_TRAY_SHOW_COUNTER);
             EXPECT_EQ(counter.rect().left, corner.x);
         },
         [&] { browsersClosed(); }});
    ui::setScreenSize(screen);
}

}  // namespace
}  // namespace adsentry::testing
