// The anonymous surfer's texts: one table of 80 numbered slots with English defaults, which
// a language file ("<program folder>\Language\<name>.ini", section "[QuorvaneSurfer]", lines
// "<slot>=<text>") can replace slot by slot. Texts are only ever shown as they are, never
// used as a format.
#pragma once

#include <array>
#include <mutex>
#include <string>
#include <string_view>

namespace veilproxy {

inline constexpr int kTextSlots = 80;
// Window user data of the windows that take their texts from the table, and the message
// that tells them to take them again.
inline constexpr long kLocalisedWindowMarker = 801;
inline constexpr unsigned kRelocaliseMessage = 1285;

// The slot that tells the user that the browsers' proxy settings could not be changed.
inline constexpr int kBrowserSettingsFailedText = 69;

// The English default of a slot (empty for slots 0 and 70 to 79 and outside the table).
std::string_view DefaultText(int slot);

// The language file of a language name.
std::string LanguageFile(std::string_view programFolder, std::string_view language);

class CTextTable {
  public:
    CTextTable();
    // Fills every slot from the defaults, then from the language file's section (the first
    // normalised line "<slot>=" of each slot); an empty name means the defaults alone, and a
    // missing file, section or line keeps a slot's default.
    void Apply(std::string_view programFolder, std::string_view language);
    // The current text of a slot (empty outside the table).
    std::string Text(int slot) const;

  private:
    mutable std::mutex mutex_;
    std::array<std::string, kTextSlots> current_;
};

// The process's table.
CTextTable& Texts();

// Applies the language to the process's table, then tells every marked window of this
// program, and its marked child windows, to take its texts again.
void ApplyLanguage(std::string_view programFolder, std::string_view language);

}  // namespace veilproxy
