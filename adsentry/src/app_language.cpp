// Language texts of the popup blocker: <Path>\Language\<Language>.ini, one section, keys
// in decimal, the English text built into the code as each key's default.
#include <algorithm>

#include "adsentry/app.h"
#include "platform/fs.h"
#include "platform/machine.h"
#include "platform/profile.h"
#include "platform/text.h"

namespace adsentry {
namespace {

// Buffer sizes of the three lookups: texts are cut to one character less.
constexpr std::size_t kLangStringBuffer = 250;
constexpr std::size_t kControlTextBuffer = 500;
constexpr std::size_t kLocalizeBuffer = 1000;

// A language is named by a plain file name: no folder, drive or device part, nothing that
// climbs out of the Language folder.
bool IsPlainLanguageName(std::string_view name) {
    return !name.empty() && name.size() < 200 && platform::machine::isValidName(name) &&
           name != "." && name != "..";
}

std::string WithLineBreaks(std::string text) {
    std::replace(text.begin(), text.end(), '#', '\n');
    return text;
}

// Reads a key of the language file, cut to `bufferSize` - 1 characters; the default when the
// file, its section or the key is missing.
std::string LookUp(const std::string& file, std::string_view key, std::string_view defaultText,
                   std::size_t bufferSize) {
    if (file.empty()) {
        return std::string(defaultText.substr(0, bufferSize - 1));
    }
    return platform::profile::readString(file, kSettingsSection, key, defaultText, bufferSize);
}

}  // namespace

std::string CAdsentryApp::LanguageFile() const {
    if (m_path.empty() || !IsPlainLanguageName(m_language)) {
        return {};
    }
    return m_path + "\\Language\\" + m_language + ".ini";
}

std::string CAdsentryApp::GetLangString(std::string_view key, std::string_view defaultText) const {
    return WithLineBreaks(LookUp(LanguageFile(), key, defaultText, kLangStringBuffer));
}

std::vector<std::string> CAdsentryApp::AvailableLanguages() const {
    std::vector<std::string> names;
    if (m_path.empty()) {
        return names;
    }
    namespace fs = platform::fs;
    fs::Finder finder;
    fs::FindData data;
    for (fs::Error e = finder.first(m_path + "\\Language\\*.ini", data); e == fs::Error::None;
         e = finder.next(data)) {
        if ((data.attributes & platform::machine::attributes::kDirectory) != 0 ||
            data.name.size() <= 4 || !platform::text::endsWithNoCase(data.name, ".ini")) {
            continue;
        }
        names.push_back(data.name.substr(0, data.name.size() - 4));
    }
    finder.close();
    return names;
}

std::string CAdsentryApp::InstanceName() const {
    return GetLangString("9999", kInstanceNameDefault);
}

void CAdsentryApp::LocalizeControls(platform::ui::Window& dialog,
                                    std::span<const std::string> defaults, int firstKey,
                                    std::span<const unsigned> controlIds) const {
    const std::string file = LanguageFile();
    const std::size_t count = std::min(defaults.size(), controlIds.size());
    for (std::size_t i = 0; i < count; ++i) {
        if (controlIds[i] == 0) {
            continue;  // the key names no control of this dialog
        }
        const std::string key = std::to_string(firstKey + static_cast<int>(i));
        const std::string text = LookUp(file, key, defaults[i], kLocalizeBuffer);
        if (controlIds[i] == kDialogTitleId) {
            dialog.setText(text);
        } else if (platform::ui::Window* control = dialog.item(controlIds[i])) {
            control->setText(text);
        }
    }
}

void CAdsentryApp::LocalizeControls(platform::ui::Window& dialog, int firstKey,
                                    std::span<const unsigned> controlIds) const {
    std::vector<std::string> defaults;
    for (unsigned id : controlIds) {
        const platform::ui::Window* control = id == kDialogTitleId ? &dialog : dialog.item(id);
        defaults.push_back(control != nullptr ? control->text() : std::string());
    }
    LocalizeControls(dialog, defaults, firstKey, controlIds);
}

void CAdsentryApp::SetControlLangText(std::string_view key, unsigned controlId,
                                      std::string_view defaultText,
                                      platform::ui::Window& dialog) const {
    if (platform::ui::Window* control = dialog.item(controlId)) {
        control->setText(
            WithLineBreaks(LookUp(LanguageFile(), key, defaultText, kControlTextBuffer)));
    }
}

}  // namespace adsentry
