// Whole-file replacement and advisory locks on host files.
//
// Every file the suite rewrites (settings, hosts, hives, profiles, backups) goes through
// replaceFile: the new content is written to a temporary file in the same folder, flushed,
// and renamed over the old one, so a reader sees either the old or the new file, never half.
// The temporary file is named ".<file>.tmp<pid>.<serial>.<random>"; one left behind by a
// process that ended in the middle of a replace is removed by the next replace of that file.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <system_error>

namespace platform {

// Replaces `target` with `bytes`. On failure the old file is left as it was and the temporary
// file is removed. First removes the temporary files of `target` that processes no longer
// running left behind (those of running processes, this one included, are never touched).
std::error_code replaceFile(const std::filesystem::path& target, std::string_view bytes);

// Reads a whole host file. Returns false (and sets `error`) when it cannot be read.
bool readFile(const std::filesystem::path& path, std::string& bytes, std::error_code& error);

// Test injection point: when set, replaceFile calls it with the target first, and a
// non-zero result is returned as the failure without touching anything (a full disk, a
// refused folder).
void setReplaceFault(std::function<std::error_code(const std::filesystem::path&)> fault);

// Test injection point: when set, replaceFile calls it with the temporary file once that is
// written and flushed, just before it takes the target's place; a test ends the process there
// to leave the temporary file as a crash would.
void setReplaceInterruption(std::function<void(const std::filesystem::path& temporary)> hook);

// An exclusive or shared advisory lock held on a lock file (created when missing) for the
// lifetime of the object; shared between processes.
class FileLock {
public:
    enum class Mode { Shared, Exclusive };
    FileLock(const std::filesystem::path& lockFile, Mode mode);
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    bool locked() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

}  // namespace platform
