// The registry control of the main form: a root key, a key path and a value name are set,
// then the named value is read, deleted or written as text.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/registry.h"

namespace bootlister {

class RegistryControl {
  public:
    // The predefined key values the root key property takes.
    static constexpr std::uint32_t kClassesRoot = 0x80000000;
    static constexpr std::uint32_t kCurrentUser = 0x80000001;
    static constexpr std::uint32_t kLocalMachine = 0x80000002;
    static constexpr std::uint32_t kUsers = 0x80000003;
    static constexpr std::uint32_t kCurrentConfig = 0x80000005;

    // The predefined key value of a root, and the root of a predefined key value.
    static std::uint32_t RootKeyOf(platform::registry::Root root);
    static std::optional<platform::registry::Root> RootOf(std::uint32_t rootKey);

    std::uint32_t RootKey() const { return rootKey_; }
    void SetRootKey(std::uint32_t rootKey) { rootKey_ = rootKey; }
    const std::string& KeyPath() const { return keyPath_; }
    void SetKeyPath(std::string path) { keyPath_ = std::move(path); }
    const std::string& ValueName() const { return valueName_; }
    void SetValueName(std::string name) { valueName_ = std::move(name); }
    const std::string& ValueData() const { return valueData_; }
    void SetValueData(std::string data) { valueData_ = std::move(data); }

    // The named value's data as text: strings up to their first zero, numbers in decimal,
    // the first string of a list; empty when the value cannot be read.
    std::string Read(platform::registry::Status* status = nullptr) const;
    // Deletes the named value.
    platform::registry::Status Delete() const;
    // Writes the value data under the named value as a string, creating the key if needed.
    platform::registry::Status Write() const;

  private:
    std::uint32_t rootKey_ = kCurrentUser;
    std::string keyPath_;
    std::string valueName_;
    std::string valueData_;
};

}  // namespace bootlister
