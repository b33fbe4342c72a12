/*
 * Holds the program's state and its translated texts, and runs the main dialog. InitInstance reads
 * the program folder and language from the registry, settles the Windows family and then shows the
 * dialog. Texts are looked up by key in the language's file under the Lang folder, with the
 * caller's default as the fallback. The lookup builds the file's path from the current language at
 * each call, so ChangeLanguage affects the next text fetched.
 */
#include "linktuner/tuner_app.h"

#include <algorithm>
#include <cstdint>

#include "linktuner/tuner_dlg.h"
#include "platform/fs.h"
#include "platform/machine.h"
#include "platform/profile.h"
#include "platform/registry.h"
#include "platform/skin.h"
#include "platform/text.h"
#include "platform/ui/dialog_colors.h"
#include "platform/ui/message_box.h"
#include "platform/ui/window.h"

namespace linktuner {

namespace reg = platform::registry;

namespace {

CTunerApp* g_app = nullptr;

// A string value read into a buffer of kPathBuffer bytes: the text up to its first zero
// byte, or empty when the value is missing or does not fit.
std::string ReadPathSetting(const reg::Key& key, std::string_view name) {
    char buffer[kPathBuffer] = {};
    std::uint32_t size = sizeof buffer;
    if (key.queryValue(name, nullptr, buffer, &size) != reg::Status::Success) {
        return {};
    }
    // The size now tells how many bytes were stored. Cutting at the first zero drops the
    // terminator and handles a value stored without one.
    std::string_view text(buffer, size);
    return std::string(text.substr(0, text.find('\0')));
}

bool EndsWithIni(std::string_view name) {
    // Longer than four characters, so that a file named just ".ini" does not become a language
    // with an empty name.
    return name.size() > 4 && platform::text::equalNoCase(name.substr(name.size() - 4), ".ini");
}

}  // namespace

std::string ExpandLineBreaks(std::string_view text) {
    std::string out(text);
    // An entry in the language file is a single line, so an asterisk stands for a line break:
    // "One*Two" shows as two lines.
    std::replace(out.begin(), out.end(), '*', '\n');
    return out;
}

CTunerApp::CTunerApp() {
    g_app = this;
}

CTunerApp::~CTunerApp() {
    // Clears the pointer only if it is still this object's, so a newer instance stays current.
    if (g_app == this) {
        g_app = nullptr;
    }
}

CTunerApp* CTunerApp::Current() {
    return g_app;
}

bool CTunerApp::InitInstance() {
    platform::skin::registerControl();
    platform::ui::setDialogColors(platform::ui::rgb(148, 148, 148),
                                  platform::ui::rgb(255, 255, 255));
    // Comes before the family check, because the error message below is already translated.
    ReadSettings();
    if (!DetermineOsFamily()) {
        platform::ui::messageBox(nullptr, GetLangText(texts::kUnknownWindows),
                                 GetLangText(texts::kTitle),
                                 platform::ui::mb::kOk | platform::ui::mb::kIconError);
        return false;
    }
    RegisterTunerResources();
    CTunerDlg dlg(*this);
    m_pMainWnd = &dlg;
    dlg.runModal();
    // The dialog is a local object, so the pointer must not outlast it.
    m_pMainWnd = nullptr;
    return false;
}

void CTunerApp::ReadSettings() {
    // Cleared first, so that a missing key leaves both empty and the default texts are used.
    AppPath.clear();
    Language.clear();
    reg::Key key = reg::root(reg::Root::CurrentUser).open(kProgramKey, reg::Access::Read);
    if (!key) {
        return;
    }
    AppPath = ReadPathSetting(key, "AppPath");
    Language = ReadPathSetting(key, "Language");
}

bool CTunerApp::DetermineOsFamily() {
    if (OsVersion.IsWindows95() || OsVersion.IsWindows98() || OsVersion.IsWindowsMe()) {
        OsFamily = WindowsFamily::Windows9x;
        return true;
    }
    if (OsVersion.IsWindows2000() || OsVersion.IsWindowsXP() || OsVersion.IsNT4()) {
        OsFamily = WindowsFamily::WindowsNt;
        return true;
    }
    // OsFamily is left untouched here, and InitInstance stops before anything relies on it.
    return false;
}

std::string CTunerApp::LanguageFile() const {
    if (AppPath.empty() || Language.empty()) {
        return {};
    }
    // With the folder C:\Tuner and the language German this gives C:\Tuner\Lang\German.ini.
    return AppPath + "\\Lang\\" + Language + ".ini";
}

std::string CTunerApp::GetLangText(std::string_view key, std::string_view defaultText) const {
    const std::string file = LanguageFile();
    if (file.empty()) {
        // Cuts the default to the buffer size less one for a terminating zero, as there is no file
        // to read.
        return ExpandLineBreaks(defaultText.substr(0, kLangTextBuffer - 1));
    }
    return ExpandLineBreaks(
        platform::profile::readString(file, kLangSection, key, defaultText, kLangTextBuffer));
}

void CTunerApp::SetControlLangText(std::string_view key, unsigned controlId,
                                   std::string_view defaultText,
                                   platform::ui::Window& window) const {
    // A control that the window does not have is skipped.
    if (platform::ui::Window* control = window.item(controlId)) {
        control->setText(GetLangText(key, defaultText));
    }
}

std::vector<LanguageEntry> CTunerApp::ListLanguages() const {
    std::vector<LanguageEntry> out;
    if (AppPath.empty()) {
        return out;
    }
    const std::string folder = AppPath + "\\Lang\\";
    namespace fs = platform::fs;
    fs::Finder finder;
    fs::FindData data;
    for (fs::Error e = finder.first(folder + "*.ini", data); e == fs::Error::None;
         e = finder.next(data)) {
        // The name is checked again because on Windows "*.ini" can also match longer extensions
        // through their short file names.
        if ((data.attributes & platform::machine::attributes::kDirectory) != 0 ||
            !EndsWithIni(data.name)) {
            continue;
        }
        LanguageEntry entry;
        entry.name = data.name.substr(0, data.name.size() - 4);
        const std::string bitmap = folder + entry.name + ".bmp";
        std::uint32_t bits = 0;
        // The path is filled in only when the bitmap exists as a file, so an empty path means a
        // language without a flag.
        if (fs::attributes(bitmap, bits) == fs::Error::None &&
            (bits & platform::machine::attributes::kDirectory) == 0) {
            entry.bitmap = bitmap;
        }
        out.push_back(std::move(entry));
    }
    return out;
}

void CTunerApp::ChangeLanguage(std::string_view name) {
    // Shortened so that the name and its terminating zero fit the buffer ReadPathSetting uses at
    // the next start.
    Language = std::string(name.substr(0, kPathBuffer - 1));
    reg::Key key = reg::root(reg::Root::CurrentUser).create(kProgramKey, reg::Access::SetValue);
    // If the key cannot be made, the new language still holds for this run.
    if (key) {
        key.setString("Language", Language);
    }
}

}  // namespace linktuner
