// The machine's registry: hives of keys and typed values kept as text files, shared by every
// process of the machine.
//
// Layout. A store lives in one folder (the machine's `registry` folder):
//   HKLM.hive            HKEY_LOCAL_MACHINE; HKEY_CLASSES_ROOT is its key Software\Classes and
//                        HKEY_CURRENT_CONFIG its key
//                        SYSTEM\CurrentControlSet\Hardware Profiles\Current
//   users/<name>.hive    one per user: HKEY_CURRENT_USER of that user, HKEY_USERS\<name>
//   <hive>.lock          lock and change counter of the hive next to it
// A hive that does not exist yet is empty; the first change creates it. User file names are
// the user name in lower case, with bytes other than letters, digits, '-', '_' and a
// non-leading '.' written as %XX.
//
// Hive file format (UTF-8/ASCII text, one item per line, CR LF accepted):
//
//   QUORVANE REGISTRY HIVE 1
//   [HKEY_LOCAL_MACHINE]
//   "" = sz "the key's default value"
//   [HKEY_LOCAL_MACHINE\Software\Quorvane Grellon\Algorithms]
//   [HKEY_LOCAL_MACHINE\Software\Quorvane Grellon\Algorithms\Gutmann]
//   "Description" = sz "35 passes"
//   "PassesCount" = dword 35
//   "Path" = expand_sz "%SystemRoot%\\system32"
//   "Hosts" = multi_sz "a.example" "b.example"
//   "Settings" = binary 3c 00 00 00 09
//   "write" = type 1 text "Random"        (any type number, the exact bytes as text)
//   "Odd" = type 11 binary 01 02 03 04   (any type number, the exact bytes in hex)
//
// - The first line is the signature. Blank lines and lines starting with '#' are ignored.
// - A section line names a key by its full path: the hive's root name (HKEY_LOCAL_MACHINE in
//   the machine hive, HKEY_CURRENT_USER in a user hive) and the key names below it, joined by
//   backslashes. In key names, '%', control bytes and bytes above 0x7e are written as %XX.
//   Keys missing above a section are implied; every key is written, empty ones too.
// - A section line may instead start with a number N: "[N\name\...]" names the key `name`
//   (and those after it) below the key at level N of the section line before it, where level 0
//   is the root and level 1 the first key name of that line. The writer uses this short form
//   for keys whose full path would be longer than 512 bytes, so a deep tree is written in
//   space that grows with its size:
//     [HKEY_LOCAL_MACHINE\Deep\...\Level40]
//     [40\Level41]
//     [41\Level42]
//     [40\Sibling]
// - Limits: keys nest at most 512 levels below the root; a hive holds at most 1,048,576 keys
//   and 1,048,576 values, in a file of at most 64 MiB. A file beyond them is damaged (below);
//   a change that would take a hive beyond them fails with RegistryIoFailed, and opening or
//   creating a key deeper than 512 levels fails with FileNotFound or InvalidParameter.
// - A value line gives the name in double quotes ("" is the default value), '=', and the
//   data. sz, expand_sz: the text plus one terminating zero byte; multi_sz: each text plus a
//   zero byte, then one more zero byte; dword: four bytes, little endian; binary: the bytes.
//   The writer uses these forms only when they give back the stored bytes exactly, and the
//   'type N' forms otherwise (a string stored without its terminating zero, a DWORD of
//   another size, a type number it has no name for).
// - In quoted texts a backslash escapes: \\ \" \0 \t \n \r and \xHH. The writer puts printable
//   ASCII as it is and every other byte as \xHH.
// - Values are listed in creation order, keys in the sorted order of their names.
//
// Names. Key and value names are compared without regard to ASCII case and keep the case they
// were created with. A key name is 1 to 255 bytes without a backslash; a value name is at most
// 16383 bytes. Subkeys enumerate in sorted order, values in creation order.
//
// Sharing. Every change takes the hive's lock file, reads the hive again when another process
// (or an editor) changed it since this process last read or wrote it, applies the change and
// replaces the file atomically; so two processes writing the same hive at once lose no value.
// A reader re-reads a hive whenever another process (or an editor) changed it.
//
// Damaged hives. A hive file that cannot be read is never rewritten: every operation on it
// fails with Status::RegistryCorrupt, Store::problem() names the file and the line, and the
// same text goes to the standard error stream once. Other hives work as before.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::registry {

