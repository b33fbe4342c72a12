// The anonymous surfer's pages and dialogs, in each language it ships (its language files and
// the texts built into it), laid out as the X11 display lays them out: no caption of a static
// text or a button is cut.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/testing/temp_machine.h"
#include "platform/testing/texts_fit.h"
#include "platform/testing/ui_test_support.h"
#include "platform/ui/message_queue.h"
#include "platform/ui/resources.h"
#include "veilproxy/events_page.h"
#include "veilproxy/resources.h"
#include "veilproxy/settings_page.h"
#include "veilproxy/sites_page.h"
#include "veilproxy/tabs.h"
#include "veilproxy/text_table.h"
#include "veilproxy/trace_page.h"
#include "veilproxy/wipe_page.h"

namespace {

namespace ui = platform::ui;
namespace pt = platform::testing;
using namespace veilproxy;

constexpr const char* kFolder = "C:\\Program Files\\Quorvane\\Anonymous Surfer";

using TextsFitTest = uitest::UiTest;

TEST_F(TextsFitTest, NoCaptionIsCut) {
    pt::OnX11Display display;
    if (!display.available()) {
        GTEST_SKIP() << "Xvfb is not installed";
    }
    pt::TempMachine machine;
    ui::resources().setImageFolder(QV_BITMAPS);
    LoadSkinBitmaps();
    RegisterTabClasses();
    RegisterSurferResources();
    std::vector<std::string> languages{""};
    std::filesystem::create_directories(machine.host(std::string(kFolder) + "\\Language"));
    for (const auto& entry : std::filesystem::directory_iterator(QV_VEILPROXY_DATA "/Language")) {
        std::filesystem::copy_file(
            entry.path(),
            machine.host(std::string(kFolder) + "\\Language") / entry.path().filename());
        if (entry.path().extension() == ".ini") {
            languages.push_back(entry.path().stem().string());
        }
    }
    CSurferContext context;
    context.programFolder = kFolder;
    const EventRecord event{proxyengine::ProxyEventType::EVENT_USER_INFO_BLOCKED, "b.example",
                            "GET http://b.example/ HTTP/1.1", 0, "GET / HTTP/1.1\n", ""};
    for (const std::string& language : languages) {
        SCOPED_TRACE(language.empty() ? "built-in texts" : language);
        Texts().Apply(kFolder, language);
        ui::DialogTemplate t;
        t.caption = "Main";
        t.size = {420, 320};
        ui::Dialog main(t);
        ASSERT_TRUE(main.createModeless());
        main.show(ui::Show::Normal);
        const std::vector<std::pair<const char*, std::function<std::unique_ptr<ui::Dialog>()>>>
            pages = {
                {"Sites", [&] { return std::make_unique<CSitesPage>(context); }},
                {"Events", [&] { return std::make_unique<CEventsPage>(context); }},
                {"Trace", [&] { return std::make_unique<CTracePage>(); }},
                {"Wipe", [&] { return std::make_unique<CWipePage>(context.options); }},
                {"Options", [&] { return std::make_unique<CSettingsPage>(context); }},
            };
        for (const auto& [name, make] : pages) {
            SCOPED_TRACE(name);
            std::unique_ptr<ui::Dialog> page = make();
            ASSERT_TRUE(page->createChild(&main));
            page->show(ui::Show::Normal);
            pt::expectTextsFit(main);
            page->destroy();
        }
        const std::vector<std::pair<const char*, std::function<std::unique_ptr<ui::Dialog>()>>>
            dialogs = {
                {"blocking options", [&] { return std::make_unique<CBlockingOptionsDlg>(&main); }},
                {"event information", [&] { return std::make_unique<CEventInfoDlg>(event, &main); }},
                {"event details", [&] { return std::make_unique<CEventDetailsDlg>(event, &main); }},
            };
        for (const auto& [name, make] : dialogs) {
            SCOPED_TRACE(name);
            std::unique_ptr<ui::Dialog> dialog = make();
            ASSERT_TRUE(dialog->createModeless(&main));
            pt::expectTextsFit(*dialog);
            dialog->destroy();
        }
        main.destroy();
    }
}

}  // namespace
