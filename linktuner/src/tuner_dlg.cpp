/*
 * Runs the main window and its about box. The main window offers the tuning wizard, the reset to
 * the saved settings and the choice of language, and takes its texts from the application object.
 * The Reset button mirrors whether a backup exists and is refreshed after each step that may
 * change that. Both dialogs register the program's resources before their base class is built, and
 * attach their skin control before applying a skin.
 */
#include "linktuner/tuner_dlg.h"

#include "linktuner/resource.h"
#include "linktuner/tuning_registry.h"
#include "linktuner/tuning_wizard.h"
#include "platform/machine.h"
#include "platform/skin.h"
#include "platform/ui/controls/image_combo.h"
#include "platform/ui/controls/static.h"
#include "platform/ui/dialog.h"
#include "platform/ui/message_box.h"
#include "platform/ui/resources.h"

namespace linktuner {

namespace ui = platform::ui;

namespace {

constexpr int kFlagSize = 16;

// A language's flag: the bitmap file scaled to 16 x 16; empty when it cannot be read.
ui::Bitmap LoadFlag(const std::string& file) {
    std::optional<std::filesystem::path> host;
    try {
        // A path that cannot be turned into a host path leaves host empty, so a missing flag does
        // not stop the list from being filled.
        host = platform::machine::current().toHost(file);
    } catch (const platform::machine::MachineError&) {
    }
    if (!host) {
        return {};
    }
    const std::optional<ui::Bitmap> picture = platform::draw::loadBmpFile(*host);
    if (!picture || picture->empty()) {
        return {};
    }
    ui::Bitmap flag(kFlagSize, kFlagSize, 0, picture->name());
    ui::DeviceContext dc(flag);
    dc.blit({0, 0, kFlagSize, kFlagSize}, *picture, {0, 0, picture->width(), picture->height()});
    return flag;
}

}  // namespace

CTunerDlg::CTunerDlg(CTunerApp& app, ui::Window* parent)
    : ui::Dialog((RegisterTunerResources(), IDD_LINKTUNER_DIALOG), parent), m_app(app) {
    platform::skin::registerControl();
    bindControl(IDC_HYPERLINK, m_link);
    bindControl(IDC_LANGUAGE_LIST, m_languages);
    m_languages.setImageList(&m_flags);

    onCommand(IDC_SET_SETTINGS, &CTunerDlg::OnSetSettings);
    onCommand(IDC_RESET_SETTINGS, &CTunerDlg::OnResetSettings);
    onControl(ui::cbn::kSelChange, IDC_LANGUAGE_LIST, [this] { OnLanguageChange(); });
    on(ui::msg::kSysCommand, [this](ui::WParam w, ui::LParam) -> ui::LResult {
        // The low four bits of a system command are used by Windows itself and have to be masked
        // off before comparing.
        if ((w & 0xFFF0) == IDM_ABOUTBOX) {
            OnAbout();
            return 0;
        }
        // The other system commands, such as move and close, need the default handling to keep
        // working.
        return callDefault();
    });
    // F1 asks for help, which the tuner does not offer.
    on(ui::msg::kHelp, [](ui::WParam, ui::LParam) -> ui::LResult { return 1; });
    on(ui::msg::kQueryDragIcon, [this](ui::WParam, ui::LParam) -> ui::LResult {
        return reinterpret_cast<ui::LResult>(m_icon.get());
    });
}

CTunerDlg::~CTunerDlg() = default;

bool CTunerDlg::onInitDialog() {
    ui::Dialog::onInitDialog();
    m_skin.attach(item(IDC_SKIN));
    const std::string about = ui::resources().loadString(IDS_ABOUTBOX);
    // Without the menu text the system menu gets neither the separator nor the entry.
    if (!about.empty()) {
        ui::Menu& menu = systemMenu();
        menu.appendSeparator();
        menu.append(IDM_ABOUTBOX, about);
    }
    m_icon = ui::resources().loadIcon(IDR_MAINFRAME);
    setIcon(m_icon, true);
    setIcon(m_icon, false);

    // The list is filled before the skin is applied, and the texts are set from the language read
    // at start.
    FillLanguageList();
    SetTexts();
    UpdateResetButton();
    m_link.SetURL(kMakerSite);
    m_link.ModifyLinkStyle(0, CHyperLink::kRedOnHover);
    SkinWindow();
    return true;
}

void CTunerDlg::FillLanguageList() {
    // Pictures and items are cleared together, since the items refer to pictures by number.
    m_flags.clear();
    m_languages.resetContent();
    for (const LanguageEntry& language : m_app.ListLanguages()) {
        const int image =
            language.bitmap.empty() ? -1 : m_flags.add(LoadFlag(language.bitmap), ui::rgb(0, 0, 0));
        ui::ImageComboItem entry;
        // The flag's number serves as both the item's position and its picture; -1 marks a
        // language without a bitmap file.
        entry.index = image;
        entry.text = language.name;
        entry.image = image;
        entry.selectedImage = image;
        m_languages.insertItem(entry);
    }
    // The current language is looked up by name, as the positions depend on the flags. The -1
    // starts the search at the top of the list.
    m_languages.setCurrentSelection(m_languages.findStringExact(-1, m_app.Language));
}

// Called at the start and again after each change of language, so a new translated control belongs
// here to follow the change.
void CTunerDlg::SetTexts() {
    setText(m_app.GetLangText(texts::kTitle));
    m_app.SetControlLangText(texts::kIntroduction, IDC_static_Introduction, *this);
    m_app.SetControlLangText(texts::kHint, IDC_HINT, *this);
    m_app.SetControlLangText(texts::kSetSettings, IDC_SET_SETTINGS, *this);
    m_app.SetControlLangText(texts::kResetSettings, IDC_RESET_SETTINGS, *this);
    m_app.SetControlLangText(texts::kLanguage, IDC_Language, *this);
}

void CTunerDlg::SkinWindow() {
    m_skin.ApplySkinElement(handle(), "Main");
    for (unsigned button : {IDC_SET_SETTINGS, IDC_RESET_SETTINGS}) {
        // The result of item() is used at once, so each number listed here must exist in the
        // dialog's template.
        m_skin.ApplySkinElement(item(button)->handle(), "Button");
    }
    for (unsigned frame : {IDC_Language, IDC_BUTTONS_FRAME}) {
        m_skin.ApplySkinElement(item(frame)->handle(), "GroupBox");
    }
}

void CTunerDlg::UpdateResetButton() {
    enableItem(IDC_RESET_SETTINGS, BackupExists());
}

void CTunerDlg::OnSetSettings() {
    // The backup as it is now: another window of the tuner may have made or reset one since
    // this window last looked.
    UpdateResetButton();
    // The button's state is the answer to whether a backup exists. Any reply but Yes, such as
    // closing the box, leaves the backup and the settings alone.
    if (item(IDC_RESET_SETTINGS)->isEnabled() &&
        ui::messageBox(this, m_app.GetLangText(texts::kOverwriteBackup),
                       m_app.GetLangText(texts::kTitle),
                       ui::mb::kYesNo | ui::mb::kIconQuestion) != ui::id::kYes) {
        return;
    }
    RunTuningWizard();
    // The wizard may have made the first backup, which turns the Reset button on.
    UpdateResetButton();
}

void CTunerDlg::RunTuningWizard() {
    CMyPropertySheet wizard(m_app, this);
    m_app.m_pWizard = &wizard;
    wizard.runModal();
    // The wizard is a local object, so the pointer is cleared before it goes out of scope.
    m_app.m_pWizard = nullptr;
}

void CTunerDlg::OnResetSettings() {
    ResetToOriginalSettings();
    // Looks at the registry again instead of assuming the reset removed the backup.
    UpdateResetButton();
}

void CTunerDlg::ResetToOriginalSettings() {
    const TunerMessage message =
        ResetMessage(m_app, linktuner::ResetToOriginalSettings(m_app.OsFamily));
    ui::messageBox(this, message.text, m_app.GetLangText(texts::kTitle),
                   ui::mb::kOk | (message.failed ? ui::mb::kIconError : 0u));
}

void CTunerDlg::OnLanguageChange() {
    const int selected = m_languages.currentSelection();
    // A negative position means that nothing is selected.
    if (selected < 0) {
        return;
    }
    // The language has to change first, because SetTexts reads the texts of the current one.
    m_app.ChangeLanguage(m_languages.itemText(selected));
    SetTexts();
}

void CTunerDlg::OnAbout() {
    CTunerAboutDlg about(m_app, this);
    about.runModal();
}

CTunerAboutDlg::CTunerAboutDlg(CTunerApp& app, ui::Window* parent)
    : ui::Dialog((RegisterTunerResources(), IDD_ABOUTBOX), parent), m_app(app) {
    // Registered here as well as in the main dialog, so the box does not depend on which window
    // came first.
    platform::skin::registerControl();
}

bool CTunerAboutDlg::onInitDialog() {
    ui::Dialog::onInitDialog();
    m_app.SetControlLangText(texts::kAboutOk, ui::id::kOk, *this);
    m_app.SetControlLangText(texts::kAboutVersion, IDC_STATIC2, *this);
    // Runs once, while the fields still hold the names from the template.
    FillVersionFields();
    m_icon = ui::resources().loadIcon(IDR_MAINFRAME);
    if (auto* picture = control<ui::Static>(IDR_MAINFRAME)) {
        picture->setImage(m_icon.get());
    }
    // The box skins itself with a control of its own.
    m_skin.attach(item(IDC_ABOUT_SKIN));
    m_skin.ApplySkin(handle());
    return true;
}

void CTunerAboutDlg::FillVersionFields() {
    for (unsigned id : {IDC_LEGAL_COPYRIGHT, IDC_FILE_VERSION}) {
        // The field's own text is the name of the version entry to look up, and the value found
        // replaces it. An empty value leaves the text as it was.
        const std::string value = VersionValue(itemText(id));
        if (!value.empty()) {
            setItemText(id, value);
        }
    }
}

}  // namespace linktuner
