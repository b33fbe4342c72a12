// Language texts of the popup blocker: <Path>\Language\<Language>.ini, one section, keys
// in decimal, the English text built into the code as each key's default.
#include <algorithm>

#include "adsentry/app.h"
#include "platform/machine.h"
#include "platform/profile.h"

namespace adsentry {
namespace {

// Buffer sizes of the three lookups: texts are cut to one character less.
constexpr std::size_t kLangStringBuffer = 250;
constexpr std::size_t kControlTextBuffer = 500;
constexpr std::size_t kLocalizeBuffer = 1000;

// A language is named by a plain file name: no folder, drive or device part, nothing that
// climbs out of the Language folder.
bool isPlainLanguageName(std::string_view name) {
    return !name.empty() && name.size() < 200 && platform::machine::isValidName(name) &&
           name != "." && name != "..";
}

std::string withLineBreaks(std::string text) {
    std::replace(text.begin(), text.end(), '#', '\n');
    return text;
}

// Reads a key of the language file, cut to `bufferSize` - 1 characters; the default when the
// file, its section or the key is missing.
std::string lookUp(const std::string& file, std::string_view key, std::string_view defaultText,
                   std::size_t bufferSize) {
    if (file.empty()) {
        return std::string(defaultText.substr(0, bufferSize - 1));
    }
    return platform::profile::readString(file, kSettingsSection, key, defaultText, bufferSize);
}

}  // namespace

std::string CAdsentryApp::LanguageFile() const {
    if (m_path.empty() || !isPlainLanguageName(m_language)) {
        return {};
    }
    return m_path + "\\Language\\" + m_language + ".ini";
}

std::string CAdsentryApp::GetLangString(std::string_view key, std::string_view defaultText) const {
    return withLineBreaks(lookUp(LanguageFile(), key, defaultText, kLangStringBuffer));
}

void CAdsentryApp::LocalizeControls(CLocalizableDialog& dialog,
                                    std::span<const std::string> defaults, int firstKey,
                                    std::span<const int> controlIds) const {
    const std::string file = LanguageFile();
    const std::size_t count = std::min(defaults.size(), controlIds.size());
    for (std::size_t i = 0; i < count; ++i) {
        const std::string key = std::to_string(firstKey + static_cast<int>(i));
        std::string text = lookUp(file, key, defaults[i], kLocalizeBuffer);
        if (controlIds[i] == kDialogTitleId) {
            dialog.SetTitle(text);
        } else {
            dialog.SetControlText(controlIds[i], text);
        }
    }
}

void CAdsentryApp::SetControlLangText(std::string_view key, int controlId,
                                      std::string_view defaultText,
                                      CLocalizableDialog& dialog) const {
    dialog.SetControlText(
        controlId, withLineBreaks(lookUp(LanguageFile(), key, defaultText, kControlTextBuffer)));
}

}  // namespace adsentry
