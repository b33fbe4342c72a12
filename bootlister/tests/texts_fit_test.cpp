// Every form of the startup manager, in each language it ships, laid out as the X11 display
// lays it out: no caption of a label or a button is cut.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "bootlister/about_form.h"
#include "bootlister/add_task_form.h"
#include "bootlister/form_templates.h"
#include "bootlister/main_form.h"
#include "fixture.h"
#include "platform/app_settings.h"
#include "platform/testing/scripted_user.h"
#include "platform/testing/texts_fit.h"
#include "platform/testing/ui_test_support.h"
#include "platform/testing/user_input.h"
#include "platform/ui/message_queue.h"
#include "platform/ui/window_table.h"

namespace bootlister {
namespace {

namespace ui = platform::ui;
namespace pt = platform::testing;
using testing::kProgramFolder;

using TextsFitTest = uitest::UiTest;

TEST_F(TextsFitTest, NoCaptionIsCut) {
    pt::OnX11Display display;
    if (!display.available()) {
        GTEST_SKIP() << "Xvfb is not installed";
    }
    for (const auto& pack : std::filesystem::directory_iterator(QV_DATA_DIR "/bootlister/Lang")) {
        if (pack.path().extension() != ".ini") {
            continue;
        }
        SCOPED_TRACE(pack.path().filename().string());
        testing::Machine machine;
        const std::filesystem::path lang =
            machine.Temp().host(std::string(kProgramFolder) + "\\Lang");
        std::filesystem::create_directories(lang);
        for (const auto& file :
             std::filesystem::directory_iterator(QV_DATA_DIR "/bootlister/Lang")) {
            std::filesystem::copy_file(file.path(), lang / file.path().filename());
        }
        platform::app_settings::write("Verdimar", "Language", "Name",
                                      pack.path().filename().string());
        machine.PlantNineSources();
        frmMain main(kProgramFolder);
        ASSERT_TRUE(main.load());
        pt::expectTextsFit(main);
        ui::user::chooseMenuCommand(main, menu_ids::About);
        auto* about = dynamic_cast<frmAbout*>(ui::activeWindow());
        ASSERT_NE(about, nullptr);
        pt::expectTextsFit(*about);
        ui::user::click(*about->control("cmdOk"));
        {
            pt::ScriptedUser user({[&] {
                auto* addTask = dynamic_cast<frmAddTask*>(ui::activeWindow());
                ASSERT_NE(addTask, nullptr);
                pt::expectTextsFit(*addTask);
                ui::user::click(*addTask->control("cmdCancel"));
            }});
            ui::user::click(*main.control("cmdAddTask"));
        }
        main.unload();
        ui::pumpMessages();
    }
}

}  // namespace
}  // namespace bootlister