// Result of a registry operation. The numbers are those of the desktop system's error codes,
// so callers may compare them or pass them on.
enum class Status : std::uint32_t {
    Success = 0,
    FileNotFound = 2,
    AccessDenied = 5,
    InvalidHandle = 6,
    InvalidParameter = 87,
    BadPathName = 161,
    MoreData = 234,
    NoMoreItems = 259,
    RegistryCorrupt = 1015,
    RegistryIoFailed = 1016,
    KeyDeleted = 1018,
};

constexpr std::uint32_t code(Status s) {
    return static_cast<std::uint32_t>(s);
}
// A short English description of a status.
std::string_view describe(Status s);

enum class Root {
    ClassesRoot,
    CurrentUser,
    LocalMachine,
    Users,
    CurrentConfig,
};

// The root's full name ("HKEY_LOCAL_MACHINE").
std::string_view rootName(Root root);

// Value types, numbered as the desktop system numbers them. Any other number is kept as it is.
enum class ValueType : std::uint32_t {
    None = 0,
    String = 1,
    ExpandString = 2,
    Binary = 3,
    DWord = 4,
    DWordBigEndian = 5,
    Link = 6,
    MultiString = 7,
    QWord = 11,
};

// Access rights of a key handle, numbered as the desktop system numbers them.
enum class Access : std::uint32_t {
    None = 0,
    QueryValue = 0x0001,
    SetValue = 0x0002,
    CreateSubKey = 0x0004,
    EnumerateSubKeys = 0x0008,
    Notify = 0x0010,
    CreateLink = 0x0020,
    Delete = 0x10000,
    Read = 0x20019,
    Write = 0x20006,
    All = 0xF003F,
};

constexpr Access operator|(Access a, Access b) {
    return static_cast<Access>(static_cast<std::uint32_t>(a) | static_cast<std::uint32_t>(b));
}
constexpr Access operator&(Access a, Access b) {
    return static_cast<Access>(static_cast<std::uint32_t>(a) & static_cast<std::uint32_t>(b));
}
// True when `granted` holds every bit of `wanted`.
constexpr bool allows(Access granted, Access wanted) {
    return (granted & wanted) == wanted;
}

// One value: name, type and the data bytes as stored.
struct Value {
    std::string name;
    ValueType type = ValueType::None;
    std::string data;

    // The data up to its first zero byte (all of it when there is none).
    std::string text() const;
    // The number of a 4-byte value of any type; empty for other sizes.
    std::optional<std::uint32_t> dword() const;
};

// Counts and longest lengths under a key (names in bytes without a terminator).
struct KeyInfo {
    std::uint32_t subKeyCount = 0;
    std::uint32_t maxSubKeyNameLength = 0;
    std::uint32_t valueCount = 0;
    std::uint32_t maxValueNameLength = 0;
    std::uint32_t maxValueDataLength = 0;
};

// What a fault hook is asked about.
enum class Operation { Open, Create, Query, Enumerate, SetValue, DeleteValue, DeleteKey };

struct FaultQuery {
    Operation operation;
    // The key's full path as the handle names it ("HKEY_CLASSES_ROOT\CLSID\{...}"); for Open,
    // Create and DeleteKey the key opened, created or deleted.
    std::string key;
    // The value's name, for value operations.
    std::string value;

    // The key is `path`, compared without regard to case.
    bool is(std::string_view path) const;
    // The key is `path` or lies below it.
    bool within(std::string_view path) const;
};

// Returns Status::Success to let the operation run, or the failure to report instead.
using FaultHook = std::function<Status(const FaultQuery&)>;

namespace detail {
struct StoreState;
}

class Store;
struct KeyOps;

// A handle to an open key. Closing (or destroying) the handle never changes the registry.
// Handles are cheap to move and stay usable while their store lives on in other handles.
class Key {
  public:
    Key() = default;
    Key(Key&&) noexcept;
    Key& operator=(Key&&) noexcept;
    Key(const Key&) = delete;
    Key& operator=(const Key&) = delete;
    ~Key();

    bool isOpen() const { return open_; }
    explicit operator bool() const { return open_; }
    // Why the open or create that gave this handle failed; Success for an open handle,
    // InvalidHandle for a default-constructed one.
    Status status() const { return status_; }
    Access access() const { return access_; }
    // The full path, root name first ("HKEY_CURRENT_USER\Software\Quorvane Grellon").
    std::string path() const;
    void close();

    // Opens an existing key below this one (an empty `subKey` opens this key again). A closed
    // handle comes back on failure, with the reason in status(): FileNotFound, AccessDenied
    // (write access to a read-only hive), BadPathName, InvalidParameter.
    Key open(std::string_view subKey, Access access = Access::Read) const;
    // Opens the key, creating it and every missing key above it. `created` tells whether it
    // was new. Creating needs CreateSubKey access on this handle.
    Key create(std::string_view subKey, Access access = Access::All, bool* created = nullptr) const;

