// Every window of the popup blocker, in each language it ships (its language file and the texts
// built into it), laid out as the X11 display lays it out: no caption of a static text or a
// button is cut.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "adsentry/about_dlg.h"
#include "adsentry/browser_app.h"
#include "adsentry/proxy_setting_sheet.h"
#include "adsentry/tray_notice_dlg.h"
#include "platform/testing/texts_fit.h"
#include "running_app.h"

namespace adsentry::testing {
namespace {

namespace ui = platform::ui;
namespace pt = platform::testing;

using TextsFit = RunningApp;

TEST_F(TextsFit, NoCaptionIsCut) {
    pt::OnX11Display display;
    if (!display.available()) {
        GTEST_SKIP() << "Xvfb is not installed";
    }
    // RunningApp lays down the language file the blocker ships; another name has no file.
    for (const char* language : {"English", "None"}) {
        SCOPED_TRACE(language);
        ProductKey().setString("Language", language);
        MakeApp();
        Run({[&] {
                 ChooseFromTray(ID_TRAY_SHOW);
                 for (int page = 0; page < Sheet().pageCount(); ++page) {
                     SCOPED_TRACE(page);
                     Sheet().setActivePage(page);
                     pt::expectTextsFit(Sheet());
                 }
                 {
                     CAboutDlg about(*app_, &Sheet());
                     ASSERT_TRUE(about.createModeless(&Sheet()));
                     pt::expectTextsFit(about);
                     about.destroy();
                 }
                 {
                     CTrayNoticeDlg notice(*app_);
                     ASSERT_TRUE(notice.createModeless(&Sheet()));
                     pt::expectTextsFit(notice);
                     notice.destroy();
                 }
                 if (CPopupCounterWnd* counter = app_->CounterWindow()) {
                     pt::expectTextsFit(*counter);
                     counter->show(ui::Show::Hide);
                 }
                 {
                     CAdsentryProxyConfig config(*app_);
                     CProxySettingSheet wizard(config, &Sheet());
                     wizard.SetMode = 1;
                     ASSERT_TRUE(wizard.createModeless(&Sheet()));
                     for (int page = 0; page < wizard.pageCount(); ++page) {
                         SCOPED_TRACE("wizard page " + std::to_string(page));
                         wizard.setActivePage(page);
                         pt::expectTextsFit(wizard);
                     }
                     wizard.destroy();
                 }
                 BrowsersClosed();
             }});
    }
}

}  // namespace
}  // namespace adsentry::testing
