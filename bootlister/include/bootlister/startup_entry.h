// The startup entry: the six texts of one row of the startup list, which are also the six
// lines of an entry in the entry files (SaveProf.pro and profiles).
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace bootlister {

class LanguagePack;

struct StartupEntry {
    std::string TaskName;  // value name, shortcut name without ".lnk", or the win.ini line
    std::string Status;    // the state, in the words of the language it was written under
    std::string LoadFrom;  // the source, in the same words
    std::string User;      // for whom it starts
    std::string When;      // when it starts
    std::string Location;  // the command

    static constexpr std::size_t kFieldCount = 6;

    // The texts in column (and file line) order.
    std::array<const std::string*, kFieldCount> Fields() const {
        return {&TaskName, &Status, &LoadFrom, &User, &When, &Location};
    }
    std::array<std::string*, kFieldCount> Fields() {
        return {&TaskName, &Status, &LoadFrom, &User, &When, &Location};
    }
    // Whether a text holds a line break, which the six-line files cannot keep.
    bool HasLineBreak() const;
    // The same entry apart from its state.
    bool SameEntry(const StartupEntry& other) const;

    bool operator==(const StartupEntry&) const = default;
};

// The nine places Windows starts programs from, in the order they are recognised.
enum class Source {
    UserRun,
    MachineRun,
    MachineRunOnce,
    MachineRunOnceEx,
    MachineRunServices,
    UserStartup,
    CommonStartup,
    WinIniLoad,
    WinIniRun,
};

// The eight source labels (language keys 426 to 433).
using SourceLabels = std::array<std::string, 8>;
inline constexpr std::size_t kLabelUserRun = 0;
inline constexpr std::size_t kLabelUserStartup = 4;
inline constexpr std::size_t kLabelCommonStartup = 5;
inline constexpr std::size_t kLabelWinIniLoad = 6;
inline constexpr std::size_t kLabelWinIniRun = 7;

// The three state texts of the current language: 413, 423 and 424.
struct StatusTexts {
    std::string Enabled;
    std::string Disabled;
    std::string Remove;

    static StatusTexts Load(const LanguagePack& language);

    // Entries in any state but Enabled and Remove live only in SaveProf.pro: Disabled ones,
    // and those whose state is written in another language's words.
    bool KeptInFile(std::string_view status) const { return status != Enabled && status != Remove; }
};

}  // namespace bootlister
