#include "veilproxy/archive.h"

#include <algorithm>

namespace veilproxy {
namespace {

constexpr std::uint16_t kNullTag = 0x0000;
constexpr std::uint16_t kNewClassTag = 0xFFFF;
constexpr std::uint16_t kClassTag = 0x8000;
constexpr std::uint16_t kBigObjectTag = 0x7FFF;
constexpr std::uint32_t kBigClassTag = 0x80000000;
// Objects nested deeper than this are taken for a damaged archive.
constexpr int kMaxDepth = 256;

}  // namespace

Archive::Archive() : storing_(true) {}

Archive::Archive(std::string bytes, std::vector<const RuntimeClass*> classes)
    : storing_(false), bytes_(std::move(bytes)), known_(std::move(classes)) {
    loaded_.push_back(nullptr);  // index 0 is the null tag
}

// --- storing ---------------------------------------------------------------------------------

void Archive::WriteByte(std::uint8_t value) {
    bytes_ += static_cast<char>(value);
}

void Archive::WriteWord(std::uint16_t value) {
    WriteByte(static_cast<std::uint8_t>(value));
    WriteByte(static_cast<std::uint8_t>(value >> 8));
}

void Archive::WriteDword(std::uint32_t value) {
    WriteWord(static_cast<std::uint16_t>(value));
    WriteWord(static_cast<std::uint16_t>(value >> 16));
}

void Archive::WriteInt(std::int32_t value) {
    WriteDword(static_cast<std::uint32_t>(value));
}

void Archive::WriteString(std::string_view text) {
    if (text.size() < 0xFF) {
        WriteByte(static_cast<std::uint8_t>(text.size()));
    } else {
        WriteByte(0xFF);
        if (text.size() < 0xFFFE) {
            WriteWord(static_cast<std::uint16_t>(text.size()));
        } else {
            WriteWord(0xFFFF);
            WriteDword(static_cast<std::uint32_t>(text.size()));
        }
    }
    bytes_.append(text);
}

void Archive::WriteCount(std::size_t count) {
    if (count < 0xFFFF) {
        WriteWord(static_cast<std::uint16_t>(count));
    } else {
        WriteWord(0xFFFF);
        WriteDword(static_cast<std::uint32_t>(count));
    }
}

void Archive::WriteObject(CObject* object) {
    if (object == nullptr) {
        WriteWord(kNullTag);
        return;
    }
    auto indexOf = [this](const void* p) -> std::uint32_t {
        auto it = std::find_if(stored_.begin(), stored_.end(),
                               [p](const auto& entry) { return entry.first == p; });
        return it == stored_.end() ? 0 : it->second;
    };
    auto nextIndex = [this] { return static_cast<std::uint32_t>(stored_.size() + 1); };
    if (std::uint32_t index = indexOf(object)) {
        if (index < kBigObjectTag) {
            WriteWord(static_cast<std::uint16_t>(index));
        } else {
            WriteWord(kBigObjectTag);
            WriteDword(index);
        }
        return;
    }
    const RuntimeClass& type = object->GetRuntimeClass();
    if (std::uint32_t index = indexOf(&type)) {
        if (index < kBigObjectTag) {
            WriteWord(static_cast<std::uint16_t>(kClassTag | index));
        } else {
            WriteWord(kBigObjectTag);
            WriteDword(kBigClassTag | index);
        }
    } else {
        std::string_view name = type.name;
        WriteWord(kNewClassTag);
        WriteWord(type.schema);
        WriteWord(static_cast<std::uint16_t>(name.size()));
        bytes_.append(name);
        stored_.emplace_back(&type, nextIndex());
    }
    stored_.emplace_back(object, nextIndex());
    object->Serialize(*this);
}

// --- loading ---------------------------------------------------------------------------------

void Archive::Need(std::size_t n) const {
    if (storing_) {
        throw ArchiveError("archive: reading from an archive that is being stored");
    }
    if (bytes_.size() - position_ < n) {
        throw ArchiveError("archive: the data ends at byte " + std::to_string(bytes_.size()) +
                           " where " + std::to_string(n) + " more were expected");
    }
}

std::uint8_t Archive::ReadByte() {
    Need(1);
    return static_cast<std::uint8_t>(bytes_[position_++]);
}

std::uint16_t Archive::ReadWord() {
    std::uint16_t low = ReadByte();
    return static_cast<std::uint16_t>(low | (ReadByte() << 8));
}

std::uint32_t Archive::ReadDword() {
    std::uint32_t low = ReadWord();
    return low | (static_cast<std::uint32_t>(ReadWord()) << 16);
}

std::int32_t Archive::ReadInt() {
    return static_cast<std::int32_t>(ReadDword());
}

std::string Archive::ReadString() {
    std::uint32_t length = ReadByte();
    if (length == 0xFF) {
        length = ReadWord();
        if (length == 0xFFFE) {
            throw ArchiveError("archive: wide-character texts are not supported");
        }
        if (length == 0xFFFF) {
            length = ReadDword();
        }
    }
    Need(length);
    std::string text = bytes_.substr(position_, length);
    position_ += length;
    return text;
}

std::uint32_t Archive::ReadCount() {
    std::uint32_t count = ReadWord();
    return count == 0xFFFF ? ReadDword() : count;
}

const RuntimeClass* Archive::ReadClass() {
    std::size_t at = position_;
    std::uint16_t tag = ReadWord();
    if (tag == kNullTag) {
        return nullptr;
    }
    std::uint32_t classIndex = 0;
    if (tag == kNewClassTag) {
        std::uint16_t schema = ReadWord();
        std::uint16_t length = ReadWord();
        Need(length);
        std::string name = bytes_.substr(position_, length);
        position_ += length;
        auto it = std::find_if(known_.begin(), known_.end(),
                               [&](const RuntimeClass* c) { return name == c->name; });
        if (it == known_.end()) {
            throw ArchiveError("archive: unknown class \"" + name + "\" at byte " +
                               std::to_string(at));
        }
        if ((*it)->schema != schema) {
            throw ArchiveError("archive: class " + name + " has schema " + std::to_string(schema) +
                               ", not " + std::to_string((*it)->schema));
        }
        loaded_.push_back(*it);
        return *it;
    }
    if (tag == kBigObjectTag) {
        std::uint32_t big = ReadDword();
        if ((big & kBigClassTag) == 0) {
            throw ArchiveError("archive: a second reference to an object at byte " +
                               std::to_string(at));
        }
        classIndex = big & ~kBigClassTag;
    } else if ((tag & kClassTag) != 0) {
        classIndex = tag & ~kClassTag;
    } else {
        throw ArchiveError("archive: a second reference to an object at byte " +
                           std::to_string(at));
    }
    if (classIndex >= loaded_.size() || loaded_[classIndex] == nullptr) {
        throw ArchiveError("archive: no class has index " + std::to_string(classIndex) +
                           " at byte " + std::to_string(at));
    }
    return loaded_[classIndex];
}

std::unique_ptr<CObject> Archive::ReadObject() {
    const RuntimeClass* type = ReadClass();
    if (type == nullptr) {
        return nullptr;
    }
    static thread_local int depth = 0;
    if (depth >= kMaxDepth) {
        throw ArchiveError("archive: objects are nested too deeply");
    }
    std::unique_ptr<CObject> object = type->create();
    loaded_.push_back(nullptr);  // the object's own index
    ++depth;
    try {
        object->Serialize(*this);
    } catch (...) {
        --depth;
        throw;
    }
    --depth;
    return object;
}

}  // namespace veilproxy
