// The nine startup sources: recognising an entry's source from its texts, taking an entry
// out of its source and putting it back.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "bootlister/registry_control.h"
#include "bootlister/startup_entry.h"
#include "platform/profile.h"
#include "platform/shell_link.h"

namespace bootlister {

class LanguagePack;

// The registry key all Run keys lie under.
inline constexpr std::string_view kRunKeyBase = "Software\\Microsoft\\Windows\\CurrentVersion\\";
// Shell folder identifiers of the two startup folders.
inline constexpr int CSIDL_STARTUP = 7;
inline constexpr int CSIDL_COMMON_STARTUP = 24;

// What a source operation did: ok when the source now holds (or no longer holds) the entry
// as asked, else why not.
struct SourceChange {
    std::string problem;
    explicit operator bool() const { return problem.empty(); }
};

class Sources {
  public:
    explicit Sources(const LanguagePack& language) : language_(language) {}

    // The eight source labels, looked up afresh.
    SourceLabels LoadSourceLabels() const;
    // The texts a machine key is listed under: text 419 ("Registry") followed by
    // "(Machine ", the key name and ")".
    std::string MachineKeyLabel(std::string_view keyName) const;

    // The first of the nine sources whose text equals the entry's LoadFrom: the user Run
    // label, the machine keys (by their fixed English texts or the texts they are listed
    // under), the two startup folder labels, the two win.ini labels.
    std::optional<Source> RecogniseSource(const StartupEntry& entry) const;

    // Takes the entry out of its source: deletes the registry value or the shortcut file,
    // or empties the win.ini key. An entry that is already gone, or whose source is not
    // recognised, needs nothing and counts as done.
    SourceChange RemoveFromSource(const StartupEntry& entry);
    // Puts the entry into its source: writes the registry value, the shortcut file (with
    // Location as its only target) or the win.ini key. An entry whose source is not
    // recognised cannot be written.
    SourceChange WriteToSource(const StartupEntry& entry);

    // The path of a shell folder (created when missing); empty when it has none.
    std::string GetSpecialFolderPath(int folder) const;
    // The Windows folder.
    std::string GetWindowsFolder() const;
    // The file win.ini in the Windows folder.
    std::string WinIniPath() const;

    // Win.ini access. A value of fewer than two characters reads as empty.
    std::string ReadIniString(std::string_view section, std::string_view key,
                              std::string_view file) const;
    // Writes the empty text to the key (the key stays).
    platform::profile::WriteResult ClearIniKey(std::string_view section, std::string_view key,
                                               std::string_view file);
    platform::profile::WriteResult WriteIniString(std::string_view section, std::string_view key,
                                                  std::string_view file, std::string_view value);

    // Writes a shortcut whose only setting is its target.
    platform::shell::ShortcutResult CreateShortcutFile(std::string_view path,
                                                       std::string_view target);

    // The path of the shortcut of an entry of a startup folder, or why it has none: no
    // folder, or a task name that is not a plain file name.
    std::optional<std::string> ShortcutPathOf(Source source, std::string_view taskName,
                                              std::string* problem = nullptr) const;

    // The main form's registry control, through which registry values are read and changed.
    RegistryControl& Registry() { return reg_; }

  private:
    const LanguagePack& language_;
    RegistryControl reg_;
};

}  // namespace bootlister
