#include "platform/sync.h"

#include "platform/detail/file_name.h"
#include "platform/machine.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <optional>
#include <thread>
#include <utility>

namespace fs = std::filesystem;

namespace platform::sync {
namespace {

using Deadline = std::optional<std::chrono::steady_clock::time_point>;

// The moment a prescribed wait of `timeout` ends.
Deadline deadlineAfter(clock::Duration timeout) {
    return std::chrono::steady_clock::now() + clock::scale(timeout);
}

std::error_code lastError() {
    return std::error_code(errno, std::generic_category());
}

int openFile(const fs::path& file) {
    return ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
}

bool flockRetrying(int fd, int operation) {
    while (::flock(fd, operation) != 0) {
        if (errno != EINTR) {
            return false;
        }
    }
    return true;
}

// Takes the exclusive lock on `fd`, waiting until `deadline` (for ever without one).
bool lockUntil(int fd, const Deadline& deadline) {
    if (!deadline) {
        return flockRetrying(fd, LOCK_EX);
    }
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            return true;
        }
        if (errno != EWOULDBLOCK && errno != EINTR) {
            return false;
        }
        auto left = *deadline - std::chrono::steady_clock::now();
        if (left <= std::chrono::steady_clock::duration::zero()) {
            return false;
        }
        std::this_thread::sleep_for(
            std::min<std::chrono::steady_clock::duration>(left, std::chrono::milliseconds(2)));
    }
}

// An exclusive lock on a guard file for the few steps that must not interleave between
// processes (testing whether anyone has an object open, and joining it).
class Guard {
  public:
    explicit Guard(const fs::path& file) : fd_(openFile(file)) {
        if (fd_ >= 0 && !flockRetrying(fd_, LOCK_EX)) {
            ::close(fd_);
            fd_ = -1;
        }
    }
    ~Guard() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;
    bool held() const { return fd_ >= 0; }

  private:
    int fd_;
};

// Joins the users of `fd`'s file: true when this is the only one. Holds a shared lock from
// then on; call under the file's Guard.
bool joinAlone(int fd) {
    bool alone = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    flockRetrying(fd, LOCK_SH);
    return alone;
}

// File names for mutex names: escaped; a long name is cut and completed by a hash of the
// whole.
std::string fileNameFor(std::string_view name) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out = platform::detail::escapeFileName(name);
    if (out.size() > 160) {
        std::uint64_t hash = 14695981039346656037ull;
        for (unsigned char c : name) {
            hash = (hash ^ c) * 1099511628211ull;
        }
        out.resize(140);
        out += '~';
        for (int shift = 60; shift >= 0; shift -= 4) {
            out += kHex[(hash >> shift) & 15];
        }
    }
    return "mutex-" + out;
}

}  // namespace

// --- Event -----------------------------------------------------------------------------------

Event::Event(Reset reset, bool initiallySet) : reset_(reset), set_(initiallySet) {}

void Event::set() {
    {
        std::lock_guard lock(mutex_);
        set_ = true;
    }
    if (reset_ == Reset::Manual) {
        changed_.notify_all();
    } else {
        changed_.notify_one();
    }
}

void Event::reset() {
    std::lock_guard lock(mutex_);
    set_ = false;
}

bool Event::isSet() const {
    std::lock_guard lock(mutex_);
    return set_;
}

bool Event::wait(clock::Duration timeout) {
    auto deadline = *deadlineAfter(timeout);
    std::unique_lock lock(mutex_);
    if (!changed_.wait_until(lock, deadline, [this] { return set_; })) {
        return false;
    }
    if (reset_ == Reset::Auto) {
        set_ = false;
    }
    return true;
}

void Event::wait() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return set_; });
    if (reset_ == Reset::Auto) {
        set_ = false;
    }
}

// --- NamedMutex ------------------------------------------------------------------------------

namespace detail {

// One named mutex as this process sees it, shared by all its handles in the process.
// Ownership between processes is the exclusive lock on the owner file, whose first bytes hold
// the owner's process id while it owns the mutex and 0 after a release; a process id found by
// the next owner means the previous one ended without releasing it.
struct MutexObject {
    std::string key;
    int presenceFd = -1;
    int ownerFd = -1;

