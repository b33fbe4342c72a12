// The service's store: the work item files of its Tasks folder, found by name without regard
// to case, read and written whole, and changed under a lock shared by every process.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "platform/atomic_file.h"
#include "platform/sched.h"
#include "sched_internal.h"

namespace platform::sched::detail {

// The extension of a work item's file.
inline constexpr std::u16string_view kExtension = u".job";

// The file name ("<name>.job") of a work item given by name, with or without ".job"; empty
// when the name cannot be a work item's on the desktop system.
std::optional<std::u16string> fileNameOf(const char16_t* given);
// The work item's name: the last component of `path` without ".job".
std::u16string_view nameOf(std::u16string_view path);

// The service's result for a failed file operation.
HResult fromError(const std::error_code& ec);

class Store {
  public:
    explicit Store(Service service) : service_(std::move(service)) {}

    const Service& service() const { return service_; }
    // A work item's file on the host, and in the system's syntax.
    std::filesystem::path hostOf(std::u16string_view fileName) const;
    std::u16string pathOf(std::u16string_view fileName) const;
    // The file names of the work items, in the order the desktop system lists a folder; of
    // names that differ only in case the first in byte order, and none the desktop system
    // cannot have.
    HResult list(std::vector<std::u16string>& fileNames) const;
    // The file name on disk of a work item, found without regard to case.
    std::optional<std::u16string> find(std::u16string_view fileName) const;
    // Serialises read-modify-write of work item files between processes.
    std::unique_ptr<FileLock> lock() const;

  private:
    Service service_;
};

// A work item file: hr::notFound when there is none, hr::invalidTask when it is damaged or
// too large.
HResult readWorkItem(const std::filesystem::path& file, WorkItem& item);
// Replaces the file atomically.
HResult writeWorkItem(const std::filesystem::path& file, const WorkItem& item);

}  // namespace platform::sched::detail
