#include "veilproxy/registry_key.h"

#include <algorithm>
#include <cstring>

#include "platform/text.h"

namespace veilproxy {

namespace reg = platform::registry;

std::optional<reg::Root> ParseRootKey(std::string_view rootName) {
    struct Name {
        const char* text;
        reg::Root root;
    };
    static const Name kNames[] = {
        {"HKEY_CLASSES_ROOT", reg::Root::ClassesRoot},
        {"HKCR", reg::Root::ClassesRoot},
        {"HKEY_CURRENT_CONFIG", reg::Root::CurrentConfig},
        {"HCC", reg::Root::CurrentConfig},
        {"HKEY_CURRENT_USER", reg::Root::CurrentUser},
        {"HKCU", reg::Root::CurrentUser},
        {"HKEY_LOCAL_MACHINE", reg::Root::LocalMachine},
        {"HKLM", reg::Root::LocalMachine},
        {"HKEY_USERS", reg::Root::Users},
        {"HKU", reg::Root::Users},
    };
    std::string name = platform::text::toUpper(rootName);
    for (const Name& n : kNames) {
        if (name == n.text) {
            return n.root;
        }
    }
    return std::nullopt;
}

reg::Key OpenKeyPath(std::string_view path, bool create) {
    std::size_t slash = path.find('\\');
    std::optional<reg::Root> root = ParseRootKey(path.substr(0, slash));
    if (!root) {
        return reg::Key();
    }
    reg::Key rootKey = reg::root(*root);
    if (slash == std::string_view::npos) {
        return rootKey;
    }
    std::string_view subKey = path.substr(slash + 1);
    reg::Key key =
        create ? rootKey.create(subKey, reg::Access::All) : rootKey.open(subKey, reg::Access::All);
    return key.isOpen() ? std::move(key) : reg::Key();
}

// --- CRegistryValue --------------------------------------------------------------------------

const RuntimeClass CRegistryValue::kRuntimeClass{
    "CRegistryValue", 1,
    []() -> std::unique_ptr<CObject> { return std::make_unique<CRegistryValue>(); }};

void CRegistryValue::SetLocation(std::string_view keyPath, std::string_view name) {
    m_strKeyPath = keyPath;
    m_strName = name;
    m_dwType = 0;
    m_nSize = 0;
}

bool CRegistryValue::GetBinary(std::uint8_t*& data, int& size) {
    if (m_dwType != static_cast<std::uint32_t>(reg::ValueType::Binary)) {
        data = nullptr;
        size = 0;
        return false;
    }
    data = m_Data.data();
    size = m_nSize;
    return true;
}

bool CRegistryValue::SetBinarySize(int size) {
    // A size beyond the buffer would make Write read past it.
    if (m_dwType != static_cast<std::uint32_t>(reg::ValueType::Binary) || size < 0 ||
        static_cast<std::size_t>(size) > m_Data.size()) {
        return false;
    }
    m_nSize = size;
    return true;
}

bool CRegistryValue::Write() {
    reg::Key key = OpenKeyPath(m_strKeyPath, true);
    if (!key || m_nSize < 0 || static_cast<std::size_t>(m_nSize) > m_Data.size()) {
        return false;
    }
    return key.setValue(m_strName, static_cast<reg::ValueType>(m_dwType),
                        std::string_view(reinterpret_cast<const char*>(m_Data.data()),
                                         static_cast<std::size_t>(m_nSize))) ==
           reg::Status::Success;
}

void CRegistryValue::Delete() {
    reg::Key key = OpenKeyPath(m_strKeyPath, false);
    if (key) {
        key.deleteValue(m_strName);
    }
}

void CRegistryValue::Serialize(Archive& archive) {
    if (archive.IsStoring()) {
        archive.WriteDword(m_dwType);
        archive.WriteString(m_strKeyPath);
        archive.WriteString(m_strName);
        archive.WriteInt(m_nSize);
        for (std::int32_t i = 0; i < m_nSize; ++i) {
            archive.WriteByte(m_Data[static_cast<std::size_t>(i)]);
        }
        return;
    }
    m_dwType = archive.ReadDword();
    m_strKeyPath = archive.ReadString();
    m_strName = archive.ReadString();
    std::int32_t size = archive.ReadInt();
    if (size < 0 || static_cast<std::size_t>(size) > m_Data.size()) {
        throw ArchiveError("archive: a registry value of " + std::to_string(size) +
                           " bytes does not fit its buffer of 1032");
    }
    m_nSize = size;
    for (std::int32_t i = 0; i < m_nSize; ++i) {
        m_Data[static_cast<std::size_t>(i)] = archive.ReadByte();
    }
}

// --- CRegistryKey ----------------------------------------------------------------------------

const RuntimeClass CRegistryKey::kRuntimeClass{"CRegistryKey", 1, []() -> std::unique_ptr<CObject> {
                                                   return std::make_unique<CRegistryKey>();
                                               }};

CRegistryKey::CRegistryKey(std::string_view path) {
    std::size_t slash = path.rfind('\\');
    if (slash != std::string_view::npos) {
        m_strParentPath = path.substr(0, slash);
        m_strName = path.substr(slash + 1);
    }
}

std::string CRegistryKey::GetPath() const {
    return m_strParentPath + "\\" + m_strName;
}

reg::Key CRegistryKey::Open(bool create) const {
    if (m_strParentPath.empty() || m_strName.empty()) {
        return reg::Key();
    }
    return OpenKeyPath(GetPath(), create);
}

bool CRegistryKey::SetStringValue(std::string_view name, std::string_view value) {
    const reg::Key key = Open(true);
    return key && key.setString(name, value) == reg::Status::Success;
}

bool CRegistryKey::SetDWordValue(std::string_view name, std::uint32_t value) {
    const reg::Key key = Open(true);
    return key && key.setDword(name, value) == reg::Status::Success;
}

bool CRegistryKey::ReadValue(std::string_view name, CRegistryValue& value) const {
    value.m_strKeyPath = GetPath();
    value.m_strName = name;
    value.m_dwType = 0;
    value.m_nSize = 0;
    reg::Key key = Open(false);
    if (!key) {
        return false;
    }
    reg::ValueType type = reg::ValueType::None;
    std::uint32_t size = CRegistryValue::kReadCapacity;
    if (key.queryValue(name, &type, value.m_Data.data(), &size) != reg::Status::Success ||
        size > static_cast<std::uint32_t>(CRegistryValue::kMaxValueSize)) {
        return false;
    }
    value.m_dwType = static_cast<std::uint32_t>(type);
    value.m_nSize = static_cast<std::int32_t>(size);
    return true;
}

void CRegistryKey::EnumValues() {
    if (m_strParentPath.empty() || m_strName.empty()) {
        return;
    }
    m_Values.clear();
    reg::Key key = Open(false);
    if (!key) {
        return;
    }
    std::string path = GetPath();
    for (std::uint32_t index = 0;; ++index) {
        char name[CRegistryValue::kReadCapacity];
        std::uint32_t nameLength = sizeof name;
        std::uint8_t data[CRegistryValue::kReadCapacity];
        std::uint32_t dataSize = sizeof data;
        reg::ValueType type = reg::ValueType::None;
        reg::Status s = key.enumValue(index, name, &nameLength, &type, data, &dataSize);
        if (s == reg::Status::MoreData) {
            continue;  // larger than the buffers: skipped
        }
        if (s != reg::Status::Success) {
            break;  // no more items, or the key is gone
        }
        if (dataSize > static_cast<std::uint32_t>(CRegistryValue::kMaxValueSize)) {
            continue;
        }
        auto value = std::make_unique<CRegistryValue>();
        value->m_strKeyPath = path;
        value->m_strName.assign(name, nameLength);
        value->m_dwType = static_cast<std::uint32_t>(type);
        value->m_nSize = static_cast<std::int32_t>(dataSize);
        std::memcpy(value->m_Data.data(), data, dataSize);
        m_Values.push_back(std::move(value));
    }
}

void CRegistryKey::DeleteKey() {
    // Without a name there is no sub-key to delete; the parent itself is never deleted.
    if (m_strName.empty()) {
        return;
    }
    if (reg::Key parent = OpenKeyPath(m_strParentPath, false)) {
        parent.deleteTree(m_strName);
    }
}

void CRegistryKey::Serialize(Archive& archive) {
    if (archive.IsStoring()) {
        archive.WriteString(m_strParentPath);
        archive.WriteString(m_strName);
        archive.WriteCount(m_SubKeyNames.size());
        for (const std::string& name : m_SubKeyNames) {
            archive.WriteString(name);
        }
        archive.WriteCount(m_Values.size());
        for (const auto& value : m_Values) {
            archive.WriteObject(value.get());
        }
        archive.WriteCount(m_SubKeys.size());
        for (const auto& key : m_SubKeys) {
            archive.WriteObject(key.get());
        }
        return;
    }
    m_strParentPath = archive.ReadString();
    m_strName = archive.ReadString();
    m_SubKeyNames.clear();
    for (std::uint32_t n = archive.ReadCount(); n > 0; --n) {
        m_SubKeyNames.push_back(archive.ReadString());
    }
    m_Values.clear();
    for (std::uint32_t n = archive.ReadCount(); n > 0; --n) {
        m_Values.push_back(ReadObjectOf<CRegistryValue>(archive, CRegistryValue::kRuntimeClass));
    }
    m_SubKeys.clear();
    for (std::uint32_t n = archive.ReadCount(); n > 0; --n) {
        m_SubKeys.push_back(ReadObjectOf<CRegistryKey>(archive, CRegistryKey::kRuntimeClass));
    }
}

std::vector<const RuntimeClass*> RegistryArchiveClasses() {
    return {&CRegistryKey::kRuntimeClass, &CRegistryValue::kRuntimeClass};
}

}  // namespace veilproxy
