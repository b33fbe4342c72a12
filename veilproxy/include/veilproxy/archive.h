// Serialisable objects and the archive that stores them, in the class library's archive
// format (all numbers little endian):
//
//   byte, 16-bit word, 32-bit number   as they are
//   text                               its length, then its bytes: a length below 255 as one
//                                      byte; else 0xFF and a 16-bit length below 0xFFFE; else
//                                      0xFF, 0xFFFF and a 32-bit length
//   count                              below 0xFFFF as a 16-bit word; else 0xFFFF and 32 bits
//   object pointer                     0x0000 for none; for an object of a class not yet in
//                                      the archive 0xFFFF, the class's schema (16 bits), the
//                                      length of its name (16 bits) and the name, then the
//                                      object; for a later object of a class already there
//                                      0x8000 | the class's index, then the object. Classes and
//                                      objects are numbered together from 1 in the order they
//                                      first appear.
//
// An object in the archive is the output of its class's Serialize.
#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace veilproxy {

class Archive;
class CObject;

// What the archive knows of a class: its name, schema number, and how to make an empty
// object of it when loading.
struct RuntimeClass {
    const char* name;
    std::uint16_t schema;
    std::unique_ptr<CObject> (*create)();
};

// The base of serialisable classes.
class CObject {
  public:
    virtual const RuntimeClass& GetRuntimeClass() const = 0;
    virtual ~CObject() = default;
    virtual void Serialize(Archive& archive) = 0;
};

// A damaged or foreign archive: what is wrong, where.
class ArchiveError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// An archive being stored into memory, or loaded from bytes. Loading throws ArchiveError
// when the bytes end early or do not fit what is read.
class Archive {
  public:
    // An archive to store into.
    Archive();
    // An archive to load from `bytes`; `classes` are the classes it may hold.
    Archive(std::string bytes, std::vector<const RuntimeClass*> classes);

    bool IsStoring() const { return storing_; }
    bool IsLoading() const { return !storing_; }
    // What has been stored.
    const std::string& Bytes() const { return bytes_; }
    // Loading: whether every byte has been read.
    bool AtEnd() const { return position_ == bytes_.size(); }

    void WriteByte(std::uint8_t value);
    void WriteWord(std::uint16_t value);
    void WriteDword(std::uint32_t value);
    void WriteInt(std::int32_t value);
    void WriteString(std::string_view text);
    void WriteCount(std::size_t count);
    // An object with its class, or the null tag.
    void WriteObject(CObject* object);

    std::uint8_t ReadByte();
    std::uint16_t ReadWord();
    std::uint32_t ReadDword();
    std::int32_t ReadInt();
    std::string ReadString();
    std::uint32_t ReadCount();
    // The next object (null for the null tag). An object's class must be one of the classes
    // given to the archive, with the same schema. A second reference to an object already
    // read is refused: every object read has one owner.
    std::unique_ptr<CObject> ReadObject();

  private:
    void Need(std::size_t n) const;
    const RuntimeClass* ReadClass();

    bool storing_;
    std::string bytes_;
    std::size_t position_ = 0;
    std::vector<const RuntimeClass*> known_;
    // Storing: the classes and objects written so far, with their index.
    std::vector<std::pair<const void*, std::uint32_t>> stored_;
    // Loading: index -> class (null for an object's index).
    std::vector<const RuntimeClass*> loaded_;
};

// Loads an object of class T from the archive; ArchiveError when another class is there.
template <class T>
std::unique_ptr<T> ReadObjectOf(Archive& archive, const RuntimeClass& expected) {
    std::unique_ptr<CObject> object = archive.ReadObject();
    if (object == nullptr) {
        return nullptr;
    }
    if (&object->GetRuntimeClass() != &expected) {
        throw ArchiveError(std::string("archive: a ") + expected.name + " was expected, not a " +
                           object->GetRuntimeClass().name);
    }
    return std::unique_ptr<T>(static_cast<T*>(object.release()));
}

}  // namespace veilproxy
