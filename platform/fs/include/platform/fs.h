// Files, folders and volumes of the machine, in the system's path syntax.
//
// Results are the system's error numbers (callers test them and show their texts). Share
// modes hold between all handles of all processes of the machine: each open handle keeps
// advisory byte-range locks (open-file-description locks) on its host file that say which
// access it has and which it denies, checked under a machine-wide lock. DOS attributes are
// enforced here: a read-only file cannot be opened for writing, replaced or deleted.
//
// Functions throw machine::MachineError when machine.ini is damaged.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/clock.h"
#include "platform/machine.h"

namespace platform::fs {

enum class Error : std::uint32_t {
    None = 0,
    FileNotFound = 2,
    PathNotFound = 3,
    AccessDenied = 5,
    InvalidHandle = 6,
    NotSameDevice = 17,
    NoMoreFiles = 18,
    WriteProtect = 19,
    NotReady = 21,
    SectorNotFound = 27,
    WriteFault = 29,
    ReadFault = 30,
    GeneralFailure = 31,
    SharingViolation = 32,
    NotSupported = 50,
    FileExists = 80,
    InvalidParameter = 87,
    DiskFull = 112,
    InvalidName = 123,
    DirNotEmpty = 145,
    AlreadyExists = 183,
    Directory = 267,
};

// The system's message text of an error number ("The system cannot find the file
// specified.").
std::string errorText(Error error);
inline std::uint32_t code(Error error) {
    return static_cast<std::uint32_t>(error);
}

// Desired access and share mode bits.
namespace access {
inline constexpr std::uint32_t kRead = 1;
inline constexpr std::uint32_t kWrite = 2;
inline constexpr std::uint32_t kRemove = 4;  // delete or rename
}  // namespace access
namespace share {
inline constexpr std::uint32_t kNone = 0;
inline constexpr std::uint32_t kRead = 1;
inline constexpr std::uint32_t kWrite = 2;
inline constexpr std::uint32_t kRemove = 4;
}  // namespace share

enum class Disposition {
    CreateNew,         // fails with FileExists when the file is there
    CreateAlways,      // creates or empties
    OpenExisting,      // fails with FileNotFound when the file is missing
    OpenAlways,        // opens or creates
    TruncateExisting,  // opens and empties; needs write access
};

struct OpenOptions {
    std::uint32_t access = access::kRead;
    std::uint32_t share = share::kRead;
    Disposition disposition = Disposition::OpenExisting;
    bool writeThrough = false;     // every write reaches the disk before it returns
    std::uint32_t attributes = 0;  // of a file this open creates (archive is added)
    // Transfers bypass the host's cache where its file system allows it: whole sectors at
    // sector offsets from a buffer aligned to the sector go straight to the disk, and the
    // rest of a transfer (a tail shorter than a sector, an odd offset or buffer) goes through
    // the cache, so the bytes are the same either way. A file system that refuses it leaves
    // the handle cached. With writeThrough, every write still reaches the disk before it
    // returns.
    bool unbuffered = false;
};

enum class Origin { Begin, Current, End };

// An open file, or an open volume ("\\.\E:", image drives only: reads and writes of whole
// sectors at sector offsets).
class File {
  public:
    File();
    ~File();
    File(File&&) noexcept;
    File& operator=(File&&) noexcept;

    Error open(std::string_view path, const OpenOptions& options);
    // Another handle on this open file or volume, for transfers at once from several threads:
    // the same access, write-through and cache bypass, and a position of its own. It holds
    // no share of its own (this handle's share stands for it), so it goes before this one.
    Error reopen(File& other) const;
    bool isOpen() const;
    void close();

