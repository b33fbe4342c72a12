// The setup tool's work: lay down a machine root as an installer would have left it.
//
// What it installs comes from a table (tools/install.table), one item a line:
//
//     kind     when  source            destination
//     folder   all   -                 <ProgramFiles>\Quorvane
//     data     nt    machine/hosts     <System>\drivers\etc\hosts
//     program  all   adsentry          <ProgramFiles>\Quorvane\Popup Killer\adsentry.exe
//
// kind: folder, data (a file of the data folder), program or library (a built target, under
// its system name). when: all, nt (the Windows NT family) or 9x. The destination is the rest
// of the line, a path in the system's syntax in which <Windows>, <System>, <ProgramFiles>
// and the other known folders stand for the machine's own.
//
// Running it again changes nothing the user changed: a file is installed when missing and
// updated only while it still holds exactly what setup last put there (recorded in
// <root>/setup/installed.txt).
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/machine.h"

namespace tools::setup {

class TableError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

enum class Kind { Folder, Data, Program, Library };
enum class When { All, Nt, Win9x };

struct Item {
    Kind kind = Kind::Folder;
    When when = When::All;
    std::string source;
    std::string destination;
    int line = 0;
};

// Parses the table; `name` names it in errors ("install.table:12: ...").
std::vector<Item> parseTable(std::string_view text, const std::string& name);

// Reads the list of built targets ("target<TAB>host file" lines) written by the build.
std::map<std::string, std::filesystem::path> readTargets(const std::filesystem::path& file);

// The OS versions the command line names: 95, 98, me, nt4, 2000, xp.
std::optional<platform::machine::OsVersion> versionByName(std::string_view name);

// Replaces <Folder> names by the machine's known folders; throws TableError for an
// unknown one.
std::string expandFolders(const platform::machine::Machine& machine, std::string_view path);

struct Options {
    std::filesystem::path root;
    std::filesystem::path dataFolder;
    std::map<std::string, std::filesystem::path> targets;
    std::vector<Item> items;
    // Used only when the root has no machine.ini yet.
    platform::machine::OsVersion os = platform::machine::versions::windowsXp();
    std::string computerName = "QUORVANE";
    std::string userName = "Owner";
};

struct Report {
    std::vector<std::string> lines;  // what was laid down, kept or skipped
    int changes = 0;                 // files and folders written or created
    bool ok = true;
};

// Lays the machine down. A damaged machine.ini or an unusable item ends in a report that
// is not ok and says why; nothing the user changed is replaced.
Report run(const Options& options);

}  // namespace tools::setup
