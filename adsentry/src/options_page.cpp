#include "adsentry/options_page.h"

#include "adsentry/app.h"
#include "adsentry/resource.h"
#include "adsentry/resources.h"
#include "adsentry/texts.h"
#include "platform/draw.h"
#include "platform/fs.h"
#include "platform/machine.h"
#include "platform/skin.h"
#include "platform/ui/controls/image_combo.h"
#include "platform/ui/desktop.h"
#include "platform/ui/host.h"
#include "platform/ui/sheet.h"
#include "platform/ui/window_table.h"

namespace adsentry {

namespace ui = platform::ui;

namespace {

constexpr unsigned kCaptionControls[] = {IDC_STARTUP_GROUP,   IDC_WINDOWS_STARTUP, IDC_MANUAL_START,
                                         IDC_IE_STARTUP,      IDC_LANGUAGE_GROUP,  IDC_GENERAL_GROUP,
                                         IDC_ALWAYS_ON_TOP,   IDC_SOUND_GROUP,     IDC_CHANGE_SOUND,
                                         IDC_TEST_SOUND,      IDC_CURRENT_SOUND,   IDC_CLOSE_TO_TRAY};
constexpr unsigned kSoundControls[] = {IDC_SOUND_FILE, IDC_CURRENT_SOUND, IDC_TEST_SOUND,
                                       IDC_CHANGE_SOUND, IDC_SOUND_LIST};

// The part of a path after its last backslash.
std::string FileNameOf(const std::string& path) {
    const std::size_t slash = path.find_last_of("\\/");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A flag bitmap of the machine; empty when it cannot be read.
std::optional<ui::Bitmap> LoadFlag(const std::string& file) {
    const std::optional<std::filesystem::path> host = platform::machine::current().toHost(file);
    if (!host) {
        return std::nullopt;
    }
    std::optional<ui::Bitmap> picture = platform::draw::loadBmpFile(*host);
    if (!picture || picture->empty()) {
        return std::nullopt;
    }
    return picture;
}

}  // namespace

COptionsPage::COptionsPage(CAdsentryApp& app) : ui::PropertyPage((RegisterAdsentryResources(), IDD_OPTIONS_PAGE)), m_app(app) {
    bindControl(IDC_LANGUAGE_LIST, m_languages);
    bindControl(IDC_SOUND_LIST, m_sounds);
    m_languages.setImageList(&m_flags);
    for (unsigned id : {IDC_WINDOWS_STARTUP, IDC_MANUAL_START, IDC_IE_STARTUP}) {
        onCommand(id, &COptionsPage::OnStartupClicked);
    }
    onCommand(IDC_ALWAYS_ON_TOP, &COptionsPage::OnTopMostClicked);
    onCommand(IDC_CLOSE_TO_TRAY, &COptionsPage::OnCloseToTrayClicked);
    onCommand(IDC_TEST_SOUND, &COptionsPage::OnTestSound);
    onControl(ui::cbn::kSelChange, IDC_SOUND_LIST, [this] { OnSoundChosen(); });
    onControl(ui::cbn::kSelChange, IDC_LANGUAGE_LIST, [this] { OnLanguageChosen(); });
    on(ui::msg::kShowWindow, [this](ui::WParam shown, ui::LParam) -> ui::LResult {
        if (shown != 0) {
            EnableSoundControls();
        }
        return callDefault();
    });
}

bool COptionsPage::onInitDialog() {
    ui::PropertyPage::onInitDialog();
    FillLanguageList();
    ShowStoredState();
    SetCaptions();
    checkButton(IDC_CLOSE_TO_TRAY, m_app.m_closeToTray != 0 ? 1 : 0);
    if (platform::skin::SkinControl* skin = m_app.DialogSkin()) {
        skin->ApplySkin(handle());
    }
    m_created = true;
    return true;
}

void COptionsPage::SetCaptions() {
    m_app.LocalizeControls(*this, 9001, kCaptionControls);
}

void COptionsPage::FillLanguageList() {
    m_flags.clear();
    m_languages.resetContent();
    const std::string flags = m_app.m_path + "\\Flags\\";
    for (const std::string& name : m_app.AvailableLanguages()) {
        std::optional<ui::Bitmap> flag = LoadFlag(flags + name + ".bmp");
        if (!flag) {
            flag = LoadFlag(flags + "default.bmp");
        }
        ui::ImageComboItem entry;
        entry.text = name;
        if (flag) {
            entry.image = entry.selectedImage = m_flags.add(*flag, ui::rgb(0, 0, 0));
        }
        m_languages.insertItem(entry);
    }
}

void COptionsPage::ShowStoredState() {
    const int startup = m_app.m_settings.Startup;
    checkButton(IDC_WINDOWS_STARTUP, startup == 2 ? 1 : 0);
    checkButton(IDC_MANUAL_START, startup == 0 ? 1 : 0);
    checkButton(IDC_IE_STARTUP, startup == 1 ? 1 : 0);
    checkButton(IDC_ALWAYS_ON_TOP, m_app.m_settings.DisplayOnTop != 0 ? 1 : 0);
    EnableSoundControls();
    if (m_app.m_languageChanged) {
        SetCaptions();
    }
    int language = -1;
    for (int i = 0; i < m_languages.count(); ++i) {
        if (m_languages.itemText(i) == m_app.m_language) {
            language = i;
            break;
        }
    }
    m_languages.setCurrentSelection(language >= 0 ? language : (m_languages.count() > 0 ? 0 : -1));
    FillSoundList();
}

void COptionsPage::EnableSoundControls() {
    for (unsigned id : kSoundControls) {
        enableItem(id, m_app.m_settings.proxy.PlayWave != 0);
    }
}

void COptionsPage::FillSoundList() {
    m_sounds.resetContent();
    m_customEntry = false;
    namespace fs = platform::fs;
    fs::Finder finder;
    fs::FindData data;
    for (fs::Error e = finder.first(m_app.m_path + "\\Sounds\\*.wav", data); e == fs::Error::None;
         e = finder.next(data)) {
        const std::size_t dot = data.name.rfind('.');
        if ((data.attributes & platform::machine::attributes::kDirectory) != 0 ||
            dot == std::string::npos) {
            continue;
        }
        const std::string name = data.name.substr(0, dot);
        if (name == "Default") {
            m_sounds.insertString(0, name);
        } else {
            m_sounds.addString(name);
        }
    }
    finder.close();
    const std::string current = FileNameOf(m_app.m_userWavPath);
    setItemText(IDC_SOUND_FILE, current);
    const std::string entry = current.size() > 4 ? current.substr(0, current.size() - 4) : "";
    int selected = -1;
    for (int i = 0; i < m_sounds.count(); ++i) {
        if (m_sounds.itemText(i) == entry) {
            selected = i;
            break;
        }
    }
    if (selected < 0) {
        selected = m_sounds.addString(entry);
        m_customEntry = true;
    }
    m_sounds.addString(std::string(texts::kCustomSoundEntry));
    m_sounds.setCurrentSelection(selected);
    m_currentSound = selected;
}

void COptionsPage::OnStartupClicked() {
    if (isButtonChecked(IDC_WINDOWS_STARTUP) == 1) {
        m_app.m_settings.Startup = 2;
    } else if (isButtonChecked(IDC_MANUAL_START) == 1) {
        m_app.m_settings.Startup = 0;
    } else if (isButtonChecked(IDC_IE_STARTUP) == 1) {
        m_app.m_settings.Startup = 1;
    }
    setModified(true);
}

void COptionsPage::OnTopMostClicked() {
    m_app.m_settings.DisplayOnTop = m_app.m_settings.DisplayOnTop != 0 ? 0 : 1;
    ui::post(m_sheetWindow, MSG_TOPMOST_CHANGED);
    setModified(true);
}

void COptionsPage::OnCloseToTrayClicked() {
    m_app.m_closeToTray = m_app.m_closeToTray != 0 ? 0 : 1;
    setModified(true);
}

void COptionsPage::OnTestSound() {
    m_app.PlaySoundFile(m_app.m_userWavPath);
}

void COptionsPage::OnSoundChosen() {
    const int index = m_sounds.currentSelection();
    if (index < 0) {
        return;
    }
    if (index == m_sounds.count() - 1) {
        OnCustomSound();
        return;
    }
    const std::string name = m_sounds.itemText(index) + ".wav";
    m_app.m_userWavPath = m_app.m_path + "\\Sounds\\" + name;
    setItemText(IDC_SOUND_FILE, name);
    m_currentSound = index;
    setModified(true);
}

void COptionsPage::OnCustomSound() {
    ui::FileDialogRequest request;
    request.owner = handle();
    request.open = true;
    request.filter = std::string(texts::kWavFilter);
    const std::optional<std::vector<std::string>> chosen = ui::host().fileDialog(request);
    const int custom = m_sounds.count() - 1;
    if (!chosen || chosen->empty()) {
        // Nothing changes: the entry of the current sound stays selected.
        m_sounds.setCurrentSelection(m_currentSound);
        return;
    }
    m_app.m_userWavPath = chosen->front();
    const std::string name = FileNameOf(m_app.m_userWavPath);
    setItemText(IDC_SOUND_FILE, name);
    int entry = custom - 1;
    if (m_customEntry && entry >= 0) {
        m_sounds.deleteString(entry);
        m_sounds.insertString(entry, name);
    } else {
        entry = m_sounds.insertString(custom, name);
        m_customEntry = true;
    }
    m_sounds.setCurrentSelection(entry);
    m_currentSound = entry;
    setModified(true);
}

void COptionsPage::OnLanguageChosen() {
    // The single-instance guard keeps its name: a language change never gives it up.
    const int index = m_languages.currentSelection();
    if (index < 0) {
        return;
    }
    const std::string name = m_languages.itemText(index);
    if (name == m_app.m_language) {
        m_app.m_languageChanged = false;
        return;
    }
    m_app.m_language = name;
    m_app.m_languageChanged = true;
    setModified(true);
    ui::post(m_sheetWindow, MSG_LANGUAGE_CHANGED);
    if (platform::skin::SkinControl* skin = m_app.DialogSkin()) {
        if (ui::Window* active = ui::activeWindow()) {
            skin->GetSkinWindow(active->handle())->RefreshSkin();
        } else if (ui::Window* sheet = ui::fromHandle(m_sheetWindow)) {
            skin->GetSkinWindow(sheet->handle())->RefreshSkin();
        }
    }
}

}  // namespace adsentry
