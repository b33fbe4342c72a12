// The setup tool's work: lay down a machine root as an installer would have left it.
//
// What it installs comes from a table (tools/install.table), one item a line; blank lines
// and lines starting with "#" are skipped:
//
//     kind       when  source             destination
//     folder     all   -                  <ProgramFiles>\Quorvane
//     data       nt    machine/hosts      <System>\drivers\etc\hosts
//     generated  all   adsentry/QVBlk.js  <ProgramFiles>\Quorvane\Popup Killer\QVBlk.js
//     program    all   adsentry           <ProgramFiles>\Quorvane\Popup Killer\adsentry.exe
//     registry   all   sz                 HKCU\Software\Quorvane Popup Killer\Language = English
//     register   all   -                  <System>\taskclock.dll
//
// kind:
//   folder     a folder (source "-").
//   data       a file of the data folder (data/ of the source tree).
//   generated  a file the build makes from the template <source>.in in the data folder, with
//              @NAME@ replaced by the build setting NAME (the build's data folder).
//   program,   a built target, named by its target name, installed under its system name.
//   library
//   registry   a registry value: source is its type (sz, expand_sz or dword), the
//              destination is KEY\VALUE = DATA, where KEY starts with HKCU or HKLM (or their
//              long names), VALUE is the value's name (no "=" in it; "@" names the key's
//              default value) and DATA its text or number (decimal or 0x hex; may be empty
//              for texts).
//   register   an installed in-process server (source "-"): the library at the destination
//              is loaded and its DllRegisterServer called, every run (registration is
//              idempotent), so its class keys name the installed file.
// when: all, nt (the Windows NT family) or 9x. Paths, and the data of text values, are in
// the system's syntax; <Windows>, <System>, <ProgramFiles> and the other known folders stand
// for the machine's own.
//
// Running it again changes nothing the user changed: a file is installed when missing and
// updated only while it still holds exactly what setup last put there (recorded in
// <root>/setup/installed.txt); a registry value is written only when it is missing.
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

enum class Kind { Folder, Data, Generated, Program, Library, Registry, Register };
enum class When { All, Nt, Win9x };

struct Item {
    Kind kind = Kind::Folder;
    When when = When::All;
    std::string source;
    std::string destination;
    int line = 0;
    // Registry items: the key (destination holds it), the value's name and its data.
    std::string value;
    std::string data;
};

// Parses the table; `name` names it in errors ("install.table:12: ...").
std::vector<Item> ParseTable(std::string_view text, const std::string& name);

// Reads the list of built targets ("target<TAB>host file" lines) written by the build.
std::map<std::string, std::filesystem::path> ReadTargets(const std::filesystem::path& file);

// The OS versions the command line names: 95, 98, me, nt4, 2000, xp.
std::optional<platform::machine::OsVersion> VersionByName(std::string_view name);

// Replaces <Folder> names by the machine's known folders; throws TableError for an
// unknown one.
std::string ExpandFolders(const platform::machine::Machine& machine, std::string_view path);

struct Options {
    std::filesystem::path root;
    std::filesystem::path dataFolder;
    // Where the build put the generated files.
    std::filesystem::path generatedFolder;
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

// The host file of a path in the system's syntax (with <Folder> names) on the machine of
// `root`; empty, with the reason in `error`, when no folder drive of that machine holds it.
std::filesystem::path HostFileOf(const std::filesystem::path& root, std::string_view path,
                                 std::string& error);

// Lays the machine down. A damaged machine.ini or an unusable item ends in a report that
// is not ok and says why; nothing the user changed is replaced.
Report Run(const Options& options);

}  // namespace tools::setup
