// Every window of the connection tuner, in each language it ships (its language files and the
// texts built into it), laid out as the X11 display lays it out: no caption of a static text or
// a button is cut. The wizard is walked on both families, through the modem page.
#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "linktuner/resource.h"
#include "linktuner/tuner_dlg.h"
#include "linktuner/tuning_wizard.h"
#include "platform/testing/scripted_user.h"
#include "platform/testing/temp_machine.h"
#include "platform/testing/texts_fit.h"
#include "platform/testing/ui_test_support.h"
#include "platform/testing/user_input.h"
#include "platform/ui/message_queue.h"
#include "platform/ui/resources.h"
#include "registry_fixtures.h"

namespace linktuner {
namespace {

namespace ui = platform::ui;
namespace pt = platform::testing;
namespace versions = platform::machine::versions;

class TextsFitTest : public uitest::UiTest {
  protected:
    // The tuner on a fresh machine of `family` with its shipped language files, the language
    // `language` chosen ("" for one without a file: the texts built in), then: the main window,
    // the About box, and the wizard walked to its last page.
    void CheckWindows(WindowsFamily family, const std::string& language) {
        pt::TempMachine machine(family == WindowsFamily::Windows9x ? versions::windows98()
                                                                    : versions::windowsXp());
        ui::resources().setImageFolder(std::string(QV_LINKTUNER_DATA) + "/Bitmaps");
        testing::LayDownRegistry(family, {.modems = {testing::ModemProperties(115200)}});
        std::filesystem::create_directories(machine.host(std::string(testing::kAppPath) + "\\Lang"));
        for (const auto& entry : std::filesystem::directory_iterator(QV_LINKTUNER_DATA "/Lang")) {
            std::filesystem::copy_file(
                entry.path(),
                machine.host(std::string(testing::kAppPath) + "\\Lang") / entry.path().filename());
        }
        CTunerApp app;
        app.ReadSettings();
        app.Language = language.empty() ? "None" : language;
        app.DetermineOsFamily();
        CTunerDlg main(app);
        ASSERT_TRUE(main.createModeless());
        app.m_pMainWnd = &main;
        pt::expectTextsFit(main);
        {
            CTunerAboutDlg about(app, &main);
            ASSERT_TRUE(about.createModeless(&main));
            pt::expectTextsFit(about);
            about.destroy();
        }
        // Set opens the wizard; each page is looked at, then Next, Cancel on the last.
        std::deque<std::function<void()>> steps;
        const int pages = family == WindowsFamily::Windows9x ? 7 : 8;
        for (int i = 0; i < pages; ++i) {
            steps.emplace_back([&app, i, pages] {
                SCOPED_TRACE(app.m_pWizard->text());
                pt::expectTextsFit(*app.m_pWizard);
                ui::user::click(*app.m_pWizard->button(i + 1 < pages ? ui::id::kNext
                                                                     : ui::id::kCancel));
            });
        }
        pt::ScriptedUser user(std::move(steps));
        ui::user::click(*main.item(IDC_SET_SETTINGS));
        EXPECT_EQ(app.m_pWizard, nullptr) << "the wizard was not walked to its end";
        app.m_pMainWnd = nullptr;
    }
};

TEST_F(TextsFitTest, NoCaptionIsCut) {
    pt::OnX11Display display;
    if (!display.available()) {
        GTEST_SKIP() << "Xvfb is not installed";
    }
    std::vector<std::string> languages{""};
    for (const auto& entry : std::filesystem::directory_iterator(QV_LINKTUNER_DATA "/Lang")) {
        if (entry.path().extension() == ".ini") {
            languages.push_back(entry.path().stem().string());
        }
    }
    for (WindowsFamily family : {WindowsFamily::WindowsNt, WindowsFamily::Windows9x}) {
        for (const std::string& language : languages) {
            SCOPED_TRACE((family == WindowsFamily::Windows9x ? "Windows 98, " : "Windows XP, ") +
                         (language.empty() ? std::string("built-in texts") : language));
            CheckWindows(family, language);
        }
    }
}

}  // namespace
}  // namespace linktuner
