/*
 * Keeps a registry in text hive files and caches each file as a tree of nodes. A key handle stores
 * no node, only its store, a root and key names, so each operation resolves that path to a hive
 * and walks the tree again. The fault hook is asked before the store's mutex is taken; under the
 * mutex a read first refreshes a stale tree, while a write also takes the hive's lock file,
 * changes the tree and replaces the whole file. The process-wide store is made on first use and
 * retired, not destroyed, when replaced.
 */
#include "platform/registry.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iostream>
#include <limits>
#include <mutex>
#include <stdexcept>

#include "platform/atomic_file.h"
#include "platform/detail/file_name.h"
#include "platform/machine.h"
#include "platform/text.h"
#include "registry_hive.h"

namespace fs = std::filesystem;

namespace platform::registry {
namespace detail {
namespace {

constexpr std::size_t kMaxKeyName = 255;
constexpr std::size_t kMaxValueName = 16383;
// What every hive of the store may hold.
const HiveLimits kLimits;

// Rights that change something; a read-only hive refuses handles that ask for any of them.
constexpr std::uint32_t kWriteRights = 0x0002 | 0x0004 | 0x0020 | 0x10000 | 0x40000 | 0x80000;

// Read (0x20019) shares no bit with the mask, so it passes on a read-only hive; Write (0x20006)
// hits 0x0002 and 0x0004 and is refused.
bool asksToWrite(Access access) {
    return (static_cast<std::uint32_t>(access) & kWriteRights) != 0;
}

// What stat() tells about a hive file, compared to notice changes made elsewhere. Device and inode
// tell a replaced file from one edited in place. The default value stands for a missing file, so
// two stamps of a missing file are equal and cause no new load.
struct FileStamp {
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    std::int64_t modifiedSeconds = 0;
    long modifiedNanoseconds = 0;

    bool operator==(const FileStamp&) const = default;
};

FileStamp stampOf(const struct stat& st) {
    FileStamp s;
    s.exists = true;
    s.device = st.st_dev;
    s.inode = st.st_ino;
    s.size = st.st_size;
    s.modifiedSeconds = st.st_mtim.tv_sec;
    s.modifiedNanoseconds = st.st_mtim.tv_nsec;
    return s;
}

// Every stat() failure, not just a missing file, gives the default stamp.
FileStamp stampOf(const fs::path& file) {
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0) {
        return {};
    }
    return stampOf(st);
}

// Splits a subkey path into key names. A single trailing backslash is allowed.
Status splitPath(std::string_view path, std::vector<std::string>& names) {
    names.clear();
    // An empty path is valid and yields no names, which is how a handle is opened again on its own
    // key.
    if (path.empty()) {
        return Status::Success;
    }
    if (path.front() == '\\') {
        return Status::BadPathName;
    }
    // Only one backslash is dropped: "Software\App\" gives two names, while "Software\App\\" still
    // ends in an empty name and gives BadPathName, as does "Software\\App".
    if (path.back() == '\\') {
        path.remove_suffix(1);
    }
    for (;;) {
        std::size_t slash = path.find('\\');
        std::string_view name = path.substr(0, slash);
        if (name.empty()) {
            return Status::BadPathName;
        }
        if (name.size() > kMaxKeyName) {
            return Status::InvalidParameter;
        }
        names.emplace_back(name);
        if (slash == std::string_view::npos) {
            return Status::Success;
        }
        path.remove_prefix(slash + 1);
    }
}

std::string joinPath(Root root, const std::vector<std::string>& names) {
    std::string path(rootName(root));
    for (const std::string& name : names) {
        path += '\\';
        path += name;
    }
    return path;
}

// User hive file names: the user name in lower case, escaped.
std::string encodeUserName(std::string_view user) {
    // Lower case makes "Alice" and "ALICE" share one hive file, in keeping with names that compare
    // without regard to case.
    return platform::detail::escapeFileName(text::toLower(user));
}

// The keys inside the machine hive under which a root's names begin. The length of this list
// becomes the target's viewDepth, so adding a root that is a view of another hive means adding its
// prefix here.
const std::vector<std::string>& viewPrefix(Root root) {
    static const std::vector<std::string> none;
    static const std::vector<std::string> classes{"Software", "Classes"};
    static const std::vector<std::string> config{"SYSTEM", "CurrentControlSet", "Hardware Profiles",
                                                 "Current"};
    switch (root) {
        case Root::ClassesRoot:
            return classes;
        case Root::CurrentConfig:
            return config;
        default:
            return none;
    }
}

}  // namespace

// One hive file with its cached tree. The tree may be used only after refresh() has returned
// Success under the store's mutex; stamp and generation record which state of the file it was read
// from.
struct Hive {
    fs::path file;
    fs::path lockFile;
    std::string rootName;
    bool isUser = false;
    bool readOnly = false;

    Node root;
    // False forces the next refresh to read the file, whatever the stamp and the counter say.
    bool loaded = false;
    FileStamp stamp;
    std::uint64_t generation = 0;
    // Opened on first need and kept open for the life of the hive, so checking the counter costs
    // one pread.
    int counterFd = -1;
    // Why the hive cannot be used (damaged or unreadable file); Success when it can.
    Status failure = Status::Success;
    // The last text sent to standard error for this hive, kept so that repeated failures print it
    // once.
    std::string reported;

    Hive(fs::path f, std::string r, bool user)
        : file(std::move(f)), rootName(std::move(r)), isUser(user) {
        lockFile = file;
        lockFile += ".lock";
    }
    ~Hive() {
        if (counterFd >= 0) {
            ::close(counterFd);
        }
    }
    // A copy would close the same descriptor a second time in its destructor.
    Hive(const Hive&) = delete;
    Hive& operator=(const Hive&) = delete;

    // The change counter kept in the lock file; every change of the hive raises it, so a
    // reader sees a change even when the new file looks like the old one to stat().
    std::uint64_t readCounter() {
        // There is no O_CREAT, so reading a hive never makes a lock file. While it is missing the
        // counter reads as 0 and the open is tried again on the next call.
        if (counterFd < 0) {
            counterFd = ::open(lockFile.c_str(), O_RDWR | O_CLOEXEC);
            if (counterFd < 0) {
                return 0;
            }
        }
        std::uint64_t value = 0;
        // A new, still empty lock file gives a short read and counts as 0, the same as no lock
        // file.
        if (::pread(counterFd, &value, sizeof value, 0) != static_cast<ssize_t>(sizeof value)) {
            return 0;
        }
        return value;
    }

