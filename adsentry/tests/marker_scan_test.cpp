// The popup-marker scan over the top-level windows and the counter window.
#include "running_app.h"

namespace adsentry::testing {
namespace {

namespace ui = platform::ui;

using Kind = ui::HostCall::Kind;

// Held as a std::string so that it can be joined to literals when the titles are built.
const std::string kMarker(kPopupMarker);

class MarkerScan : public RunningApp {
  protected:
    // Lists the files played so far, oldest first, from the recorded PlaySound calls. The number
    // of entries is also the number of plays.
    std::vector<std::string> Sounds() {
        std::vector<std::string> files;
        for (const ui::HostCall& call : host_.callsOf(Kind::PlaySound)) {
            files.push_back(call.text);
        }
        return files;
    }
};

// Four markers are spread over two titles and each tick takes one away. After tick 1 the first
// title keeps two, after tick 3 it is plain "Offer", and tick 4 clears the second window's title.
TEST_F(MarkerScan, EachMarkerCountsOncePlaysTheSoundAndLeavesTheTitle) {
    Run({[&] {
             ui::Window& first = BrowserWindow("Offer" + kMarker + kMarker + kMarker);
             ui::Window& second = BrowserWindow(kMarker);
             // One marker a tick, the first window first.
             ui::runFor(ui::Duration(1));
             EXPECT_EQ(app_->m_blockedPopups, "1");
             EXPECT_EQ(first.text(), "Offer" + kMarker + kMarker);
             ui::runFor(ui::Duration(2));
             EXPECT_EQ(app_->m_blockedPopups, "3");
             EXPECT_EQ(first.text(), "Offer");
             EXPECT_EQ(second.text(), kMarker);
             ui::runFor(ui::Duration(1));
             EXPECT_EQ(second.text(), "");  // a title of the marker alone becomes empty
             EXPECT_EQ(app_->m_blockedPopups, "4");
             EXPECT_EQ(Sounds(), std::vector<std::string>(4, File("PopUp.wav")));
             CPopupCounterWnd& counter = *app_->CounterWindow();
             EXPECT_TRUE(counter.isShown());
             EXPECT_TRUE(counter.isTopMost());
             EXPECT_EQ(counter.itemText(IDC_COUNTER_COUNT), "4");
             EXPECT_EQ(counter.itemText(IDC_COUNTER_CAPTION), "popups have been caught");
         },
         [&] { BrowsersClosed(); }});
    // The count is stored when the program ends, so the next start can go on from it.
    EXPECT_EQ(ProductKey().getString("Blocked Popups"), "4");
}

// "many" is not a number and counts as 0, so a single marker brings the count to "1". The second
// tick finds the marker gone and adds nothing.
TEST_F(MarkerScan, WithoutTheSoundTheCountStillMovesAndBadCountsStartAtZero) {
    ProductKey().setString("Blocked Popups", "many");
    // The line is appended to the existing text, so the settings already in the file stay in
    // force.
    machine_.writeFile(File("QVINI.ini"),
                      machine_.readFile(File("QVINI.ini")) + "PlayWave=0\r\n");
    Run({[&] {
             BrowserWindow("Page" + kMarker);
             ui::runFor(ui::Duration(2));
             EXPECT_EQ(app_->m_blockedPopups, "1");
             EXPECT_TRUE(Sounds().empty());
             EXPECT_TRUE(app_->CounterWindow()->isShown());
         },
         [&] { BrowsersClosed(); }});
}

TEST_F(MarkerScan, TheCounterWindowSlidesAwayAfterFiveSeconds) {
    // The screen size is shared by the whole test process, so the old one is kept here and put
    // back at the end.
    const ui::Size screen = ui::screenSize();
    ui::setScreenSize({800, 600});
    Run({[&] {
             CPopupCounterWnd& counter = *app_->CounterWindow();
             const ui::Point corner = counter.Position();
             // The window sits flush in the lower right corner: left edge plus width gives 800,
             // top edge plus height gives 600.
             EXPECT_EQ(corner.x + counter.rect().width(), 800);
             EXPECT_EQ(corner.y + counter.rect().height(), 600);
             ChooseFromTray(ID_TRAY_SHOW_COUNTER);
             EXPECT_TRUE(counter.isShown());
             // Stops 10 ms short of the five seconds, when the window must not have moved yet.
             ui::runFor(ui::Duration(4990));
             EXPECT_TRUE(counter.isShown());
             EXPECT_EQ(counter.rect().left, corner.x);
             // Then it moves one pixel each 10 ms until its left edge is off the screen.
             for (int i = 0; i < 10000 && counter.isShown(); ++i) {
                 ui::runFor(ui::Duration(10));
             }
             EXPECT_FALSE(counter.isShown());
             // It slides to the right only: the left edge ends at the screen width and the top
             // edge is unchanged.
             EXPECT_EQ(counter.rect().left, 800);
             EXPECT_EQ(counter.rect().top, corner.y);
             // Shown again, it is back in its corner.
             ChooseFromTray(ID_TRAY_SHOW_COUNTER);
             EXPECT_EQ(counter.rect().left, corner.x);
         },
         [&] { BrowsersClosed(); }});
    ui::setScreenSize(screen);
}

}  // namespace
}  // namespace adsentry::testing