    std::mutex mutex;
    std::condition_variable changed;
    bool claimed = false;  // a thread of this process owns the mutex or is taking it
    std::thread::id owner;
    int count = 0;

    ~MutexObject();

    void writeMarker(std::int64_t value) {
        [[maybe_unused]] ssize_t n = ::pwrite(ownerFd, &value, sizeof value, 0);
    }
    std::int64_t readMarker() {
        std::int64_t value = 0;
        if (::pread(ownerFd, &value, sizeof value, 0) != static_cast<ssize_t>(sizeof value)) {
            return 0;
        }
        return value;
    }

    WaitResult acquire(const Deadline& deadline) {
        std::unique_lock lock(mutex);
        auto me = std::this_thread::get_id();
        if (claimed && owner == me) {
            if (count == 0) {
                return WaitResult::Failed;  // cannot happen: the owner is in acquire
            }
            ++count;
            return WaitResult::Acquired;
        }
        auto free = [this] { return !claimed; };
        if (!deadline) {
            changed.wait(lock, free);
        } else if (!changed.wait_until(lock, *deadline, free)) {
            return WaitResult::TimedOut;
        }
        claimed = true;
        owner = me;
        lock.unlock();
        bool locked = lockUntil(ownerFd, deadline);
        lock.lock();
        if (!locked) {
            claimed = false;
            owner = {};
            changed.notify_all();
            return deadline ? WaitResult::TimedOut : WaitResult::Failed;
        }
        bool abandoned = readMarker() != 0;
        writeMarker(::getpid());
        count = 1;
        return abandoned ? WaitResult::Abandoned : WaitResult::Acquired;
    }

    bool release() {
        std::lock_guard lock(mutex);
        if (!claimed || owner != std::this_thread::get_id() || count == 0) {
            return false;
        }
        if (--count > 0) {
            return true;
        }
        writeMarker(0);
        ::flock(ownerFd, LOCK_UN);
        claimed = false;
        owner = {};
        changed.notify_all();
        return true;
    }
};

namespace {
std::mutex g_objectsMutex;
std::map<std::string, std::weak_ptr<MutexObject>> g_objects;
}  // namespace

MutexObject::~MutexObject() {
    {
        std::lock_guard lock(g_objectsMutex);
        auto it = g_objects.find(key);
        if (it != g_objects.end() && it->second.expired()) {
            g_objects.erase(it);
        }
    }
    // Closing the files drops the locks. An owner marker left behind tells the next owner
    // that this process never released the mutex.
    if (ownerFd >= 0) {
        ::close(ownerFd);
    }
    if (presenceFd >= 0) {
        ::close(presenceFd);
    }
}

}  // namespace detail

NamedMutex::NamedMutex(NamedMutex&&) noexcept = default;
NamedMutex& NamedMutex::operator=(NamedMutex&&) noexcept = default;
NamedMutex::~NamedMutex() = default;

NamedMutex NamedMutex::create(std::string_view name, bool initiallyOwned, bool* existed,
                              std::error_code& error) {
    const machine::Machine& m = machine::current();
    return createIn(m.root() / "sync" / platform::detail::escapeFileName(m.userName()), name,
                    initiallyOwned, existed, error);
}

NamedMutex NamedMutex::createIn(const fs::path& folder, std::string_view name, bool initiallyOwned,
                                bool* existed, std::error_code& error) {
    error.clear();
    NamedMutex handle;
    if (existed != nullptr) {
        *existed = false;
    }
    fs::create_directories(folder, error);
    if (error) {
        return handle;
    }
    fs::path base = folder / fileNameFor(name);
    std::string key = fs::absolute(folder).lexically_normal().string() + '\0' + std::string(name);

    // Declared before the lock: a failed object must go only after the lock is released, as
    // its destructor takes the lock.
    std::shared_ptr<detail::MutexObject> object;
    std::lock_guard lock(detail::g_objectsMutex);
    if (auto existing = detail::g_objects[key].lock()) {
        if (existed != nullptr) {
            *existed = true;
        }
        handle.object_ = std::move(existing);
        return handle;  // an existing mutex is never taken at creation
    }
    object = std::make_shared<detail::MutexObject>();
    object->key = key;
    fs::path guardFile = base;
    guardFile += ".guard";
    fs::path presenceFile = base;
    presenceFile += ".open";
    fs::path ownerFile = base;
    ownerFile += ".owner";
    Guard guard(guardFile);
    object->presenceFd = openFile(presenceFile);
    object->ownerFd = openFile(ownerFile);
    if (!guard.held() || object->presenceFd < 0 || object->ownerFd < 0) {
        error = lastError();
        return handle;
    }
    bool alone = joinAlone(object->presenceFd);
    if (alone) {
        object->writeMarker(0);  // a new mutex: nothing of an earlier one counts
    }
    if (existed != nullptr) {
        *existed = !alone;
    }
    detail::g_objects[key] = object;
    handle.object_ = std::move(object);
    if (alone && initiallyOwned) {
        handle.object_->acquire(std::nullopt);
    }
    return handle;
}