    // The read and the write are two steps, so the caller must hold the hive's exclusive file
    // lock; otherwise two processes could both turn 7 into 8 and one change would go unnoticed.
    std::uint64_t raiseCounter() {
        std::uint64_t value = readCounter() + 1;
        if (counterFd >= 0) {
            [[maybe_unused]] ssize_t n = ::pwrite(counterFd, &value, sizeof value, 0);
        }
        return value;
    }
};

// Where a handle's key lives: the hive (null for HKEY_USERS itself) and the key names inside
// it. The first `viewDepth` names lead to the root of the handle's view, which always exists
// for the handle (HKEY_CLASSES_ROOT before anything was registered is an empty key).
struct Target {
    Hive* hive = nullptr;
    std::vector<std::string> path;
    // For HKEY_CLASSES_ROOT\CLSID the path is Software, Classes, CLSID and viewDepth is 2; for
    // HKEY_LOCAL_MACHINE\Software it is 0.
    std::size_t viewDepth = 0;
};

// The state shared by a Store and its handles through shared_ptr, which is why a handle still
// works after its Store object is gone. The mutex guards the hives, the user map, the fault hook
// and the problem text; it is not recursive, so code running under it must not call a public
// operation on the same store.
struct StoreState {
    std::mutex mutex;
    // Set once by the constructor and read without the mutex. The folder must stay declared before
    // the machine hive, whose initializer uses it.
    fs::path folder;
    std::string user;
    Hive machine;
    std::map<std::string, std::unique_ptr<Hive>> users;  // by encoded name
    bool allUsersReadOnly = false;
    FaultHook fault;
    std::string problem;

    StoreState(fs::path f, std::string u)
        : folder(std::move(f)),
          user(std::move(u)),
          machine(folder / "HKLM.hive", "HKEY_LOCAL_MACHINE", false) {}

    // Makes the cache entry on first request but touches no file; the hive file appears with the
    // first change. Entries are not removed, so the reference stays valid as long as the state
    // does.
    Hive& userHive(std::string_view name) {
        std::string encoded = encodeUserName(name);
        auto it = users.find(encoded);
        if (it == users.end()) {
            auto hive = std::make_unique<Hive>(folder / "users" / (encoded + ".hive"),
                                               "HKEY_CURRENT_USER", true);
            it = users.emplace(encoded, std::move(hive)).first;
        }
        return *it->second;
    }

    // The switch for all users and the one of a single hive are separate, so clearing one does not
    // lift the other.
    bool readOnly(const Hive& hive) const {
        return hive.readOnly || (hive.isUser && allUsersReadOnly);
    }

    // The users whose hives HKEY_USERS shows: every hive file, and the current user.
    std::vector<std::string> userNames() {
        // The current user comes first, so it is listed even before its hive file exists and keeps
        // its own spelling: with user "Alice" and a file alice.hive the result holds one "Alice".
        std::vector<std::string> names{user};
        std::error_code ec;
        // An error ends the loop quietly; with no users folder yet, only the current user is
        // listed.
        for (fs::directory_iterator it(folder / "users", ec), end; !ec && it != end;
             it.increment(ec)) {
            const fs::path& p = it->path();
            // This also passes over the lock files beside the hives, since "alice.hive.lock" has
            // the extension ".lock".
            if (p.extension() != ".hive") {
                continue;
            }
            if (auto name = platform::detail::unescapeFileName(p.stem().string())) {
                if (std::none_of(names.begin(), names.end(),
                                 [&](const std::string& n) { return sameName(n, *name); })) {
                    names.push_back(*name);
                }
            }
        }
        // Directory order is arbitrary, while callers enumerate by index and need the same order
        // on each call.
        std::sort(names.begin(), names.end(), NameLess());
        return names;
    }

    // Finds the hive and path of `names` under `root`. FileNotFound for an unknown user under
    // HKEY_USERS.
    Status resolve(Root root, const std::vector<std::string>& names, Target& t) {
        // Starts from a blank target because callers may pass one that was used before. Only names
        // are worked out here; whether the keys exist is left to walk().
        t = Target{};
        std::size_t skip = 0;
        switch (root) {
            case Root::LocalMachine:
            case Root::ClassesRoot:
            case Root::CurrentConfig:
                t.hive = &machine;
                break;
            case Root::CurrentUser:
                t.hive = &userHive(user);
                break;
            case Root::Users: {
                // The hive stays null here, and callers take that to mean HKEY_USERS itself.
                if (names.empty()) {
                    return Status::Success;
                }
                // The current user needs no hive file to be known; another user exists only
                // through its file.
                bool known = sameName(names[0], user);
                if (!known) {
                    std::error_code ec;
                    known = fs::exists(userHive(names[0]).file, ec);
                }
                if (!known) {
                    return Status::FileNotFound;
                }
                t.hive = &userHive(names[0]);
                // The user name picks the file and is not a key inside it:
                // HKEY_USERS\alice\Software becomes the path Software in alice's hive.
                skip = 1;
                break;
            }
        }
        t.path = viewPrefix(root);
        t.viewDepth = t.path.size();
        t.path.insert(t.path.end(), names.begin() + static_cast<std::ptrdiff_t>(skip), names.end());
        return Status::Success;
    }

    // The problem text follows the latest failure of any hive, while standard error gets a line
    // only when the text differs from this hive's last one.
    void report(Hive& hive, const std::string& text) {
        problem = text;
        if (hive.reported != text) {
            hive.reported = text;
            std::cerr << text << '\n';
        }
    }

