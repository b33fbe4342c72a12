/*
 * Reads, writes and deletes one registry value, picked by the root number, key path and value name
 * that a RegistryControl holds. Read, Delete and Write all go through OpenKey, which turns the
 * number into a platform root, opens the key with the rights asked for and hands back a status. A
 * caller therefore sets the properties first and calls the operation after that.
 */
#include "bootlister/registry_control.h"

namespace bootlister {
namespace {

namespace reg = platform::registry;

struct NamedRoot {
    std::uint32_t value;
    reg::Root root;
};
constexpr NamedRoot kRoots[] = {
    {RegistryControl::kClassesRoot, reg::Root::ClassesRoot},
    {RegistryControl::kCurrentUser, reg::Root::CurrentUser},
    {RegistryControl::kLocalMachine, reg::Root::LocalMachine},
    {RegistryControl::kUsers, reg::Root::Users},
    {RegistryControl::kCurrentConfig, reg::Root::CurrentConfig},
};

reg::Status OpenKey(const RegistryControl& control, reg::Access access, bool create,
                    reg::Key& key) {
    std::optional<reg::Root> root = RegistryControl::RootOf(control.RootKey());
    if (!root) {
        // A number that is not in kRoots ends here, before a key is touched.
        return reg::Status::InvalidHandle;
    }
    reg::Key base = reg::root(*root);
    key = create ? base.create(control.KeyPath(), access) : base.open(control.KeyPath(), access);
    return key.status();
}

}  // namespace

std::uint32_t RegistryControl::RootKeyOf(reg::Root root) {
    for (const NamedRoot& r : kRoots) {
        if (r.root == root) {
            return r.value;
        }
    }
    // 0 stands for a root that the table does not hold.
    return 0;
}

std::optional<reg::Root> RegistryControl::RootOf(std::uint32_t rootKey) {
    for (const NamedRoot& r : kRoots) {
        if (r.value == rootKey) {
            return r.root;
        }
    }
    return std::nullopt;
}

std::string RegistryControl::Read(reg::Status* status) const {
    reg::Key key;
    reg::Status result = OpenKey(*this, reg::Access::QueryValue, false, key);
    reg::Value value;
    if (result == reg::Status::Success) {
        result = key.readValue(valueName_, value);
    }
    if (status != nullptr) {
        *status = result;
    }
    if (result != reg::Status::Success) {
        return {};
    }
    switch (value.type) {
        // Numbers come out in decimal, so a DWORD of 16 reads as "16".
        case reg::ValueType::DWord:
            return std::to_string(value.dword().value_or(0));
        case reg::ValueType::String:
        case reg::ValueType::ExpandString:
        case reg::ValueType::MultiString:
            return value.text();
        default:
            // Other types, such as binary data, read as an empty text although the status says
            // Success.
            return {};
    }
}

reg::Status RegistryControl::Delete() const {
    reg::Key key;
    // Opened without create, so a delete does not bring a missing key into being.
    if (reg::Status s = OpenKey(*this, reg::Access::SetValue, false, key);
        s != reg::Status::Success) {
        return s;
    }
    return key.deleteValue(valueName_);
}

reg::Status RegistryControl::Write() const {
    reg::Key key;
    // With create set, a missing key is made first, hence the extra CreateSubKey right.
    if (reg::Status s =
            OpenKey(*this, reg::Access::SetValue | reg::Access::CreateSubKey, true, key);
        s != reg::Status::Success) {
        return s;
    }
    return key.setString(valueName_, valueData_);
}

}  // namespace bootlister
