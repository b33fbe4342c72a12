// The main sheet opened on a temporary machine, as an interactive start shows it, for tests
// that drive the sheet, its pages and dialogs through the window model.
#pragma once

#include <memory>
#include <string>

#include "platform/registry.h"
#include "platform/testing/user_input.h"
#include "platform/ui/controls/tab_control.h"
#include "platform/ui/message_queue.h"
#include "platform/ui/sheet.h"
#include "platform/ui/tray.h"
#include "shred_fixture.h"
#include "wipewell/main_sheet.h"

namespace wipewell::testing {

class SheetTest : public ShredTest {
  protected:
    ~SheetTest() override {
        app_.m_pSheet.reset();
        app_.m_pMainSheet = nullptr;
        platform::ui::tray::reset();
    }

    // Opens the sheet (visible) and lets its first posted messages run.
    CMyPropertySheet& OpenSheet() {
        app_.m_pSheet = std::make_unique<CMyPropertySheet>(app_);
        EXPECT_TRUE(app_.m_pSheet->createModeless(nullptr, true));
        platform::ui::pumpMessages();
        return *app_.m_pSheet;
    }

    CMyPropertySheet& Sheet() { return *app_.m_pSheet; }

    // Shows page `index` as a click on its tab does.
    platform::ui::PropertyPage& ShowPage(int index) {
        Sheet().tabs()->choose(index);
        platform::ui::pumpMessages();
        return *Sheet().page(index);
    }

    void Click(platform::ui::Window& dialog, unsigned controlId) {
        platform::ui::Window* control = dialog.item(controlId);
        ASSERT_NE(control, nullptr) << controlId;
        platform::ui::user::click(*control);
    }

    void WriteLanguage(const std::string& name, const std::string& entries) {
        machine_.writeFile("C:\\Prog\\Lang\\" + name + ".ini",
                          "[Grellon Language Pack]\r\n" + entries);
    }

    static platform::registry::Key Profile() {
        return platform::registry::root(platform::registry::Root::CurrentUser)
            .create("Software\\Quorvane Grellon\\Shredder");
    }
};

}  // namespace wipewell::testing