    // Reads the hive file afresh.
    Status load(Hive& hive) {
        // Set before anything can fail, so a failure is cached too: refresh() hands it back
        // without reading the file again until the counter or the stamp changes.
        hive.loaded = true;
        hive.root.clear();
        hive.failure = Status::Success;
        // The counter is read before the file. If another process writes in between, the recorded
        // number is too old and the next refresh reads again; read afterwards, it could match a
        // tree that lacks that change.
        hive.generation = hive.readCounter();
        int fd = ::open(hive.file.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            // A hive without a file is an empty one, not an error; other reasons for a failed open
            // are reported.
            if (errno == ENOENT) {
                hive.stamp = {};
                return Status::Success;
            }
            hive.stamp = stampOf(hive.file);
            hive.failure = Status::RegistryIoFailed;
            report(hive, "registry: cannot read hive file " + hive.file.string() + ": " +
                             std::strerror(errno));
            return hive.failure;
        }
        struct stat st {};
        ::fstat(fd, &st);
        hive.stamp = stampOf(st);
        ::close(fd);
        // Checked before reading, so an oversized file is never pulled into memory.
        if (static_cast<std::uint64_t>(st.st_size) > kLimits.maxBytes) {
            hive.failure = Status::RegistryCorrupt;
            report(hive, "registry: damaged hive file " + hive.file.string() +
                             ", line 1: the file is larger than " +
                             std::to_string(kLimits.maxBytes) + " bytes; the file is left as it is");
            return hive.failure;
        }
        std::string text;
        std::error_code ec;
        // The file may have been replaced since the fstat above; then the stamp no longer
        // matches and the next access reads it again.
        if (!readFile(hive.file, text, ec)) {
            hive.failure = Status::RegistryIoFailed;
            report(hive,
                   "registry: cannot read hive file " + hive.file.string() + ": " + ec.message());
            return hive.failure;
        }
        // An empty string means the text was parsed. After an error the tree may be incomplete, so
        // the failure set below must keep callers away from it.
        std::string error = parseHive(text, hive.rootName, hive.root, kLimits);
        if (!error.empty()) {
            hive.failure = Status::RegistryCorrupt;
            report(hive, "registry: damaged hive file " + hive.file.string() + ", " + error +
                             "; the file is left as it is");
            return hive.failure;
        }
        return Status::Success;
    }

    // Brings the cached hive up to date with its file.
    Status refresh(Hive& hive) {
        // A tree is stale if it was never loaded or was dropped after a failed write, if another
        // process raised the counter, or if the file's stamp differs. The stamp catches an editor,
        // which does not raise the counter.
        if (!hive.loaded || hive.readCounter() != hive.generation ||
            stampOf(hive.file) != hive.stamp) {
            return load(hive);
        }
        // Another hive may have reported since, so problem() is pointed back at this one without
        // printing again.
        if (hive.failure != Status::Success) {
            problem = hive.reported;
        }
        return hive.failure;
    }

    // Applies a change to the hive as it is on disk now, under the hive's lock, and replaces
    // the file when `apply` changed something. `apply` returns a failure only before changing.
    // The hive is read again only when its file changed since this process last read or
    // wrote it (its change counter or its stamp tells); the lock keeps it from changing until
    // the new file is in place.
    template <class Apply>
    Status modify(Hive& hive, Apply&& apply) {
        std::error_code ec;
        // The lock file lives in the same folder, so the folder must exist first. An error here is
        // not examined, since it shows up as a lock that cannot be taken.
        fs::create_directories(hive.file.parent_path(), ec);
        FileLock lock(hive.lockFile, FileLock::Mode::Exclusive);
        if (!lock.locked()) {
            report(hive, "registry: cannot lock hive file " + hive.lockFile.string());
            return Status::RegistryIoFailed;
        }
        // Done after the lock is taken, so the change lands on the newest contents and not on a
        // tree another process has since replaced. A damaged hive returns here, before anything
        // could overwrite its file.
        if (Status s = refresh(hive); s != Status::Success) {
            return s;
        }
        bool changed = false;
        // Without a change nothing is written and the counter stays, so other processes need not
        // reload.
        if (Status s = apply(hive.root, changed); s != Status::Success || !changed) {
            return s;
        }
        std::string text = serializeHive(hive.root, hive.rootName);
        // The limits apply to the result, so they can only be checked once the change is in the
        // tree; the file on disk is still the old one at this point.
        std::string full = checkLimits(hive.root, kLimits);
        if (full.empty() && text.size() > kLimits.maxBytes) {
            full = "the hive file would be larger than " + std::to_string(kLimits.maxBytes) +
                   " bytes";
        }
        if (!full.empty()) {
            hive.loaded = false;  // the tree in memory holds the refused change
            report(hive, "registry: hive file " + hive.file.string() + " not changed: " + full);
            return Status::RegistryIoFailed;
        }
        if (auto error = replaceFile(hive.file, text)) {
            // The tree is ahead of the file now, so it is dropped and the next access reads the
            // disk state again.
            hive.loaded = false;
            report(hive, "registry: cannot write hive file " + hive.file.string() + ": " +
                             error.message());
            return Status::RegistryIoFailed;
        }
        // Counter and stamp are taken while the lock is still held. Recording them marks this
        // process's own write as already seen, so its next access does not reload, while other
        // processes find a number they do not know.
        hive.generation = hive.raiseCounter();
        hive.stamp = stampOf(hive.file);
        return Status::Success;
    }

