/*
 * Wraps single registry steps so that a failure becomes a line in a RegistryOutcome and the caller
 * can go on with the next item. EnsureString and EnsureDword build the exact bytes wanted and hand
 * them to EnsureValue, which reads first and writes only on a difference. The open helpers return
 * a closed key on failure, so callers test the key before they use it.
 */
#include "registry_ops.h"

namespace linktuner::detail {

std::string FullPath(reg::Root root, std::string_view path) {
    std::string out(reg::rootName(root));
    out += '\\';
    out += path;
    return out;
}

std::string ValuePath(const reg::Key& key, std::string_view name) {
    std::string out = key.path();
    out += '\\';
    out += name;
    return out;
}

ReadResult ReadValue(const reg::Key& key, std::string_view name, reg::Value& value,
                     RegistryOutcome& outcome) {
    const reg::Status s = key.readValue(name, value);
    if (s == reg::Status::Success) {
        return ReadResult::Present;
    }
    if (s == reg::Status::FileNotFound) {
        return ReadResult::Absent;
    }
    outcome.Fail(ValuePath(key, name), s);
    return ReadResult::Failed;
}

reg::Key OpenForChange(reg::Root root, std::string_view path, bool create) {
    const reg::Key base = reg::root(root);
    constexpr reg::Access kChange = reg::Access::Read | reg::Access::SetValue;
    reg::Key key = create ? base.create(path, kChange) : base.open(path, kChange);
    if (key || key.status() != reg::Status::AccessDenied) {
        return key;
    }
    // Only a denied open gets this second try. If reading fails too, the first key is returned, so
    // its status still says AccessDenied.
    reg::Key readOnly = base.open(path, reg::Access::Read);
    return readOnly ? std::move(readOnly) : std::move(key);
}

namespace {

reg::Key Quietly(reg::Key key, const std::string& path, RegistryOutcome& outcome) {
    if (!key && key.status() != reg::Status::FileNotFound) {
        outcome.Fail(path, key.status());
    }
    return key;
}

}  // namespace

reg::Key OpenIfPresent(reg::Root root, std::string_view path, RegistryOutcome& outcome) {
    return Quietly(reg::root(root).open(path, reg::Access::Read), FullPath(root, path), outcome);
}

reg::Key OpenIfPresent(const reg::Key& parent, std::string_view name, RegistryOutcome& outcome) {
    return Quietly(parent.open(name, reg::Access::Read), ValuePath(parent, name), outcome);
}

reg::Key OpenForChangeIfPresent(reg::Root root, std::string_view path, RegistryOutcome& outcome) {
    return Quietly(OpenForChange(root, path), FullPath(root, path), outcome);
}

void EnsureValue(const reg::Key& key, std::string_view name, const reg::Value* wanted,
                 RegistryOutcome& outcome) {
    reg::Value now;
    const ReadResult found = ReadValue(key, name, now, outcome);
    // ReadValue has already recorded the failure, and a value of unknown content is not
    // overwritten.
    if (found == ReadResult::Failed) {
        return;
    }
    // Done when an absent value is meant to be absent, or when type and bytes both match. The same
    // bytes under another type are written again.
    if (found == ReadResult::Absent
            ? wanted == nullptr
            : wanted != nullptr && now.type == wanted->type && now.data == wanted->data) {
        return;
    }
    // This status stands when the key was opened for reading only: the change is not tried and is
    // reported as denied.
    reg::Status s = reg::Status::AccessDenied;
    if (reg::allows(key.access(), reg::Access::SetValue)) {
        s = wanted != nullptr ? key.setValue(name, wanted->type, wanted->data)
                              : key.deleteValue(name);
        // A value that vanished between the read and the delete is in the wanted state.
        if (wanted == nullptr && s == reg::Status::FileNotFound) {
            s = reg::Status::Success;
        }
    }
    if (s != reg::Status::Success) {
        outcome.Fail(ValuePath(key, name), s);
    }
}

void EnsureString(const reg::Key& key, std::string_view name, std::string_view text,
                  RegistryOutcome& outcome) {
    reg::Value v{std::string(name), reg::ValueType::String, std::string(text)};
    // The terminating zero belongs to the stored bytes, so "1500" is compared and written as five
    // bytes.
    v.data += '\0';
    EnsureValue(key, name, &v, outcome);
}

void EnsureDword(const reg::Key& key, std::string_view name, std::uint32_t number,
                 RegistryOutcome& outcome) {
    reg::Value v{std::string(name), reg::ValueType::DWord, std::string(4, '\0')};
    for (std::size_t i = 0; i < 4; ++i) {
        // Lowest byte first: 1500, which is 0x5DC, becomes DC 05 00 00.
        v.data[i] = static_cast<char>((number >> (8 * i)) & 0xff);
    }
    EnsureValue(key, name, &v, outcome);
}

// Unlike EnsureValue, this writes without first reading what the value holds.
void WriteValue(const reg::Key& key, std::string_view name, reg::ValueType type,
                std::string_view bytes, RegistryOutcome& outcome) {
    if (const reg::Status s = key.setValue(name, type, bytes); s != reg::Status::Success) {
        outcome.Fail(ValuePath(key, name), s);
    }
}

bool IsSingleKeyName(std::string_view name) {
    return !name.empty() && name.find('\\') == std::string_view::npos;
}

}  // namespace linktuner::detail
