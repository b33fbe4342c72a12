// Every window of the shredder, in each language it ships (its language file and the texts
// built into it), laid out as the X11 display lays it out: no caption of a static text or a
// button is cut.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>

#include "platform/fs.h"
#include "platform/testing/texts_fit.h"
#include "platform/ui/message_queue.h"
#include "platform/ui/tray.h"
#include "shred_fixture.h"
#include "wipewell/about_box.h"
#include "wipewell/algorithm_editor_dlg.h"
#include "wipewell/drive_options_dlg.h"
#include "wipewell/main_sheet.h"
#include "wipewell/progress_dlg.h"
#include "wipewell/recycle_warning_dlg.h"
#include "wipewell/subfolder_options_dlg.h"
#include "wipewell/task_name_dlg.h"

namespace wipewell {
namespace {

namespace ui = platform::ui;
namespace pt = platform::testing;

class TextsFitTest : public testing::ShredTest {
  protected:
    ~TextsFitTest() override {
        app_.m_pSheet.reset();
        app_.m_pMainSheet = nullptr;
        ui::tray::reset();
    }
    // The language files the shredder ships, laid down where it reads them; "" stands for the
    // texts built into it (a language without a file).
    static std::vector<std::string> Languages() {
        std::vector<std::string> languages{""};
        for (const auto& entry : std::filesystem::directory_iterator(QV_WIPEWELL_DATA "/Lang")) {
            if (entry.path().extension() == ".ini") {
                languages.push_back(entry.path().stem().string());
            }
        }
        return languages;
    }
    void UseLanguage(const std::string& language) {
        for (const auto& entry : std::filesystem::directory_iterator(QV_WIPEWELL_DATA "/Lang")) {
            std::filesystem::create_directories(machine_.host("C:\\Prog\\Lang"));
            std::filesystem::copy_file(entry.path(),
                                       machine_.host("C:\\Prog\\Lang") / entry.path().filename(),
                                       std::filesystem::copy_options::overwrite_existing);
        }
        app_.m_strLanguage = language.empty() ? "None" : language;
    }
};

TEST_F(TextsFitTest, NoCaptionIsCut) {
    pt::OnX11Display display;
    if (!display.available()) {
        GTEST_SKIP() << "Xvfb is not installed";
    }
    for (const std::string& language : Languages()) {
        SCOPED_TRACE(language.empty() ? "built-in texts" : language);
        UseLanguage(language);
        app_.m_pSheet = std::make_unique<CMyPropertySheet>(app_);
        ASSERT_TRUE(app_.m_pSheet->createModeless(nullptr, true));
        CMyPropertySheet& sheet = *app_.m_pSheet;
        for (int page = 0; page < sheet.pageCount(); ++page) {
            SCOPED_TRACE(sheet.tabText(page));
            sheet.setActivePage(page);
            pt::expectTextsFit(sheet);
        }
        const std::vector<std::pair<const char*, std::function<std::unique_ptr<ui::Dialog>()>>>
            dialogs = {
                {"About", [&] { return std::make_unique<CAboutBox>(app_, &sheet); }},
                {"algorithm editor", [&] { return std::make_unique<CAlgorithmEditorDlg>(app_); }},
                {"drive options", [&] { return std::make_unique<CDriveOptionsDlg>(app_, &sheet); }},
                {"progress", [&] { return std::make_unique<CShredProgressDlg>(app_); }},
                {"recycle bin warning",
                 [&] { return std::make_unique<CRecycleBinWarningDlg>(app_, &sheet); }},
                {"sub-folder options",
                 [&] { return std::make_unique<CSubFolderOptionsDlg>(app_, &sheet); }},
                {"task name", [&] { return std::make_unique<CTaskNameDlg>(app_, &sheet); }},
            };
        for (const auto& [name, make] : dialogs) {
            SCOPED_TRACE(name);
            std::unique_ptr<ui::Dialog> dialog = make();
            ASSERT_TRUE(dialog->createModeless(&sheet));
            pt::expectTextsFit(*dialog);
            dialog->destroy();
        }
        app_.m_pSheet.reset();
        app_.m_pMainSheet = nullptr;
        ui::tray::reset();
    }
}

}  // namespace
}  // namespace wipewell