    // The hook is copied under the mutex and called without it, so a hook may itself use this
    // registry. Callers must therefore not hold the store's mutex when they come here.
    Status askFault(Operation op, std::string key, std::string value = {}) {
        FaultHook hook;
        {
            std::lock_guard lock(mutex);
            hook = fault;
        }
        if (!hook) {
            return Status::Success;
        }
        return hook(FaultQuery{op, std::move(key), std::move(value)});
    }
};

// Follows a target's path in its loaded hive. The first `ownLength` names are the handle's own
// key: missing, they give KeyDeleted; a missing name after them gives FileNotFound, unless
// `create` is set, which creates the missing keys after the handle's own key. The root of a
// view always exists: missing, it is an empty key, or created when `create` is set. `stored`,
// when given, receives the stored names of the keys after the view root.
const Node& emptyKey() {
    // One shared node stands for each missing view root. Callers compare its address to tell it
    // from a real empty key, and it must never be changed, since a child added here would appear
    // in every empty view.
    static const Node empty;
    return empty;
}

// With a handle on HKEY_CLASSES_ROOT\CLSID that opens Foo, the path is Software, Classes, CLSID,
// Foo, viewDepth is 2 and ownLength is 3. A missing CLSID then gives KeyDeleted and a missing Foo
// gives FileNotFound. The status is written only on failure, so the caller must set it to Success
// first.
Node* walk(Hive& hive, const Target& t, std::size_t ownLength, bool create, Status& status,
           std::vector<std::string>* stored = nullptr) {
    Node* node = &hive.root;
    bool inEmptyView = false;
    for (std::size_t i = 0; i < t.path.size(); ++i) {
        const std::string& name = t.path[i];
        // Once a prefix key is missing, node still points at the last key that exists. Its
        // children must not be searched: with Software present but Classes missing, CLSID would
        // otherwise be looked up directly below Software.
        auto it = inEmptyView ? node->children.end() : node->children.find(name);
        if (it == node->children.end()) {
            if (i < t.viewDepth) {
                if (create) {
                    node = &node->ensureChild(name);
                } else {
                    inEmptyView = true;
                }
                // Nothing is added to stored for the prefix, because a handle's path starts at its
                // root name and does not show where the view lies.
                continue;
            }
            if (i < ownLength) {
                status = Status::KeyDeleted;
                return nullptr;
            }
            if (!create) {
                status = Status::FileNotFound;
                return nullptr;
            }
            it = node->children.emplace(name, std::make_unique<Node>()).first;
        }
        node = it->second.get();
        // The map's own key is taken, not the name asked for, so an opened handle shows the case
        // the key was created with.
        if (stored != nullptr && i >= t.viewDepth) {
            stored->push_back(it->first);
        }
    }
    // A view root that does not exist yet reads as an empty key.
    return inEmptyView ? const_cast<Node*>(&emptyKey()) : node;
}

}  // namespace detail

using detail::Hive;
using detail::Node;
using detail::StoredValue;
using detail::StoreState;
using detail::Target;

// --- small helpers ---------------------------------------------------------------------------

std::string_view describe(Status s) {
    switch (s) {
        case Status::Success:
            return "the operation completed";
        case Status::FileNotFound:
            return "the key or value does not exist";
        case Status::AccessDenied:
            return "access is denied";
        case Status::InvalidHandle:
            return "the key handle is not open";
        case Status::InvalidParameter:
            return "a parameter is not valid";
        case Status::BadPathName:
            return "the key path is not valid";
        case Status::MoreData:
            return "the buffer is too small";
        case Status::NoMoreItems:
            return "there are no more items";
        case Status::RegistryCorrupt:
            return "a hive file is damaged";
        case Status::RegistryIoFailed:
            return "a hive file could not be read or written";
        case Status::KeyDeleted:
            return "the key has been deleted";
    }
    // Reached for a number that is not one of the enumerators, which a cast can produce.
    return "unknown registry status";
}

std::string_view rootName(Root root) {
    switch (root) {
        case Root::ClassesRoot:
            return "HKEY_CLASSES_ROOT";
        case Root::CurrentUser:
            return "HKEY_CURRENT_USER";
        case Root::LocalMachine:
            return "HKEY_LOCAL_MACHINE";
        case Root::Users:
            return "HKEY_USERS";
        case Root::CurrentConfig:
            return "HKEY_CURRENT_CONFIG";
    }
    return {};
}

std::string Value::text() const {
    // When there is no zero byte, find gives npos and substr takes the whole data.
    return data.substr(0, data.find('\0'));
}

std::optional<std::uint32_t> Value::dword() const {
    if (data.size() != 4) {
        return std::nullopt;
    }
    std::uint32_t n = 0;
    // Goes from the last byte to the first, so the result does not depend on the processor's byte
    // order: the bytes 23 00 00 00 give 0x23, which is 35.
    for (int i = 3; i >= 0; --i) {
        n = (n << 8) | static_cast<unsigned char>(data[static_cast<std::size_t>(i)]);
    }
    return n;
}

bool FaultQuery::is(std::string_view path) const {
    return detail::sameName(key, path);
}

bool FaultQuery::within(std::string_view path) const {
    if (key.size() < path.size() ||
        !detail::sameName(std::string_view(key).substr(0, path.size()), path)) {
        return false;
    }
    // A matching prefix is not enough: "HKEY_USERS\Bobby" starts with "HKEY_USERS\Bob" but is not
    // below it, as the next character is no backslash.
    return key.size() == path.size() || key[path.size()] == '\\';
}

// --- Key -------------------------------------------------------------------------------------

// What the key operations share; a friend of Key.
struct KeyOps {
    // Checks the handle and its rights and asks the fault hook.
    static Status admit(const Key& key, Access needed, Operation op, std::string_view value = {}) {
        // The order matters: a closed handle has no store to ask, and a call refused for lack of
        // rights never reaches the hook.
        if (!key.open_) {
            return Status::InvalidHandle;
        }
        if (!allows(key.access_, needed)) {
            return Status::AccessDenied;
        }
        return key.store_->askFault(op, key.path(), std::string(value));
    }

    // Finds the handle's own key for reading, under the store's lock. `node` stays null for
    // HKEY_USERS itself.
    static Status read(const Key& key, std::unique_lock<std::mutex>& lock, Target& t,
                       const Node*& node) {
        StoreState& store = *key.store_;
        // The lock is handed to the caller, who must keep it as long as it uses the node; another
        // thread could reload the tree and free the node once it is released.
        lock = std::unique_lock(store.mutex);
        node = nullptr;
        // The handle was opened while its user was known, so a user hive that has vanished counts
        // as a deleted key.
        if (store.resolve(key.root_, key.names_, t) != Status::Success) {
            return Status::KeyDeleted;
        }
        if (t.hive == nullptr) {
            return Status::Success;
        }
        if (Status s = store.refresh(*t.hive); s != Status::Success) {
            return s;
        }
        Status s = Status::Success;
        // The full path length is passed as the handle's own part, so a missing key gives
        // KeyDeleted and not FileNotFound.
        node = detail::walk(*t.hive, t, t.path.size(), false, s);
        return s;
    }

