// Language texts of the startup manager, its language choice and its error log.
//
// Texts are looked up by decimal key in the chosen language file of the program folder's
// "Lang" folder, section "Verdimar Language Pack". The choice is kept per user in the
// settings store (application "Verdimar", section "Language", key "Name"). Failures of the
// lookup are appended to errorlog.txt in the program folder.
#pragma once

#include <string>
#include <string_view>

#include "platform/registry.h"

namespace bootlister {

inline constexpr std::string_view kDefaultLanguage = "English.ini";
inline constexpr std::string_view kLanguageSection = "Verdimar Language Pack";
inline constexpr std::string_view kSettingsApplication = "Verdimar";
inline constexpr std::string_view kSettingsSection = "Language";
inline constexpr std::string_view kSettingsKey = "Name";

// The folder of the running program, in the system's syntax; empty when no drive of the
// machine holds it.
std::string ProgramFolderOfProcess();

class LanguagePack {
  public:
    explicit LanguagePack(std::string programFolder, std::string_view language = kDefaultLanguage);

    const std::string& ProgramFolder() const { return programFolder_; }
    // The program folder followed by "\Lang\".
    std::string LanguageFolder() const;
    // The current language file name with its extension ("English.ini").
    const std::string& Language() const { return language_; }
    // Makes a language current. Only a plain file name names a language; an empty name or
    // one with a path in it gives the default "English.ini".
    void SetLanguage(std::string_view fileName);

    // The text of a key: the value in the current language file, without the blanks
    // around it and at most 499 characters, or `fallback` when the file or key is missing.
    // A file that exists but cannot be read is logged, and the text is then empty.
    std::string SetCaptionfromINI(int key, std::string_view fallback) const;

    // Appends a line break, "Date: ", the date, "Time: ", the time and the text, then a
    // line break, to errorlog.txt in the program folder. Failures are ignored.
    void LogError(std::string_view text) const;

    // The settings store: read at start (empty or missing means "English.ini"), written
    // when the main form unloads.
    void LoadLanguageChoice();
    platform::registry::Status SaveLanguageChoice() const;

  private:
    std::string programFolder_;
    std::string language_;
};

}  // namespace bootlister
