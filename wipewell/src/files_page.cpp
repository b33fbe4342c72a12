#include "wipewell/files_page.h"

#include "platform/machine.h"
#include "platform/ui/controls/list_view.h"
#include "platform/ui/host.h"
#include "platform/ui/sheet.h"
#include "wipewell/scheduler_client.h"
#include "wipewell/shredder_app.h"

namespace wipewell {

namespace ui = platform::ui;
using namespace listpage;

namespace {

constexpr unsigned kFileList = 1008;

}  // namespace

ui::DialogTemplate FilesPageTemplate() {
    using ui::ControlKind;
    using ui::ControlTemplate;
    ui::DialogTemplate t;
    t.id = 105;
    t.caption = "Shred Files";
    t.size = {420, 300};
    t.style = ui::style::kChild;
    t.exStyle = ui::exstyle::kAcceptFiles;
    t.controls = {
        ControlTemplate(ControlKind::GroupBox, kGroup, "Add Files", {8, 6, 412, 250}),
        ControlTemplate(ControlKind::Static, kHint,
                        "Drag and drop files in the list box or use browse button",
                        {18, 24, 402, 40}),
        ControlTemplate(ControlKind::ListView, kFileList, "", {18, 44, 300, 240})
            .withStyle(ui::lvs::kReport | ui::lvs::kSingleSelection | ui::lvs::kShowSelectionAlways),
        ControlTemplate(ControlKind::Button, kBrowse, "&Browse", {304, 44, 406, 68}),
        ControlTemplate(ControlKind::Button, kRemoveItem, "&Remove Item", {304, 76, 406, 100}),
        ControlTemplate(ControlKind::Button, kRemoveAll, "Remove &All", {304, 108, 406, 132}),
        ControlTemplate(ControlKind::Button, kShredNow, "Shred &Now", {220, 262, 310, 286}),
        ControlTemplate(ControlKind::Button, kSchedule, "&Schedule", {320, 262, 410, 286}),
    };
    return t;
}

CMyPropertyPage2::CMyPropertyPage2(CShredderApp& app)
    : CPathListPage(
          app, FilesPageTemplate(), kFileList,
          {"9018",
           "There isn't any selected files to be removed from the list, Please select a file "
           "first.",
           "9068", "There's not any files in the list box.", "9066",
           "Are you sure you want to remove all files in the list box?"}) {
    onCommand(kBrowse, [this] { OnBrowse(); });
    onCommand(kShredNow, [this] { OnShredNow(); });
    onCommand(kSchedule, [this] { OnSchedule(); });
    on(ui::msg::kDropFiles, [this](ui::WParam, ui::LParam l) -> ui::LResult {
        if (const auto* dropped = reinterpret_cast<const std::vector<std::string>*>(l)) {
            AddFiles(*dropped, true);
        }
        return 0;
    });
}

bool CMyPropertyPage2::onInitDialog() {
    ui::PropertyPage::onInitDialog();
    SetUpList("9108", "File Name");
    return true;
}

bool CMyPropertyPage2::onSetActive() {
    const CShredderApp& app = app_;
    app.SetLangControlText("9101", kGroup, "Add Files", this);
    app.SetLangControlText("9102", kHint,
                           "Drag and drop files in the list box or use browse button", this);
    app.SetLangControlText("9103", kBrowse, "&Browse", this);
    app.SetLangControlText("9104", kSchedule, "&Schedule", this);
    app.SetLangControlText("9105", kShredNow, "Shred &Now", this);
    app.SetLangControlText("9106", kRemoveItem, "&Remove Item", this);
    app.SetLangControlText("9107", kRemoveAll, "Remove &All", this);
    UpdateScheduleButton();
    return ui::PropertyPage::onSetActive();
}

void CMyPropertyPage2::AddFiles(const std::vector<std::string>& paths, bool refuseFolders) {
    for (const std::string& path : paths) {
        if (path.empty() || path.size() >= 260 || IsListed(path)) {
            continue;
        }
        std::string full;
        std::uint32_t attributes = 0;
        if (!FullPathOf(path, full, attributes)) {
            continue;
        }
        if ((attributes & platform::machine::attributes::kDirectory) != 0) {
            if (refuseFolders) {
                Message("9017", "Sorry, You can drag files only in the files list box.",
                        box::kIconError);
            }
            continue;
        }
        if (!IsListed(full)) {
            AddPath(full, full);
        }
    }
}

void CMyPropertyPage2::OnBrowse() {
    ui::FileDialogRequest request;
    request.owner = handle();
    request.open = true;
    request.multiSelect = true;
    request.filter = "All Files (*.*)|*.*||";
    if (std::optional<std::vector<std::string>> chosen = ui::host().fileDialog(request)) {
        AddFiles(*chosen, false);
    }
}

void CMyPropertyPage2::OnShredNow() {
    ShredListed({"9021", "There isn't any files to be shredded. Please, Specify the files first.",
                 "9032", "Shredded files cannot be recovered! Are you sure you want to do this?",
                 [](const std::string& path) { return CShredderApp::FileSize(path); },
                 [](Shredder& engine, const std::string& full, std::uint32_t) {
                     ShredTarget target = ShredTarget::File(full);
                     return engine.OverwriteTarget(target);
                 }});
}

void CMyPropertyPage2::OnSchedule() {
    if (Paths().empty()) {
        Message("9019", "There isn't any files to be scheduled. Please, Specify the files first.",
                box::kIconError);
        return;
    }
    std::vector<std::string> taken;
    for (const std::string& path : Paths()) {
        const int r = app_.ValidateTaskFile(path);
        if (r == 1) {
            ClearList();
            return;
        }
        if (r == 2) {
            taken.push_back(path);
        }
    }
    if (taken.empty()) {
        ClearList();
        return;
    }
    const std::string name = app_.CreateShredTask(this);
    if (!name.empty()) {
        app_.FinishShredTask(name, FilesTaskCommandLine(name, app_.ChosenMethod(), taken), this);
    }
    ClearList();
}

}  // namespace wipewell