    // Runs `apply` on the handle's own key as it is on disk now and saves what it changed.
    // With `createView`, a missing view root is made first (for writes below it).
    template <class Apply>
    static Status write(const Key& key, bool createView, Apply&& apply) {
        StoreState& store = *key.store_;
        std::lock_guard lock(store.mutex);
        Target t;
        if (store.resolve(key.root_, key.names_, t) != Status::Success) {
            return Status::KeyDeleted;
        }
        if (t.hive == nullptr || store.readOnly(*t.hive)) {
            return Status::AccessDenied;  // HKEY_USERS itself holds only the user hives
        }
        // The walk runs inside modify(), after the refresh under the file lock; a node found
        // earlier could belong to a tree that has been thrown away.
        return store.modify(*t.hive, [&](Node&, bool& changed) {
            Status s = Status::Success;
            Node* node = detail::walk(*t.hive, t, t.path.size(), createView, s);
            if (node == nullptr) {
                return s;
            }
            // The view root does not exist and was not to be created, so there is nothing in it to
            // change. This also keeps `apply` away from the shared empty node.
            if (node == &detail::emptyKey()) {
                return Status::FileNotFound;
            }
            return apply(*node, changed);
        });
    }

    // The names are stored as given, so the caller passes them in their stored case. The new
    // handle shares the store and carries the access asked for, not that of `from`.
    static Key opened(const Key& from, std::vector<std::string> names, Access access) {
        Key k;
        k.store_ = from.store_;
        k.root_ = from.root_;
        k.names_ = std::move(names);
        k.access_ = access;
        k.status_ = Status::Success;
        k.open_ = true;
        return k;
    }

    // A closed handle without a store; only its status tells the caller what went wrong.
    static Key failed(Status s) {
        Key k;
        k.status_ = s;
        return k;
    }

    // Opens (or with `create`, creates) `subKey` below `from`.
    static Key openOrCreate(const Key& from, std::string_view subKey, Access access, bool create,
                            bool* created) {
        if (created != nullptr) {
            *created = false;
        }
        if (!from.open_) {
            return failed(Status::InvalidHandle);
        }
        std::vector<std::string> names;
        if (Status s = detail::splitPath(subKey, names); s != Status::Success) {
            return failed(s);
        }
        std::vector<std::string> full = from.names_;
        full.insert(full.end(), names.begin(), names.end());
        StoreState& store = *from.store_;
        // Asked before the mutex is taken and before any lookup, so the hook sees the path in the
        // caller's spelling and may fail keys that do not exist.
        if (Status s = store.askFault(create ? Operation::Create : Operation::Open,
                                      detail::joinPath(from.root_, full));
            s != Status::Success) {
            return failed(s);
        }
        std::lock_guard lock(store.mutex);
        Target t;
        if (Status s = store.resolve(from.root_, full, t); s != Status::Success) {
            // Under HKEY_USERS only the users' hives exist; nothing can be made beside them.
            return failed(create ? Status::AccessDenied : s);
        }
        if (t.hive == nullptr) {
            return opened(from, std::move(full), access);  // HKEY_USERS itself
        }
        bool readOnly = store.readOnly(*t.hive);
        // Refused before the hive is read, so a read-only hive gives AccessDenied for write access
        // whether the key exists or not.
        if (detail::asksToWrite(access) && readOnly) {
            return failed(Status::AccessDenied);
        }
        if (Status s = store.refresh(*t.hive); s != Status::Success) {
            return failed(s);
        }
        if (t.path.size() > detail::kLimits.maxDepth) {
            // No key lies that deep, nor may one be made there.
            return failed(create ? Status::InvalidParameter : Status::FileNotFound);
        }
        std::size_t own = t.path.size() - names.size();
        // The part of `full` that precedes the names inside the hive (the user under
        // HKEY_USERS) is kept as given; the rest takes the stored case.
        std::size_t lead = full.size() - (t.path.size() - t.viewDepth);
        std::vector<std::string> stored;
        Status s = Status::Success;
        // Tried first without creating, so opening or creating a key that already exists takes no
        // file lock and writes nothing.
        if (detail::walk(*t.hive, t, own, false, s, &stored) != nullptr) {
            full.resize(lead);
            full.insert(full.end(), stored.begin(), stored.end());
            return opened(from, std::move(full), access);
        }
        // Only a key missing below the handle's own may be created; if the handle's own key is
        // gone, KeyDeleted goes back to the caller.
        if (!create || s != Status::FileNotFound) {
            return failed(s);
        }
        // Checked only now that a key must really be made, so create() on an existing key works
        // without CreateSubKey access.
        if (!allows(from.access_, Access::CreateSubKey) || readOnly) {
            return failed(Status::AccessDenied);
        }
        s = store.modify(*t.hive, [&](Node&, bool& changed) {
            Status w = Status::Success;
            // The failed walk above left the names it did find in here; without the clear they
            // would appear twice in the new handle's path.
            stored.clear();
            if (detail::walk(*t.hive, t, own, true, w, &stored) == nullptr) {
                return w;
            }
            changed = true;
            return Status::Success;
        });
        if (s != Status::Success) {
            return failed(s);
        }
        if (created != nullptr) {
            *created = true;
        }
        full.resize(lead);
        full.insert(full.end(), stored.begin(), stored.end());
        return opened(from, std::move(full), access);
    }

    // Admits the operation and runs `use` on the handle's own key (null for HKEY_USERS
    // itself) under the store's lock.
    template <class Use>
    static Status withKey(const Key& key, Access needed, Operation op, std::string_view value,
                          Use&& use) {
        if (Status s = admit(key, needed, op, value); s != Status::Success) {
            return s;
        }
        // Declared outside the helper so the lock lives until `use` has returned. Since it is held
        // throughout, `use` must not call another operation on this store.
        std::unique_lock<std::mutex> lock;
        Target t;
        const Node* node = nullptr;
        if (Status s = read(key, lock, t, node); s != Status::Success) {
            return s;
        }
        return use(node);
    }

