// Shared pieces of the fs module: resolving paths, error numbers, the fault hook, share
// locks and drive limits.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/fs.h"
#include "platform/machine.h"

namespace platform::fs::detail {

// A path of the machine, resolved to its drive and host path.
struct Resolved {
    machine::WindowsPath path;
    machine::Drive drive;  // a copy: stays valid if the machine is reloaded
    std::filesystem::path host;
    std::string text;  // path.text()
};

// Resolves a file or folder path on a folder drive. InvalidName for a name the system
// cannot hold, PathNotFound for an unknown drive or an unusable path, NotReady for a file
// path on an image drive.
Error resolve(std::string_view path, Resolved& out);

// FileNotFound when the host path's folder exists, else PathNotFound.
Error missing(const std::filesystem::path& host);

Error fromErrno(int error, Error fallback = Error::GeneralFailure);

// Runs the fault hook; None when there is none or it lets the operation run.
Error injected(Operation operation, std::string_view path);

// Share-mode locks on an open host file descriptor. check() tells whether an open with
// `access` and `share` can live with the handles already open on the file; take() records
// this handle's access and denials. Both run under the machine's share lock (ShareGuard).
class ShareGuard {
  public:
    ShareGuard();
    ~ShareGuard();
    ShareGuard(const ShareGuard&) = delete;
    ShareGuard& operator=(const ShareGuard&) = delete;

  private:
    int fd_ = -1;
};
bool shareConflicts(int fd, std::uint32_t access, std::uint32_t share);
bool takeShareLocks(int fd, std::uint32_t access, std::uint32_t share);
// shareConflicts for the file at `host` (for delete, rename and copy, which open nothing).
bool conflictsAt(const std::filesystem::path& host, std::uint32_t access, std::uint32_t share);

// Bytes of the files below a host folder.
std::uint64_t usedBytes(const std::filesystem::path& folder);
// Free space of a folder drive, from the host and the drive's Capacity and Quota.
Error spaceOf(const machine::Drive& drive, FreeSpace& space);
// Bytes the user may still fill on a folder drive with a Capacity or Quota; empty when no
// such limit applies.
std::optional<std::uint64_t> roomLeft(const machine::Drive& drive);

// Attributes stored for a file this layer creates: the requested ones with archive.
void markCreated(const std::filesystem::path& host, std::uint32_t requested);

}  // namespace platform::fs::detail