WaitResult NamedMutex::wait(clock::Duration timeout) {
    return object_ ? object_->acquire(deadlineAfter(timeout)) : WaitResult::Failed;
}

WaitResult NamedMutex::wait() {
    return object_ ? object_->acquire(std::nullopt) : WaitResult::Failed;
}

bool NamedMutex::release() {
    return object_ && object_->release();
}

void NamedMutex::close() {
    object_.reset();
}

// --- SharedCounter ---------------------------------------------------------------------------

namespace {
constexpr std::size_t kCounterFileSize = 4096;
}

SharedCounter::SharedCounter(SharedCounter&& other) noexcept
    : value_(std::exchange(other.value_, nullptr)), fd_(std::exchange(other.fd_, -1)) {}

SharedCounter& SharedCounter::operator=(SharedCounter&& other) noexcept {
    if (this != &other) {
        close();
        value_ = std::exchange(other.value_, nullptr);
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

SharedCounter::~SharedCounter() {
    close();
}

void SharedCounter::close() {
    if (value_ != nullptr) {
        ::munmap(value_, kCounterFileSize);
        value_ = nullptr;
    }
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

SharedCounter SharedCounter::open(const fs::path& file, std::error_code& error) {
    error.clear();
    SharedCounter counter;
    if (file.has_parent_path()) {
        fs::create_directories(file.parent_path(), error);
        if (error) {
            return counter;
        }
    }
    fs::path guardFile = file;
    guardFile += ".guard";
    Guard guard(guardFile);
    int fd = openFile(file);
    struct stat st {};
    if (!guard.held() || fd < 0 || ::fstat(fd, &st) != 0 ||
        (st.st_size < static_cast<off_t>(kCounterFileSize) &&
         ::ftruncate(fd, kCounterFileSize) != 0)) {
        error = lastError();
        if (fd >= 0) {
            ::close(fd);
        }
        return counter;
    }
    void* map = ::mmap(nullptr, kCounterFileSize, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (map == MAP_FAILED) {
        error = lastError();
        ::close(fd);
        return counter;
    }
    counter.fd_ = fd;
    counter.value_ = static_cast<std::int32_t*>(map);
    if (joinAlone(fd)) {
        std::atomic_ref<std::int32_t>(*counter.value_).store(0);
    }
    return counter;
}

SharedCounter SharedCounter::openNamed(std::string_view name, std::error_code& error) {
    return open(machine::current().root() / "sync" / "shared" /
                    (platform::detail::escapeFileName(name) + ".counter"),
                error);
}

std::int32_t SharedCounter::load() const {
    return std::atomic_ref<std::int32_t>(*value_).load();
}

std::int32_t SharedCounter::increment() {
    return std::atomic_ref<std::int32_t>(*value_).fetch_add(1) + 1;
}

std::int32_t SharedCounter::decrement() {
    return std::atomic_ref<std::int32_t>(*value_).fetch_sub(1) - 1;
}

std::int32_t SharedCounter::exchange(std::int32_t value) {
    return std::atomic_ref<std::int32_t>(*value_).exchange(value);
}

std::int32_t SharedCounter::compareExchange(std::int32_t desired, std::int32_t expected) {
    std::atomic_ref<std::int32_t>(*value_).compare_exchange_strong(expected, desired);
    return expected;
}

}  // namespace platform::sync