    static Status findValue(const Key& key, std::string_view name, StoredValue& out) {
        return withKey(key, Access::QueryValue, Operation::Query, name, [&](const Node* node) {
            if (const StoredValue* v = node != nullptr ? node->findValue(name) : nullptr) {
                // A copy, because the node may change or be freed as soon as the lock is released.
                out = *v;
                return Status::Success;
            }
            return Status::FileNotFound;
        });
    }

    static Status valueAt(const Key& key, std::uint32_t index, StoredValue& out) {
        return withKey(key, Access::QueryValue, Operation::Enumerate, {}, [&](const Node* node) {
            // HKEY_USERS itself holds no values, so it ends the enumeration at once, as an index
            // past the last value does.
            if (node == nullptr || index >= node->values().size()) {
                return Status::NoMoreItems;
            }
            out = node->values()[index];
            return Status::Success;
        });
    }

    static Status subKeys(const Key& key, Access needed, std::vector<std::string>& names) {
        // Cleared first, so a failed call leaves an empty list and not the caller's old one;
        // subKeyNames() relies on this.
        names.clear();
        return withKey(key, needed, Operation::Enumerate, {}, [&](const Node* node) {
            if (node == nullptr) {
                // HKEY_USERS has no node, so its subkeys are worked out from the hive files and
                // the current user.
                names = key.store_->userNames();
            } else {
                for (const auto& [name, child] : node->children) {
                    names.push_back(name);
                }
            }
            return Status::Success;
        });
    }

    static Status deleteKey(const Key& key, std::string_view subKey, bool tree) {
        if (!key.open_) {
            return Status::InvalidHandle;
        }
        std::vector<std::string> names;
        if (Status s = detail::splitPath(subKey, names); s != Status::Success) {
            return s;
        }
        // An empty path would name the handle's own key, which cannot be deleted through its own
        // handle.
        if (names.empty()) {
            return Status::InvalidParameter;
        }
        std::vector<std::string> full = key.names_;
        full.insert(full.end(), names.begin(), names.end());
        StoreState& store = *key.store_;
        if (Status s = store.askFault(Operation::DeleteKey, detail::joinPath(key.root_, full));
            s != Status::Success) {
            return s;
        }
        std::lock_guard lock(store.mutex);
        Target t;
        if (Status s = store.resolve(key.root_, full, t); s != Status::Success) {
            return s;
        }
        // A user's hive under HKEY_USERS cannot be deleted, nor can HKEY_USERS change.
        if (t.hive == nullptr || t.path.size() == t.viewDepth || store.readOnly(*t.hive)) {
            return Status::AccessDenied;
        }
        std::size_t own = t.path.size() - names.size();
        // The walk stops at the parent, because removing a key means erasing it from the children
        // of the key above.
        Target parent = t;
        parent.path.pop_back();
        return store.modify(*t.hive, [&](Node&, bool& changed) {
            Status s = Status::Success;
            Node* node = detail::walk(*t.hive, parent, own, false, s);
            if (node == nullptr) {
                return s;
            }
            // The shared empty node stands for a missing view root, so the key looked for cannot
            // exist there.
            auto it = node == &detail::emptyKey() ? node->children.end()
                                                  : node->children.find(t.path.back());
            if (it == node->children.end()) {
                return Status::FileNotFound;
            }
            // Only subkeys block the deletion; values do not, and go away with the key.
            if (!tree && !it->second->children.empty()) {
                return Status::AccessDenied;
            }
            // Erasing the entry frees everything below it. Handles open on those keys hold only
            // names, so they stay usable and report KeyDeleted on their next read.
            node->children.erase(it);
            changed = true;
            return Status::Success;
        });
    }
};

namespace {

// Hands value data to a caller's buffer: with `data` null only the size; MoreData and the size
// needed when the buffer is too small.
Status copyOut(std::string_view bytes, void* data, std::uint32_t* size) {
    // Without a size pointer no data is wanted. Both callers have already refused a data buffer
    // that comes without one.
    if (size == nullptr) {
        return Status::Success;
    }
    auto needed = static_cast<std::uint32_t>(bytes.size());
    // Nothing is copied in part: for 8 bytes of data and a buffer of 4, the size becomes 8 and the
    // buffer stays as it was.
    if (data != nullptr && *size < needed) {
        *size = needed;
        return Status::MoreData;
    }
    if (data != nullptr) {
        std::memcpy(data, bytes.data(), bytes.size());
    }
    *size = needed;
    return Status::Success;
}

}  // namespace

Key::Key(Key&&) noexcept = default;
Key& Key::operator=(Key&&) noexcept = default;
Key::~Key() = default;

std::string Key::path() const {
    return detail::joinPath(root_, names_);
}

// Assigning a default handle also lets go of the store, and later calls give InvalidHandle.
void Key::close() {
    *this = Key();
}

Key Key::open(std::string_view subKey, Access access) const {
    return KeyOps::openOrCreate(*this, subKey, access, false, nullptr);
}

Key Key::create(std::string_view subKey, Access access, bool* created) const {
    return KeyOps::openOrCreate(*this, subKey, access, true, created);
}

Status Key::queryValue(std::string_view name, ValueType* type, void* data,
                       std::uint32_t* size) const {
    // Without a size the length of the buffer is unknown, so the call is refused before the
    // registry is asked.
    if (data != nullptr && size == nullptr) {
        return Status::InvalidParameter;
    }
    StoredValue v;
    if (Status s = KeyOps::findValue(*this, name, v); s != Status::Success) {
        return s;
    }
    // Set before the data is copied, so the caller learns the type even when the result is
    // MoreData.
    if (type != nullptr) {
        *type = static_cast<ValueType>(v.type);
    }
    return copyOut(v.data, data, size);
}

Status Key::readValue(std::string_view name, Value& value) const {
    StoredValue v;
    if (Status s = KeyOps::findValue(*this, name, v); s != Status::Success) {
        return s;
    }
    value = Value{std::move(v.name), static_cast<ValueType>(v.type), std::move(v.data)};
    return Status::Success;
}

