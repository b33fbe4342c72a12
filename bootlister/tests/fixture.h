// A temporary machine with the startup manager's program folder and the nine startup
// sources, for the tests of the startup manager.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "bootlister/language.h"
#include "bootlister/startup_entry.h"
#include "bootlister/startup_list.h"
#include "platform/machine.h"
#include "platform/registry.h"
#include "platform/testing/temp_machine.h"

namespace bootlister {

// Lets failed comparisons show the six texts.
void PrintTo(const StartupEntry& entry, std::ostream* out);

namespace testing {

inline constexpr const char* kProgramFolder = "C:\\Program Files\\Quorvane\\DidadIr Edozido";

class Machine {
  public:
    explicit Machine(
        const platform::machine::OsVersion& os = platform::machine::versions::windowsXp());

    platform::testing::TempMachine& Temp() { return m_; }
    LanguagePack& Language() { return language_; }

    std::string Windows() const;
    std::string Startup() const;
    std::string CommonStartup() const;
    std::string SaveProf() const;

    // One value of every registry source, both win.ini keys and a shortcut in each
    // startup folder.
    void PlantNineSources();
    // The rows plantNineSources gives with the built-in texts, in listing order.
    std::vector<StartupEntry> NineRows() const;

    void SetRun(platform::registry::Root root, const std::string& key, const std::string& name,
                const std::string& data);
    // The data of a Run value; empty when it is not there.
    std::optional<std::string> Run(platform::registry::Root root, const std::string& key,
                                   const std::string& name) const;
    void WriteShortcut(const std::string& path, const std::string& target,
                       const std::string& arguments = "");
    // The target and arguments of a shortcut; empty when it is not there.
    std::optional<std::pair<std::string, std::string>> Shortcut(const std::string& path) const;
    bool Exists(const std::string& path) const;
    std::string Read(const std::string& path) const { return m_.readFile(path); }
    void Write(const std::string& path, const std::string& bytes) { m_.writeFile(path, bytes); }
    // A language file of the program folder.
    void WriteLanguage(const std::string& name, const std::string& keys);

  private:
    platform::testing::TempMachine m_;
    LanguagePack language_;
};

// An XP and a Windows 98 machine, for tests that run on both families, and their names.
inline auto BothFamilies() {
    return ::testing::Values(platform::machine::versions::windowsXp(),
                             platform::machine::versions::windows98());
}
inline std::string FamilyName(const ::testing::TestParamInfo<platform::machine::OsVersion>& info) {
    return info.param.isNtFamily() ? "XP" : "Win98";
}

// The six texts of entries as SaveProf.pro holds them.
std::string EntryLines(const std::vector<StartupEntry>& entries);

StartupEntry Row(std::string task, std::string status, std::string from, std::string user,
                 std::string when, std::string location);

}  // namespace testing
}  // namespace bootlister