    // `done` is what was read (0 at the end of the file) / written.
    Error read(void* buffer, std::size_t size, std::size_t& done);
    Error write(const void* buffer, std::size_t size, std::size_t& done);
    // A write at `offset` that leaves the position where it is; otherwise as write().
    Error writeAt(std::uint64_t offset, const void* buffer, std::size_t size, std::size_t& done);
    Error seek(std::int64_t offset, Origin origin, std::uint64_t* position = nullptr);
    Error size(std::uint64_t& bytes) const;
    // Cuts or extends the file at the current position.
    Error setEnd();
    Error flush();
    // Whether transfers can bypass the cache: opened unbuffered on a file system that allows
    // it (a file system that refuses a transfer later turns it off).
    bool unbuffered() const;
    // The path as opened, in the system's syntax.
    const std::string& path() const;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

struct FindData {
    std::string name;
    std::uint32_t attributes = 0;
    std::uint64_t size = 0;
    clock::WallTime created{};
    clock::WallTime accessed{};
    clock::WallTime modified{};
};

// Whether a name matches a pattern of the desktop system, without case: "*" any run of
// characters, "?" one character (or none at the end of the name or before a dot); "*.*"
// matches every name, a pattern ending in "." only names without a dot, and one ending in
// ".*" also the name without that extension.
bool matchesPattern(std::string_view pattern, std::string_view name);

// Find-first/next over a snapshot of a folder, taken by first(): "C:\dir\*.txt". Lists
// "." and ".." in folders other than a drive root, and no host name the system cannot hold.
class Finder {
  public:
    Error first(std::string_view pattern, FindData& data);  // FileNotFound when nothing matches
    Error next(FindData& data);                             // NoMoreFiles at the end
    void close();

  private:
    std::vector<FindData> entries_;
    std::size_t next_ = 0;
    bool open_ = false;
};

Error attributes(std::string_view path, std::uint32_t& bits);
Error setAttributes(std::string_view path, std::uint32_t bits);

// Copies content, attributes (archive set) and modification time. The new file replaces
// the old one only once it is complete; a failed copy leaves `to` as it was.
Error copyFile(std::string_view from, std::string_view to, bool failIfExists);
// Renames or moves a file or folder; never replaces (AlreadyExists). Across drives only
// files move (copied, then deleted).
Error moveFile(std::string_view from, std::string_view to);
Error deleteFile(std::string_view path);
Error createFolder(std::string_view path);
Error removeFolder(std::string_view path);  // an empty folder only

struct VolumeInfo {
    std::string label;
    std::uint32_t serial = 0;
    std::uint32_t maxComponentLength = 255;
    std::uint32_t flags = 0;
    std::string fileSystem;
};
// `root` is a drive root such as "C:\".
Error volumeInformation(std::string_view root, VolumeInfo& info);
machine::DriveType driveType(std::string_view root);
// Bit 0 for A: to bit 25 for Z:.
std::uint32_t logicalDrives();

struct FreeSpace {
    std::uint64_t availableToUser = 0;
    std::uint64_t total = 0;
    std::uint64_t free = 0;
};
// Folder drives: from the host file system, or from the drive's Capacity and Quota in
// machine.ini; image drives: the image's size, nothing free for files.
Error freeSpace(std::string_view root, FreeSpace& space);

// Whole sectors of an image drive.
Error readSectors(char drive, std::uint64_t firstSector, std::uint32_t count, void* buffer);
Error writeSectors(char drive, std::uint64_t firstSector, std::uint32_t count, const void* buffer);

// Fault injection for tests of callers: the hook sees every operation with its path (the
// target of a copy, the source of a move) before it runs; a result other than None is
// returned as the operation's failure and nothing is done.
enum class Operation {
    Open,
    Read,
    Write,
    SetEnd,
    Copy,
    Move,
    Delete,
    CreateFolder,
    RemoveFolder,
    SetAttributes,
    FreeSpace,
    VolumeInformation,
    // Asked when a file is opened unbuffered; a result other than None acts as a file system
    // that refuses it: the open goes on with a cached handle.
    Unbuffered,
    // The lock and unlock of a logical volume through the 9x family's device (path: the
    // drive, "E:"); a failure comes back as the service's DOS error of the same number.
    LockVolume,
    UnlockVolume,
};
using FaultHook = std::function<Error(Operation, std::string_view path)>;

class ScopedFault {
  public:
    explicit ScopedFault(FaultHook hook);
    ~ScopedFault();
    ScopedFault(const ScopedFault&) = delete;
    ScopedFault& operator=(const ScopedFault&) = delete;

  private:
    FaultHook previous_;
};

}  // namespace platform::fs
