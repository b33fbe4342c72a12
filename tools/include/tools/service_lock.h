// One task scheduler service per machine root: the service holds an exclusive lock on
// <root>/locks/schedsvc.lock for as long as it runs, with its process id written in the file.
// The lock belongs to the open file, so it goes with the process however the process ends (a
// kill -9 included), and the programs the service starts do not inherit it.
#pragma once

#include <filesystem>
#include <string>

namespace tools::schedsvc {

class ServiceLock {
  public:
    // Takes the lock of the machine at `root` if no other process holds it.
    explicit ServiceLock(const std::filesystem::path& root);
    ~ServiceLock();
    ServiceLock(const ServiceLock&) = delete;
    ServiceLock& operator=(const ServiceLock&) = delete;

    bool Held() const { return held_; }
    // When another process holds the lock: the process id it wrote, 0 when it wrote none yet.
    int Holder() const { return holder_; }
    // Why the lock file could not be used at all (empty when it could).
    const std::string& Error() const { return error_; }
    const std::filesystem::path& File() const { return file_; }

  private:
    std::filesystem::path file_;
    int fd_ = -1;
    bool held_ = false;
    int holder_ = 0;
    std::string error_;
};

}  // namespace tools::schedsvc