std::optional<std::string> Key::readString(std::string_view name) const {
    Value v;
    // A missing value, a wrong type and a failed read all come back as no string; use readValue()
    // where the reason matters.
    if (readValue(name, v) != Status::Success ||
        (v.type != ValueType::String && v.type != ValueType::ExpandString)) {
        return std::nullopt;
    }
    return v.text();
}

std::optional<std::uint32_t> Key::readDword(std::string_view name) const {
    Value v;
    if (readValue(name, v) != Status::Success || v.type != ValueType::DWord) {
        return std::nullopt;
    }
    // The type alone does not fix the size, so a DWord value stored with other than 4 bytes still
    // comes back empty.
    return v.dword();
}

std::string Key::getString(std::string_view name, std::string_view fallback) const {
    // The fallback covers each case in which readString() finds nothing, a wrong type and missing
    // rights included.
    return readString(name).value_or(std::string(fallback));
}

std::uint32_t Key::getDword(std::string_view name, std::uint32_t fallback) const {
    return readDword(name).value_or(fallback);
}

Status Key::setValue(std::string_view name, ValueType type, std::string_view bytes) const {
    // Sizes are reported to callers as 32-bit numbers, so longer data could not be read back with
    // its true length.
    if (name.size() > detail::kMaxValueName ||
        bytes.size() > std::numeric_limits<std::uint32_t>::max()) {
        return Status::InvalidParameter;
    }
    // Done before write() takes the mutex, since the hook must run without it.
    if (Status s = KeyOps::admit(*this, Access::SetValue, Operation::SetValue, name);
        s != Status::Success) {
        return s;
    }
    auto typeNumber = static_cast<std::uint32_t>(type);
    // The view root may be created here, so a value can be set on HKEY_CLASSES_ROOT before
    // Software\Classes exists. When node.setValue returns false, modify() leaves the file alone.
    return KeyOps::write(*this, true, [&](Node& node, bool& changed) {
        changed = node.setValue(name, typeNumber, bytes);
        return Status::Success;
    });
}

Status Key::setString(std::string_view name, std::string_view text, ValueType type) const {
    std::string bytes(text);
    // The zero byte is part of the stored data, so an empty text takes one byte and "ab" takes
    // three.
    bytes += '\0';
    return setValue(name, type, bytes);
}

Status Key::setDword(std::string_view name, std::uint32_t value) const {
    char bytes[4];
    for (std::size_t i = 0; i < 4; ++i) {
        // The lowest byte goes first, the order Value::dword() reads: 0x12345678 is stored as 78
        // 56 34 12.
        bytes[i] = static_cast<char>((value >> (8 * i)) & 0xff);
    }
    return setValue(name, ValueType::DWord, std::string_view(bytes, 4));
}

Status Key::deleteValue(std::string_view name) const {
    if (Status s = KeyOps::admit(*this, Access::SetValue, Operation::DeleteValue, name);
        s != Status::Success) {
        return s;
    }
    // No view root is created for a deletion; in a view that does not exist the answer is
    // FileNotFound.
    return KeyOps::write(*this, false, [&](Node& node, bool& changed) {
        if (!node.eraseValue(name)) {
            return Status::FileNotFound;
        }
        changed = true;
        return Status::Success;
    });
}

Status Key::enumValue(std::uint32_t index, Value& value) const {
    StoredValue v;
    if (Status s = KeyOps::valueAt(*this, index, v); s != Status::Success) {
        return s;
    }
    value = Value{std::move(v.name), static_cast<ValueType>(v.type), std::move(v.data)};
    return Status::Success;
}

Status Key::enumValue(std::uint32_t index, char* name, std::uint32_t* nameLength, ValueType* type,
                      void* data, std::uint32_t* dataSize) const {
    if (name == nullptr || nameLength == nullptr || (data != nullptr && dataSize == nullptr)) {
        return Status::InvalidParameter;
    }
    StoredValue v;
    if (Status s = KeyOps::valueAt(*this, index, v); s != Status::Success) {
        return s;
    }
    // Room for the terminating zero is needed, so the name "Path" takes a buffer of 5. On MoreData
    // here none of the outputs has been written.
    if (v.name.size() + 1 > *nameLength) {
        return Status::MoreData;
    }
    std::memcpy(name, v.name.data(), v.name.size());
    name[v.name.size()] = '\0';
    *nameLength = static_cast<std::uint32_t>(v.name.size());
    if (type != nullptr) {
        *type = static_cast<ValueType>(v.type);
    }
    // The name, its length and the type are already set when this gives MoreData. As *nameLength
    // now holds the name's length, a caller in a loop must put the buffer size back before the
    // next call.
    return copyOut(v.data, data, dataSize);
}

Status Key::enumSubKey(std::uint32_t index, std::string& name) const {
    std::vector<std::string> names;
    // The whole list is built for each index, so the index refers to the keys as they are now:
    // after the key at 0 is deleted, the next one moves to 0, and a loop that deletes must not
    // count up.
    if (Status s = KeyOps::subKeys(*this, Access::EnumerateSubKeys, names); s != Status::Success) {
        return s;
    }
    if (index >= names.size()) {
        return Status::NoMoreItems;
    }
    name = std::move(names[index]);
    return Status::Success;
}

Status Key::enumSubKey(std::uint32_t index, char* name, std::uint32_t* nameLength) const {
    if (name == nullptr || nameLength == nullptr) {
        return Status::InvalidParameter;
    }
    std::string found;
    if (Status s = enumSubKey(index, found); s != Status::Success) {
        return s;
    }
    // As with value names, the terminating zero needs room, and *nameLength stays unchanged on
    // failure.
    if (found.size() + 1 > *nameLength) {
        return Status::MoreData;
    }
    std::memcpy(name, found.data(), found.size());
    name[found.size()] = '\0';
    *nameLength = static_cast<std::uint32_t>(found.size());
    return Status::Success;
}

