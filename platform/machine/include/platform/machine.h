// The emulated desktop machine: its root folder, machine.ini, drives, paths and users.
//
// The machine root is $QUORVANE_ROOT, else $XDG_DATA_HOME/quorvane, else
// ~/.local/share/quorvane. machine.ini at the root holds the OS version the programs see,
// the computer and user name and the drive table (format: platform/README.md).
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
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

    bool isNtFamily() const { return platformId == 2; }
    bool operator==(const OsVersion&) const = default;
};

// The releases the suite knows, as the system reports them.
namespace versions {
OsVersion windows95();
// Windows 95 OSR2 (4.00.1111), the first with the large-disk calls.
OsVersion windows95Osr2();
OsVersion windows98();
OsVersion windowsMe();
OsVersion windowsNt4();
OsVersion windows2000();
OsVersion windowsXp();
}  // namespace versions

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
    Fonts,
    StartMenu,
    Programs,
};

// Drive types, numbered as the system numbers them.
enum class DriveType : std::uint32_t {
    Unknown = 0,
    NoRootFolder = 1,
    Removable = 2,
    Fixed = 3,
    Remote = 4,
    CdRom = 5,
    RamDisk = 6,
};

// One drive letter: either a host folder (file work) or an image file (raw volume access).
struct Drive {
    char letter = 'C';  // upper case
    DriveType type = DriveType::Fixed;
    std::filesystem::path folder;  // host folder of a folder drive, else empty
    std::filesystem::path image;   // host image file of an image drive, else empty
    // The label machine.ini gives; without one, volumeLabel() reads an image drive's label
    // from its file system.
    std::optional<std::string> label;
    std::string fileSystem;  // "NTFS", "FAT32", "FAT"
    std::uint32_t serial = 0;
    std::uint32_t sectorSize = 512;  // image drives
    // Optional limits of a folder drive, in bytes: the drive's size and what the user may
    // fill (a disk quota). Free space is then counted from what the folder holds.
    std::optional<std::uint64_t> capacity;
    std::optional<std::uint64_t> quota;

    bool isImage() const { return !image.empty(); }
    // "C:\"
    std::string rootPath() const { return std::string(1, letter) + ":\\"; }
};

// A path in the system's syntax, split: drive letter and components, with "." and ".."
// resolved (".." stops at the drive root). `device` holds the name of a "\\.\NAME" path
// (such as "C:" for a volume), and then `drive` and `parts` are unused.
struct WindowsPath {
    char drive = 0;
    std::vector<std::string> parts;
    std::string device;

    bool isDevice() const { return !device.empty(); }
    bool isRoot() const { return device.empty() && parts.empty(); }
    // "C:\a\b", "C:\" for the root, "\\.\C:" for a device.
    std::string text() const;
    // The containing folder; the root's parent is the root.
    WindowsPath parent() const;
    WindowsPath child(std::string_view name) const;
};

// Splits a path: "C:\x", "C:/x", "c:x" (from the root), "\x" and relative paths (from the
// process's current folder mapped back to its drive), "\\.\C:". Empty for UNC paths and
// for relative paths when the current folder is on no drive.
std::optional<WindowsPath> parsePath(std::string_view path);

// Whether a host file name can exist on the desktop system (no \ / : * ? " < > |,
// no control characters, no trailing blank or dot). Such names are not listed.
bool isValidName(std::string_view name);

class Machine {
  public:
    virtual ~Machine() = default;
    virtual const std::filesystem::path& root() const = 0;
    virtual const OsVersion& osVersion() const = 0;
    virtual const std::string& computerName() const = 0;
    virtual const std::string& userName() const = 0;
    // The user's security identifier in its text form ("S-1-5-21-...").
    virtual const std::string& userSid() const = 0;
    virtual const std::vector<Drive>& drives() const = 0;
    // The drive of a letter (either case); null when the machine has none.
    virtual const Drive* drive(char letter) const = 0;
    // Maps a path in the system's syntax ("C:\WINDOWS\system32") to the host path, looking
    // each existing component up without case; components that do not exist are kept as
    // written. Empty when the drive is unknown or image-backed, or the path is not usable.
    virtual std::optional<std::filesystem::path> toHost(std::string_view windowsPath) const = 0;
    virtual std::optional<std::filesystem::path> toHost(const WindowsPath& path) const = 0;
    // The reverse mapping; empty when no drive holds the host path.
    virtual std::optional<std::string> toWindows(const std::filesystem::path& host) const = 0;
    // The folder in the system's syntax, for the machine's OS version and user.
    virtual std::string knownFolder(KnownFolder folder) const = 0;
    // The recycle folder of a drive, with a trailing backslash: "C:\RECYCLER\<sid>\" on an
    // NTFS drive, "C:\RECYCLED\" on any other.
    virtual std::string recycleFolder(char letter) const = 0;
};

// DOS attributes, kept by this layer on host files and folders (host file modes say
// nothing: the programs may run as root). Numbered as the system numbers them.
namespace attributes {
inline constexpr std::uint32_t kReadOnly = 0x01;
inline constexpr std::uint32_t kHidden = 0x02;
inline constexpr std::uint32_t kSystem = 0x04;
inline constexpr std::uint32_t kDirectory = 0x10;
inline constexpr std::uint32_t kArchive = 0x20;
inline constexpr std::uint32_t kNormal = 0x80;
// The bits a caller may set; the others are ignored when setting.
inline constexpr std::uint32_t kSettable = kReadOnly | kHidden | kSystem | kArchive;
}  // namespace attributes

// The attributes of a host file or folder: what was set, else archive for a file and
// nothing for a folder; `directory` added for a folder, `normal` alone for a file with no
// other bit. Empty when the host path does not exist.
std::optional<std::uint32_t> hostAttributes(const std::filesystem::path& host);
// Stores the settable bits of `bits` on a host file or folder.
std::error_code setHostAttributes(const std::filesystem::path& host, std::uint32_t bits);

// The volume label of a drive: the one machine.ini gives, else for an image drive the one
// its file system holds (the volume-label entry of a FAT root directory, the volume name of
// NTFS), read afresh at every call so a format or a shred of the image shows at once. Empty
// when there is none.
std::string volumeLabel(const Drive& drive);

// The machine root from the environment.
std::filesystem::path defaultRoot();

// The process's machine: loaded from defaultRoot() on first use. Throws MachineError when
// machine.ini is damaged.
const Machine& current();

// Reads the machine of a root folder (its machine.ini, or the defaults when it has none).
// Throws MachineError when machine.ini is damaged.
std::unique_ptr<Machine> load(const std::filesystem::path& root);

// Forgets the loaded machine, so the next current() reads the environment again (tests),
// and runs every reset hook.
void reset();

// Registers a callback that reset() runs, so a module can drop what it cached about the
// old root. Returns an id for removeResetHook.
int addResetHook(std::function<void()> hook);
void removeResetHook(int id);

// Writes machine.ini for `os`, computer and user name with the default drive table; used
// by the setup tool and the test fixture. Replaces an existing file.
std::error_code writeMachineIni(const std::filesystem::path& root, const OsVersion& os,
                                std::string_view computerName, std::string_view userName);

// Creates the host folders of every folder drive inside the root and of every known folder
// of the machine (the Windows folder, system folder, profile folders, ...). Existing
// folders are kept. Returns the known folders it created, in the system's syntax.
std::vector<std::string> createStandardFolders(const Machine& machine);

}  // namespace platform::machine
