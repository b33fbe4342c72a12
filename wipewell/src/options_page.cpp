#include "wipewell/options_page.h"

#include <algorithm>

#include "platform/draw.h"
#include "platform/fs.h"
#include "platform/machine.h"
#include "platform/skin.h"
#include "platform/ui/controls/image_combo.h"
#include "platform/ui/host.h"
#include "platform/ui/sheet.h"
#include "wipewell/algorithm_editor_dlg.h"
#include "wipewell/main_sheet.h"
#include "wipewell/shredder_app.h"

namespace wipewell {

namespace ui = platform::ui;

namespace {

constexpr unsigned kAlgorithmList = 1001;
constexpr unsigned kDescription = 1002;
constexpr unsigned kEdit = 1015;
constexpr unsigned kDelete = 1017;
constexpr unsigned kNew = 1018;
constexpr unsigned kLiveUpdate = 1038;
constexpr unsigned kLanguageGroup = 1041;
constexpr unsigned kAlgorithmGroup = 1043;
constexpr unsigned kSkin = 1045;
constexpr unsigned kLanguageList = 1056;
constexpr unsigned kUpdateGroup = 1057;

}  // namespace

ui::DialogTemplate OptionsPageTemplate() {
    using ui::ControlKind;
    using ui::ControlTemplate;
    ui::DialogTemplate t;
    t.id = 104;
    t.caption = "Shred Options";
    t.size = {420, 300};
    t.style = ui::style::kChild;
    t.controls = {
        ControlTemplate(ControlKind::GroupBox, kAlgorithmGroup, "&Algorithm Selection",
                        {8, 6, 412, 160}),
        ControlTemplate(ControlKind::ComboBox, kAlgorithmList, "", {18, 26, 300, 46})
            .withStyle(ui::cbs::kDropDownList | ui::style::kTabStop),
        ControlTemplate(ControlKind::Static, kDescription, "", {18, 54, 300, 152}),
        ControlTemplate(ControlKind::Button, kNew, "&New", {310, 26, 402, 50}),
        ControlTemplate(ControlKind::Button, kEdit, "&Edit", {310, 58, 402, 82}),
        ControlTemplate(ControlKind::Button, kDelete, "&Delete", {310, 90, 402, 114}),
        ControlTemplate(ControlKind::GroupBox, kLanguageGroup, "&Language Setting",
                        {8, 168, 250, 226}),
        ControlTemplate(ControlKind::ImageCombo, kLanguageList, "", {18, 190, 240, 210})
            .withStyle(ui::cbs::kDropDownList | ui::style::kTabStop),
        ControlTemplate(ControlKind::GroupBox, kUpdateGroup, "Live &Update", {258, 168, 412, 226}),
        ControlTemplate(ControlKind::Button, kLiveUpdate, "Live &Update", {270, 188, 400, 212}),
        ControlTemplate(ControlKind::Custom, kSkin, "", {0, 0, 1, 1})
            .ofClass(platform::skin::kControlClass),
    };
    return t;
}

CMyPropertyPage1::CMyPropertyPage1(CShredderApp& app)
    : ui::PropertyPage(OptionsPageTemplate()), app_(app) {
    platform::skin::registerControl();
    onControl(ui::cbn::kSelChange, kAlgorithmList, [this] { OnAlgorithmSelected(); });
    onCommand(kNew, [this] { OnNew(); });
    onCommand(kEdit, [this] { OnEdit(); });
    onCommand(kDelete, [this] { OnDelete(); });
    onControl(ui::cbn::kSelChange, kLanguageList, [this] { OnLanguageSelected(); });
    onCommand(kLiveUpdate, [this] { OnLiveUpdate(); });
}

CMyPropertyPage1::~CMyPropertyPage1() {
    if (exists()) {
        destroy();
    }
}

void CMyPropertyPage1::onDetach() {
    // The skin control goes with the page: no window may be skinned through it afterwards.
    if (app_.m_pSkin != nullptr && !app_.m_pSkin->exists()) {
        app_.m_pSkin = nullptr;
    }
}

bool CMyPropertyPage1::onInitDialog() {
    ui::PropertyPage::onInitDialog();

    app_.m_pSkin = dynamic_cast<platform::skin::SkinControl*>(item(kSkin));
    if (app_.m_pSkin != nullptr) {
        app_.m_pSkin->LoadSkin(app_.m_szAppPath + "\\Title.skn");
        if (parent() != nullptr) {
            app_.m_pSkin->ApplySkin(parent()->handle());
        }
        app_.m_pSkin->ApplySkin(handle());
    }

    auto* list = control<ui::ComboBox>(kAlgorithmList);
    for (const auto& algorithm : app_.m_Algorithms) {
        list->addString(algorithm->Name);
    }
    if (app_.m_nMethod < 0 || app_.m_nMethod >= static_cast<int>(app_.m_Algorithms.size())) {
        app_.m_nMethod = 0;
        app_.SaveChosenMethod(this);
    }
    list->setCurrentSelection(app_.m_nMethod);
    OnAlgorithmSelected();

    ApplyCaptions();
    FillLanguageList();
    return true;
}

bool CMyPropertyPage1::onSetActive() {
    ApplyCaptions();
    return ui::PropertyPage::onSetActive();
}

void CMyPropertyPage1::ApplyCaptions() {
    const CShredderApp& app = app_;
    app.SetLangControlText("9001", kAlgorithmGroup, "&Algorithm Selection", this);
    app.SetLangControlText("9005", kLanguageGroup, "&Language Setting", this);
    app.SetLangControlText("9000", kUpdateGroup, "Live &Update", this);
    app.SetLangControlText("9000", kLiveUpdate, "Live &Update", this);
    app.SetLangControlText("9002", kNew, "&New", this);
    app.SetLangControlText("9003", kEdit, "&Edit", this);
    app.SetLangControlText("9004", kDelete, "&Delete", this);
}

void CMyPropertyPage1::ShowDescription(int index) {
    const ShredAlgorithm* algorithm = app_.AlgorithmAt(index);
    setItemText(kDescription, algorithm != nullptr ? algorithm->Description : std::string());
    const bool custom = algorithm != nullptr && algorithm->IsCustom;
    enableItem(kEdit, custom);
    enableItem(kDelete, custom);
}

void CMyPropertyPage1::OnAlgorithmSelected() {
    app_.m_nMethod = control<ui::ComboBox>(kAlgorithmList)->currentSelection();
    app_.SaveChosenMethod(this);
    ShowDescription(app_.m_nMethod);
}

void CMyPropertyPage1::OnNew() {
    CAlgorithmEditorDlg editor(app_, -1, this);
    if (editor.runModal() == kAlgorithmSaved) {
        control<ui::ComboBox>(kAlgorithmList)->addString(app_.m_Algorithms.back()->Name);
    }
}

void CMyPropertyPage1::OnEdit() {
    auto* list = control<ui::ComboBox>(kAlgorithmList);
    const int index = list->currentSelection();
    if (app_.AlgorithmAt(index) == nullptr) {
        return;
    }
    CAlgorithmEditorDlg editor(app_, index, this);
    if (editor.runModal() != kAlgorithmSaved) {
        return;
    }
    list->deleteString(index);
    list->insertString(index, app_.AlgorithmAt(index)->Name);
    list->setCurrentSelection(index);
    ShowDescription(index);
}

void CMyPropertyPage1::OnDelete() {
    auto* list = control<ui::ComboBox>(kAlgorithmList);
    const int index = list->currentSelection();
    const ShredAlgorithm* algorithm = app_.AlgorithmAt(index);
    // Only the user's own algorithms can go (the button is disabled for the built-ins).
    if (algorithm == nullptr || !algorithm->IsCustom) {
        return;
    }
    list->deleteString(index);
    app_.DeleteAlgorithm(index);
    app_.m_Algorithms.erase(app_.m_Algorithms.begin() + index);
    app_.m_nAlgorithmCount = static_cast<int>(app_.m_Algorithms.size());
    list->setCurrentSelection(0);
    OnAlgorithmSelected();
}

void CMyPropertyPage1::FillLanguageList() {
    auto* list = control<ui::ImageCombo>(kLanguageList);
    list->resetContent();
    m_Flags.clear();
    list->setImageList(&m_Flags);
    const std::string folder = app_.GetProfileString("AppPath", "") + "\\Lang\\";
    platform::fs::Finder finder;
    platform::fs::FindData entry;
    if (finder.first(folder + "*.ini", entry) == platform::fs::Error::None) {
        do {
            if (entry.name.size() < 4) {
                continue;
            }
            ui::ImageComboItem line;
            line.text = entry.name.substr(0, entry.name.size() - 4);
            std::optional<std::filesystem::path> bitmap =
                platform::machine::current().toHost(folder + line.text + ".bmp");
            std::optional<ui::Bitmap> flag =
                bitmap ? platform::draw::loadBmpFile(*bitmap) : std::nullopt;
            if (flag) {
                line.image = m_Flags.add(*flag, ui::rgb(0, 0, 0));
                line.selectedImage = line.image;
            }
            list->insertItem(line);
        } while (finder.next(entry) == platform::fs::Error::None);
    }
    const int current = list->findStringExact(-1, app_.m_strLanguage);
    list->setCurrentSelection(current);
}

void CMyPropertyPage1::OnLanguageSelected() {
    auto* list = control<ui::ImageCombo>(kLanguageList);
    const int selected = list->currentSelection();
    if (selected < 0) {
        return;
    }
    const std::string old = app_.m_strLanguage;
    app_.m_strLanguage = list->itemText(selected);
    if (app_.m_strLanguage == old) {
        return;
    }
    ApplyCaptions();
    app_.WriteProfileString("Language", app_.m_strLanguage);
    auto* mainSheet = dynamic_cast<CMyPropertySheet*>(sheet());
    if (mainSheet != nullptr) {
        mainSheet->ApplySheetTexts();
    }
    app_.ShowMessageBox(app_.LangString("9061",
                                      "Context menu caption will be changed the next time you "
                                      "restart you system."),
                       box::kIconError, this);
    if (sheet() != nullptr) {
        sheet()->setActivePage(5);
        sheet()->setActivePage(0);
    }
    app_.RegisterRecycleBinVerb();
    if (!app_.RenewInstanceMutex() && mainSheet != nullptr) {
        mainSheet->EndProgram();
    }
}

void CMyPropertyPage1::OnLiveUpdate() {
    const CShredderApp& app = app_;
    ui::ShellRequest request;
    request.owner = handle();
    request.verb = "open";
    request.file = "Update.exe";
    request.folder = app.m_szAppPath + "\\Update";
    request.show = ui::showmode::kNormal;
    ui::host().shellExecute(request);
}

}  // namespace wipewell
