// Registry keys and values addressed by one path text: a root name, a backslash and the
// sub-key path ("HKEY_CURRENT_USER\Software\Microsoft\Windows\CurrentVersion\Internet
// Settings"). Every operation opens its key, does its work and closes the key again; failures
// are not reported (an operation whose key cannot be opened does nothing), except that the
// writes say whether they were made, for the callers that tell their user.
#pragma once

#include <array>
#include <cstdint>
#include <list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/registry.h"
#include "veilproxy/archive.h"

namespace veilproxy {

// The root key a root name stands for (compared in upper case): "HKEY_CLASSES_ROOT" or
// "HKCR", "HKEY_CURRENT_CONFIG" or "HCC", "HKEY_CURRENT_USER" or "HKCU",
// "HKEY_LOCAL_MACHINE" or "HKLM", "HKEY_USERS" or "HKU"; none for anything else.
std::optional<platform::registry::Root> ParseRootKey(std::string_view rootName);

// Opens (or with `create`, creates) the key of a full path with all access. A path without a
// backslash gives the root key itself. A closed key when it cannot be opened.
platform::registry::Key OpenKeyPath(std::string_view path, bool create);

// One value: where it lies, its type and up to 1,032 bytes of data.
class CRegistryValue : public CObject {
  public:
    static const RuntimeClass kRuntimeClass;
    // Reads ask the registry for at most this many bytes, and accept at most kMaxValueSize.
    static constexpr std::uint32_t kReadCapacity = 1030;
    static constexpr std::int32_t kMaxValueSize = 1025;

    const RuntimeClass& GetRuntimeClass() const override { return kRuntimeClass; }
    ~CRegistryValue() override = default;
    void Serialize(Archive& archive) override;

    // Sets where the value lies; type and size become 0.
    void SetLocation(std::string_view keyPath, std::string_view name);
    std::string GetName() const { return m_strName; }
    // The data of a REG_BINARY value: a pointer into the value's own buffer (which the
    // caller may change in place) and the size in use. False (null, 0) for other types.
    bool GetBinary(std::uint8_t*& data, int& size);
    // Sets the size in use of a REG_BINARY value; false for other types and for sizes
    // outside the buffer.
    bool SetBinarySize(int size);
    // Writes the value (creating its key); nothing happens when the key cannot be created.
    // False when the value was not written.
    bool Write();
    // Deletes the value; nothing happens when its key cannot be opened.
    void Delete();

    std::uint32_t m_dwType = 0;
    std::string m_strKeyPath;
    std::string m_strName;
    std::int32_t m_nSize = 0;
    std::array<std::uint8_t, 1032> m_Data{};
};

// A key, its value list, and the writes, reads and deletes under it.
class CRegistryKey : public CObject {
  public:
    static const RuntimeClass kRuntimeClass;

    CRegistryKey() = default;
    // Splits the path at its last backslash into parent path and name; a path without one
    // leaves both empty, and then every operation does nothing.
    explicit CRegistryKey(std::string_view path);

    const RuntimeClass& GetRuntimeClass() const override { return kRuntimeClass; }
    ~CRegistryKey() override = default;
    void Serialize(Archive& archive) override;

    std::string GetPath() const;
    // The key, opened (or created) with all access; closed when the parent path or the name
    // is empty or the key cannot be opened.
    platform::registry::Key Open(bool create) const;
    // Write a value (creating the key); false when it was not written.
    bool SetStringValue(std::string_view name, std::string_view value);
    bool SetDWordValue(std::string_view name, std::uint32_t value);
    // Reads the value `name` into `value`: true only when it could be read and holds at most
    // 1,025 bytes; otherwise false with the value's type 0.
    bool ReadValue(std::string_view name, CRegistryValue& value) const;
    // Fills m_Values with every value of at most 1,025 bytes, in enumeration order.
    void EnumValues();
    // Deletes the key with everything below it.
    void DeleteKey();

    std::string m_strParentPath;
    std::string m_strName;
    std::list<std::string> m_SubKeyNames;
    std::vector<std::unique_ptr<CRegistryValue>> m_Values;
    std::vector<std::unique_ptr<CRegistryKey>> m_SubKeys;
};

// The classes an archive of registry keys may hold, for loading one.
std::vector<const RuntimeClass*> RegistryArchiveClasses();

}  // namespace veilproxy