    // Reads a value into a caller's buffer. With `data` null, `*size` receives the size the
    // data needs. When the buffer is too small: MoreData, and `*size` the size needed. `type`
    // and `size` may be null when not wanted (`size` only together with `data`).
    Status queryValue(std::string_view name, ValueType* type, void* data,
                      std::uint32_t* size) const;
    Status readValue(std::string_view name, Value& value) const;
    // A value of type String or ExpandString, up to its first zero byte.
    std::optional<std::string> readString(std::string_view name) const;
    // A 4-byte value of type DWord.
    std::optional<std::uint32_t> readDword(std::string_view name) const;
    std::string getString(std::string_view name, std::string_view fallback = {}) const;
    std::uint32_t getDword(std::string_view name, std::uint32_t fallback = 0) const;

    // Writes a value with exactly these bytes.
    Status setValue(std::string_view name, ValueType type, std::string_view bytes) const;
    // Writes the text followed by one terminating zero byte.
    Status setString(std::string_view name, std::string_view text,
                     ValueType type = ValueType::String) const;
    Status setDword(std::string_view name, std::uint32_t value) const;
    Status deleteValue(std::string_view name) const;

    // The value at `index` in creation order; NoMoreItems past the last one.
    Status enumValue(std::uint32_t index, Value& value) const;
    // The same into caller's buffers: `*nameLength` is the name buffer's size with room for
    // the terminating zero and receives the name's length without it; `data`/`dataSize` work
    // as in queryValue. A name or data that does not fit gives MoreData.
    Status enumValue(std::uint32_t index, char* name, std::uint32_t* nameLength, ValueType* type,
                     void* data, std::uint32_t* dataSize) const;
    // The subkey at `index` in sorted order; NoMoreItems past the last one.
    Status enumSubKey(std::uint32_t index, std::string& name) const;
    Status enumSubKey(std::uint32_t index, char* name, std::uint32_t* nameLength) const;
    Status queryInfo(KeyInfo& info) const;
    // Every subkey name and value; empty when the key cannot be read.
    std::vector<std::string> subKeyNames() const;
    std::vector<Value> values() const;

    // Deletes a subkey that has no subkeys of its own (AccessDenied when it has some).
    Status deleteSubKey(std::string_view subKey) const;
    // Deletes a subkey with everything below it.
    Status deleteTree(std::string_view subKey) const;

  private:
    friend class Store;
    friend struct KeyOps;

    std::shared_ptr<detail::StoreState> store_;
    Root root_ = Root::LocalMachine;
    std::vector<std::string> names_;
    Access access_ = Access::None;
    Status status_ = Status::InvalidHandle;
    bool open_ = false;
};

// One machine's registry: the hive folder and the user whose hive is HKEY_CURRENT_USER.
class Store {
  public:
    Store(std::filesystem::path folder, std::string userName);
    ~Store();
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    // An open handle to a root key, with all access.
    Key root(Root root) const;

    const std::filesystem::path& folder() const;
    const std::string& userName() const;
    // The file that holds the hive behind `root` (the current user's for CurrentUser; empty
    // for Users, which has no file of its own).
    std::filesystem::path hiveFile(Root root) const;

    // Makes a hive read-only for this process, as for a user without rights to change it:
    // opening or creating with write access and every change give AccessDenied. LocalMachine,
    // ClassesRoot and CurrentConfig share the machine hive; CurrentUser is the current user's
    // hive; Users means every user hive.
    void setReadOnly(Root root, bool readOnly);

    // Installs a hook asked before every operation (null removes it).
    void setFault(FaultHook hook);

    // What is wrong with the last damaged hive met, naming its file; empty when none.
    std::string problem() const;

  private:
    std::shared_ptr<detail::StoreState> state_;
};

// The process's registry: the registry of the process's machine (hives in <root>/registry,
// HKEY_CURRENT_USER the machine user's), made on first use and made anew after the machine
// is reset. setCurrent installs another store until the next reset; a provider installed
// with setCurrentProvider makes the store in place of the machine's. A store that is replaced
// stays alive until the process ends, so a reference from current() that another thread
// still uses stays valid. Throws MachineError when the machine cannot be loaded.
Store& current();
void setCurrent(std::shared_ptr<Store> store);
void setCurrentProvider(std::function<std::shared_ptr<Store>()> provider);

// A root key of the process's registry.
inline Key root(Root r) {
    return current().root(r);
}

}  // namespace platform::registry
