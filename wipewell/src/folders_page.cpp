#include "wipewell/folders_page.h"

#include "platform/fs.h"
#include "platform/machine.h"
#include "platform/ui/controls/list_view.h"
#include "platform/ui/host.h"
#include "platform/ui/sheet.h"
#include "wipewell/path_checks.h"
#include "wipewell/scheduler_client.h"
#include "wipewell/shredder_app.h"
#include "wipewell/subfolder_options_dlg.h"

namespace wipewell {

namespace ui = platform::ui;
namespace fs = platform::fs;
using namespace listpage;

namespace {

constexpr unsigned kFolderList = 1010;
constexpr unsigned kSubFolderOptions = 1005;

bool IsFolder(std::uint32_t attributes) {
    return (attributes & platform::machine::attributes::kDirectory) != 0;
}

// A profile choice of 0 Never, 1 Prompt or 2 Always; anything else is reset to 0.
int ReadOption(CShredderApp& app, std::string_view name) {
    const int value = app.GetProfileInt(name, 0);
    if (value < 0 || value > 2) {
        app.WriteProfileInt(name, 0);
        return 0;
    }
    return value;
}

}  // namespace

bool BrowseForFolder(std::string& path, const std::string& title, ui::Window* owner,
                     const std::string& root, const std::string& initial) {
    ui::FolderRequest request;
    request.owner = owner != nullptr ? owner->handle() : ui::WindowHandle{};
    request.title = title;
    request.initialFolder = !initial.empty() ? initial : root;
    std::optional<std::string> chosen = ui::host().browseFolder(request);
    if (!chosen) {
        path.clear();
        return false;
    }
    path = *chosen;
    return true;
}

ui::DialogTemplate FoldersPageTemplate() {
    using ui::ControlKind;
    using ui::ControlTemplate;
    ui::DialogTemplate t;
    t.id = 106;
    t.caption = "Shred Folders";
    t.size = {420, 300};
    t.style = ui::style::kChild;
    t.exStyle = ui::exstyle::kAcceptFiles;
    t.controls = {
        ControlTemplate(ControlKind::GroupBox, kGroup, "Add Folders", {8, 6, 412, 250}),
        ControlTemplate(ControlKind::Static, kHint,
                        "Drag and drop folders in the list box or use browse button",
                        {18, 24, 402, 40}),
        ControlTemplate(ControlKind::ListView, kFolderList, "", {18, 44, 300, 240})
            .withStyle(ui::lvs::kReport | ui::lvs::kSingleSelection | ui::lvs::kShowSelectionAlways),
        ControlTemplate(ControlKind::Button, kBrowse, "&Browse", {304, 44, 406, 68}),
        ControlTemplate(ControlKind::Button, kRemoveItem, "&Remove Item", {304, 76, 406, 100}),
        ControlTemplate(ControlKind::Button, kRemoveAll, "Remove &All", {304, 108, 406, 132}),
        ControlTemplate(ControlKind::Button, kSubFolderOptions, "SubFolder &Options",
                        {304, 140, 406, 164}),
        ControlTemplate(ControlKind::Button, kShredNow, "Shred &Now", {220, 262, 310, 286}),
        ControlTemplate(ControlKind::Button, kSchedule, "&Schedule", {320, 262, 410, 286}),
    };
    return t;
}

CMyPropertyPage3::CMyPropertyPage3(CShredderApp& app)
    : CPathListPage(
          app, FoldersPageTemplate(), kFolderList,
          {"9025",
           "There isn't any selected folders to be removed from the list, Please select a folder "
           "first.",
           "9069", "There's not any folders in the list box.", "9067",
           "Are you sure you want to remove all folders in the list box?"}) {
    onCommand(kBrowse, [this] { OnBrowse(); });
    onCommand(kSubFolderOptions, [this] { OnSubFolderOptions(); });
    onCommand(kShredNow, [this] { OnShredNow(); });
    onCommand(kSchedule, [this] { OnSchedule(); });
    on(ui::msg::kDropFiles, [this](ui::WParam, ui::LParam l) -> ui::LResult {
        if (const auto* dropped = reinterpret_cast<const std::vector<std::string>*>(l)) {
            OnDropFiles(*dropped);
        }
        return 0;
    });
}

bool CMyPropertyPage3::onInitDialog() {
    ui::PropertyPage::onInitDialog();
    m_nFolderOption = ReadOption(app_, "Folder");
    m_nRemoveOption = ReadOption(app_, "Remove");
    SetUpList("9209", "Folder Name");
    return true;
}

bool CMyPropertyPage3::onSetActive() {
    const CShredderApp& app = app_;
    app.SetLangControlText("9201", kGroup, "Add Folders", this);
    app.SetLangControlText("9202", kHint,
                           "Drag and drop folders in the list box or use browse button", this);
    app.SetLangControlText("9103", kBrowse, "&Browse", this);
    app.SetLangControlText("9104", kSchedule, "&Schedule", this);
    app.SetLangControlText("9105", kShredNow, "Shred &Now", this);
    app.SetLangControlText("9206", kRemoveItem, "&Remove Item", this);
    app.SetLangControlText("9207", kRemoveAll, "Remove &All", this);
    app.SetLangControlText("9208", kSubFolderOptions, "SubFolder &Options", this);
    UpdateScheduleButton();
    return ui::PropertyPage::onSetActive();
}

void CMyPropertyPage3::OnDropFiles(const std::vector<std::string>& dropped) {
    for (const std::string& path : dropped) {
        if (path.empty() || path.size() >= 260 || IsListed(path)) {
            continue;
        }
        std::string full;
        std::uint32_t attributes = 0;
        if (FullPathOf(path, full, attributes) && IsFolder(attributes)) {
            AddPath(path, full);
        } else {
            Message("9024", "Sorry, You can drag folders only in the folders list box.",
                    box::kIconError);
        }
    }
}

void CMyPropertyPage3::OnBrowse() {
    std::string folder;
    if (!BrowseForFolder(folder, "", this)) {
        return;
    }
    for (const std::string& root : app_.m_FixedDrives) {
        if (!root.empty() && folder == root) {
            Message("9087",
                    "You select a drive not a folder.\nIf you want to shred a drive go to Shred "
                    "Drive page.",
                    box::kIconError);
            return;
        }
    }
    if (!folder.empty() && !IsListed(folder)) {
        AddPath(folder, folder);
    }
}

void CMyPropertyPage3::OnSubFolderOptions() {
    CSubFolderOptionsDlg dialog(app_, this);
    dialog.m_nFolder = app_.GetProfileInt("Folder", 0);
    dialog.m_nRemove = app_.GetProfileInt("Remove", 0);
    if (dialog.runModal() != ui::id::kOk) {
        return;
    }
    if (dialog.m_nFolder != m_nFolderOption) {
        m_nFolderOption = dialog.m_nFolder;
        app_.WriteProfileInt("Folder", m_nFolderOption);
    }
    if (dialog.m_nRemove != m_nRemoveOption) {
        m_nRemoveOption = dialog.m_nRemove;
        app_.WriteProfileInt("Remove", m_nRemoveOption);
    }
}

void CMyPropertyPage3::OnShredNow() {
    ShredListed(
        {"9022", "There isn't any folders to be shredded. Please, Specify the folders first.",
         "9023",
         "Shredded files and folders cannot be recovered! Are you sure you want to do "
         "this?",
         [](const std::string& path) { return CShredderApp::GetFolderSize(path); },
         [](Shredder& engine, const std::string& full, std::uint32_t attributes) {
             const ShredResult r =
                 engine.ShredFolder(full, (attributes & platform::machine::attributes::kSystem) != 0,
                                    FolderNesting::Chosen);
             // A folder left with nothing in it goes too; one that still holds
             // something (a protected or skipped sub-folder) stays.
             std::uint32_t now = 0;
             if (r == ShredResult::Continue && fs::attributes(full, now) == fs::Error::None &&
                 IsFolder(now) && IsFolderEmpty(full)) {
                 engine.RemoveFolderReported(full, box::kIconInformation);
             }
             return r;
         }});
}

void CMyPropertyPage3::OnSchedule() {
    if (Paths().empty()) {
        Message("9030",
                "There isn't any folders to be scheduled. Please, Specify the folders first.",
                box::kIconError);
        return;
    }
    std::vector<std::string> taken;
    for (const std::string& entry : Paths()) {
        std::string full;
        std::uint32_t attributes = 0;
        if (!FullPathOf(entry, full, attributes)) {
            continue;
        }
        const int r =
            app_.ValidateTaskFolder(full, (attributes & platform::machine::attributes::kSystem) != 0);
        if (r == 1) {
            ClearList();
            return;
        }
        if (r == 2) {
            taken.push_back(full);
        }
    }
    const std::string name = app_.CreateShredTask(this);
    if (name.empty()) {
        ClearList();
        return;
    }
    app_.FinishShredTask(
        name,
        FoldersTaskCommandLine(name, app_.ChosenMethod(), app_.GetProfileInt("Folder", 0),
                               app_.GetProfileInt("Remove", 0), taken),
        this);
    ClearList();
}

}  // namespace wipewell
