// The emulated desktop machine: its root folder, machine.ini, drives, paths and users.
//
// The machine root is $QUORVANE_ROOT, else $XDG_DATA_HOME/quorvane, else
// ~/.local/share/quorvane. machine.ini at the root holds the OS version the programs see,
// the computer and user name and the drive table.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace platform::machine {

// A damaged machine.ini (or another file of the machine) names the file in what().
class MachineError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The version the programs see. platformId: 1 = the 9x family, 2 = the NT family.
struct OsVersion {
    std::uint32_t platformId = 2;
    std::uint32_t major = 5;
    std::uint32_t minor = 1;
    std::uint32_t build = 2600;
    std::string servicePack = "Service Pack 2";
};

enum class KnownFolder {
    Windows,
    System,
    ProgramFiles,
    Startup,
    CommonStartup,
    Desktop,
    AppData,
    Recent,
    Cookies,
    History,
    InternetCache,
    Temp,
    Profile,
};

class Machine {
public:
    virtual ~Machine() = default;
    virtual const std::filesystem::path& root() const = 0;
    virtual const OsVersion& osVersion() const = 0;
    virtual const std::string& computerName() const = 0;
    virtual const std::string& userName() const = 0;
    // Maps a path in the system's syntax ("C:\WINDOWS\system32") to the host path, looking
    // each existing component up without case; components that do not exist are kept as
    // written. Empty when the drive is unknown or the path is not absolute.
    virtual std::optional<std::filesystem::path> toHost(std::string_view windowsPath) const = 0;
    // The reverse mapping; empty when no drive holds the host path.
    virtual std::optional<std::string> toWindows(const std::filesystem::path& host) const = 0;
    // The folder in the system's syntax, for the machine's OS version and user.
    virtual std::string knownFolder(KnownFolder folder) const = 0;
};

// The machine root from the environment.
std::filesystem::path defaultRoot();

// The process's machine: loaded from defaultRoot() on first use. Throws MachineError when
// machine.ini is damaged.
const Machine& current();

// Forgets the loaded machine, so the next current() reads the environment again (tests).
void reset();

}  // namespace platform::machine
