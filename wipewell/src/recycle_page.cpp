#include "wipewell/recycle_page.h"

#include "wipewell/shredder_app.h"
#include "wipewell/scheduler_client.h"

namespace wipewell {

namespace ui = platform::ui;

namespace {

constexpr unsigned kSchedule = 1004;
constexpr unsigned kShredNow = 1035;
constexpr unsigned kGroup = 1041;

}  // namespace

ui::DialogTemplate RecyclePageTemplate() {
    using ui::ControlKind;
    using ui::ControlTemplate;
    ui::DialogTemplate t;
    t.id = 108;
    t.caption = "Shred Recycle Bin";
    t.size = {420, 300};
    t.style = ui::style::kChild;
    t.controls = {
        ControlTemplate(ControlKind::GroupBox, kGroup, "Shred &Recycle Bin", {8, 6, 412, 120}),
        ControlTemplate(ControlKind::Button, kShredNow, "Shred &Now", {40, 50, 180, 80}),
        ControlTemplate(ControlKind::Button, kSchedule, "&Schedule", {240, 50, 380, 80}),
    };
    return t;
}

CMyPropertyPage5::CMyPropertyPage5(CShredderApp& app)
    : ui::PropertyPage(RecyclePageTemplate()), app_(app) {
    onCommand(kShredNow, [this] { OnShredNow(); });
    onCommand(kSchedule, [this] { OnSchedule(); });
}

bool CMyPropertyPage5::onInitDialog() {
    ui::PropertyPage::onInitDialog();
    app_.ApplySkinTo(*this);
    return true;
}

bool CMyPropertyPage5::onSetActive() {
    const CShredderApp& app = app_;
    app.SetLangControlText("9401", kGroup, "Shred &Recycle Bin", this);
    app.SetLangControlText("9302", kShredNow, "Shred &Now", this);
    app.SetLangControlText("9303", kSchedule, "&Schedule", this);
    if (app.m_bSchedulerMissing) {
        enableItem(kSchedule, false);
    }
    return ui::PropertyPage::onSetActive();
}

void CMyPropertyPage5::OnShredNow() {
    CShredderApp::JobScope job(app_);
    if (job) {
        app_.OnShredRecycleBinNow();
    }
}

void CMyPropertyPage5::OnSchedule() {
    const std::string name = app_.CreateShredTask(this);
    if (name.empty()) {
        return;
    }
    app_.FinishShredTask(name, RecycleBinTaskCommandLine(name, app_.ChosenMethod()),
                        this);
}

}  // namespace wipewell
