/*
 * Finds the program's folder and reads captions for the chosen language from an INI file in its
 * Lang folder. LanguagePack keeps the folder and the language file name; both the caption lookup
 * and the saved setting use that name. Read errors go to a log file in the program folder and do
 * not reach the caller as exceptions of the machine layer.
 */
#include "bootlister/language.h"

#include <cstdio>

#include "platform/app_settings.h"
#include "platform/clock.h"
#include "platform/fs.h"
#include "platform/machine.h"
#include "platform/process.h"
#include "platform/profile.h"
#include "platform/text.h"

namespace bootlister {
namespace {

namespace fs = platform::fs;
namespace qclock = platform::clock;

// The read buffer of a caption holds 500 characters with the terminating zero.
constexpr std::size_t kCaptionBuffer = 500;

// The name is joined to the language folder, so anything that could lead out of it is refused:
// "Arabic.ini" passes, "..\Arabic.ini" does not.
bool PlainFileName(std::string_view name) {
    return !name.empty() && name.find_first_of("\\/:") == std::string_view::npos &&
           platform::machine::isValidName(name) && name != "." && name != "..";
}

}  // namespace

std::string ProgramFolderOfProcess() {
    const std::string module = platform::process::modulePath();
    const std::size_t slash = module.find_last_of('\\');
    // The result has no trailing backslash: "C:\Tools\a.exe" gives "C:\Tools", and "C:\a.exe"
    // gives "C:". Callers add the separator themselves. A path without a backslash gives an empty
    // string.
    return slash == std::string::npos ? std::string() : module.substr(0, slash);
}

LanguagePack::LanguagePack(std::string programFolder, std::string_view language)
    : programFolder_(std::move(programFolder)) {
    SetLanguage(language);
}

std::string LanguagePack::LanguageFolder() const {
    return programFolder_ + "\\Lang\\";
}

void LanguagePack::SetLanguage(std::string_view fileName) {
    // A name that is not plain, an empty one included, selects the default language.
    language_ = std::string(PlainFileName(fileName) ? fileName : kDefaultLanguage);
}

// The fallback stands in for a missing key only. When the file itself cannot be read, the error is
// logged and the result is empty.
std::string LanguagePack::SetCaptionfromINI(int key, std::string_view fallback) const {
    const std::string file = LanguageFolder() + language_;
    std::string description;
    int number = 0;
    try {
        platform::profile::IniFile ini = platform::profile::IniFile::read(file);
        if (!ini.error()) {
            std::optional<std::string> value = ini.value(kLanguageSection, std::to_string(key));
            std::string_view text = value ? std::string_view(*value) : fallback;
            // The cut comes before the trim, so at most 499 characters are kept, and spaces left
            // at the cut are removed as well.
            return std::string(platform::text::trim(text.substr(0, kCaptionBuffer - 1), " "));
        }
        description = ini.errorText();
        number = ini.error().value();
    } catch (const platform::machine::MachineError& e) {
        description = e.what();
    }
    LogError("Error Description: " + description + ", " +
             "Error Number: " + std::to_string(number) + ", " + "Method: SetCaptionfromINI");
    return {};
}

void LanguagePack::LogError(std::string_view text) const {
    try {
        const qclock::LocalTime now = qclock::localNow();
        const std::string line =
            "\r\nDate: " + platform::text::shortDate(now.year, now.month, now.day) +
            "Time: " + platform::text::timeOfDay(now.hour, now.minute, now.second) +
            std::string(text) + "\r\n";
        fs::File log;
        fs::OpenOptions options;
        options.access = fs::access::kWrite;
        options.share = fs::share::kRead;
        // Creates the log on first use and keeps an existing one; the seek to the end then makes
        // the write an append.
        options.disposition = fs::Disposition::OpenAlways;
        if (log.open(programFolder_ + "\\errorlog.txt", options) != fs::Error::None ||
            log.seek(0, fs::Origin::End) != fs::Error::None) {
            return;
        }
        std::size_t done = 0;
        log.write(line.data(), line.size(), done);
    } catch (const platform::machine::MachineError&) {
        // Logging never stops the program.
    }
}

void LanguagePack::LoadLanguageChoice() {
    // With no stored choice the read yields an empty name, which SetLanguage turns into the
    // default.
    SetLanguage(
        platform::app_settings::read(kSettingsApplication, kSettingsSection, kSettingsKey, ""));
}

platform::registry::Status LanguagePack::SaveLanguageChoice() const {
    return platform::app_settings::write(kSettingsApplication, kSettingsSection, kSettingsKey,
                                         language_);
}

}  // namespace bootlister