Status Key::queryInfo(KeyInfo& info) const {
    info = KeyInfo{};
    std::vector<std::string> names;
    // Counting the subkeys needs only QueryValue here, while listing their names through
    // enumSubKey() needs EnumerateSubKeys.
    if (Status s = KeyOps::subKeys(*this, Access::QueryValue, names); s != Status::Success) {
        return s;
    }
    info.subKeyCount = static_cast<std::uint32_t>(names.size());
    for (const std::string& n : names) {
        info.maxSubKeyNameLength =
            std::max(info.maxSubKeyNameLength, static_cast<std::uint32_t>(n.size()));
    }
    // This is a second operation with its own lock and its own question to the fault hook, so the
    // two halves of the result may come from different moments.
    for (const Value& v : values()) {
        ++info.valueCount;
        info.maxValueNameLength =
            std::max(info.maxValueNameLength, static_cast<std::uint32_t>(v.name.size()));
        info.maxValueDataLength =
            std::max(info.maxValueDataLength, static_cast<std::uint32_t>(v.data.size()));
    }
    return Status::Success;
}

std::vector<std::string> Key::subKeyNames() const {
    std::vector<std::string> names;
    // The status is dropped; on failure the list is empty, which looks the same as a key without
    // subkeys.
    KeyOps::subKeys(*this, Access::EnumerateSubKeys, names);
    return names;
}

std::vector<Value> Key::values() const {
    std::vector<Value> out;
    KeyOps::withKey(*this, Access::QueryValue, Operation::Enumerate, {}, [&](const Node* node) {
        if (node != nullptr) {
            for (const StoredValue& v : node->values()) {
                // Copied, not moved, since the node belongs to the cached tree and must keep its
                // values.
                out.push_back(Value{v.name, static_cast<ValueType>(v.type), v.data});
            }
        }
        return Status::Success;
    });
    return out;
}

Status Key::deleteSubKey(std::string_view subKey) const {
    return KeyOps::deleteKey(*this, subKey, false);
}

Status Key::deleteTree(std::string_view subKey) const {
    return KeyOps::deleteKey(*this, subKey, true);
}

// --- Store -----------------------------------------------------------------------------------

Store::Store(std::filesystem::path folder, std::string userName)
    : state_(std::make_shared<StoreState>(std::move(folder), std::move(userName))) {}

// Drops only this object's share of the state; open handles keep the hives and the mutex alive.
Store::~Store() = default;

Key Store::root(Root root) const {
    // No file is read here and no hook is asked, so a damaged hive shows itself only at the first
    // operation on the handle.
    Key k;
    k.store_ = state_;
    k.root_ = root;
    k.access_ = Access::All;
    k.status_ = Status::Success;
    k.open_ = true;
    return k;
}

const std::filesystem::path& Store::folder() const {
    // The reference needs no lock, as the folder does not change after construction.
    return state_->folder;
}

const std::string& Store::userName() const {
    return state_->user;
}

std::filesystem::path Store::hiveFile(Root root) const {
    // Needed although only a path is returned, because userHive() may add an entry to the map.
    std::lock_guard lock(state_->mutex);
    switch (root) {
        case Root::Users:
            return {};
        case Root::CurrentUser:
            return state_->userHive(state_->user).file;
        default:
            return state_->machine.file;
    }
}

void Store::setReadOnly(Root root, bool readOnly) {
    std::lock_guard lock(state_->mutex);
    switch (root) {
        case Root::Users:
            // A flag of its own, so it also covers user hives that are first touched later.
            state_->allUsersReadOnly = readOnly;
            break;
        case Root::CurrentUser:
            state_->userHive(state_->user).readOnly = readOnly;
            break;
        default:
            state_->machine.readOnly = readOnly;
            break;
    }
}

void Store::setFault(FaultHook hook) {
    // An operation that has already copied the old hook may still call it after this returns.
    std::lock_guard lock(state_->mutex);
    state_->fault = std::move(hook);
}

std::string Store::problem() const {
    std::lock_guard lock(state_->mutex);
    return state_->problem;
}

// --- the process's store ---------------------------------------------------------------------

namespace {

// Guards the current store, the retired ones, the provider and the hook flag below. The stores
// have their own mutexes.
std::mutex g_currentMutex;
std::shared_ptr<Store> g_current;
// Stores replaced by a machine reset or another store stay alive, so a reference that a
// thread still holds from current() stays valid.
std::vector<std::shared_ptr<Store>> g_retired;
// Outlives a machine reset: only the store is dropped then, and the next current() asks the
// provider again.
std::function<std::shared_ptr<Store>()> g_provider;
bool g_hooked = false;

// The registry of the process's machine: its hives in <root>/registry, HKEY_CURRENT_USER
// that of the machine's user.
std::shared_ptr<Store> machineStore() {
    const machine::Machine& m = machine::current();
    return std::make_shared<Store>(m.root() / "registry", m.userName());
}

// Replaces the current store; the caller holds g_currentMutex.
void replaceCurrent(std::shared_ptr<Store> store) {
    // The move leaves g_current empty; the old store is kept in the list and not freed here.
    if (g_current) {
        g_retired.push_back(std::move(g_current));
    }
    g_current = std::move(store);
}

}  // namespace

Store& current() {
    std::lock_guard lock(g_currentMutex);
    // Registered once per process, as each further registration would run the same reset again.
    // The reset hook takes g_currentMutex itself, so a machine reset must not be started while
    // that mutex is held.
    if (!g_hooked) {
        // A new machine root brings its own registry.
        machine::addResetHook([] {
            std::lock_guard hookLock(g_currentMutex);
            replaceCurrent(nullptr);
        });
        g_hooked = true;
    }
    if (!g_current) {
        // Runs with g_currentMutex held, so a provider must not call current() or the setters
        // here, and it must return a store. If it throws, g_current stays empty and the next call
        // tries again.
        g_current = g_provider ? g_provider() : machineStore();
    }
    return *g_current;
}

void setCurrent(std::shared_ptr<Store> store) {
    std::lock_guard lock(g_currentMutex);
    // A null store is allowed: the next current() then makes one through the provider or from the
    // machine.
    replaceCurrent(std::move(store));
}

void setCurrentProvider(std::function<std::shared_ptr<Store>()> provider) {
    std::lock_guard lock(g_currentMutex);
    g_provider = std::move(provider);
    // Without dropping the present store the new provider would have no effect until the next
    // reset.
    replaceCurrent(nullptr);
}

}  // namespace platform::registry
