#include <gtest/gtest.h>

#include <cstring>

#include "veilproxy/archive.h"
#include "veilproxy/registry_key.h"

using veilproxy::Archive;
using veilproxy::ArchiveError;
using veilproxy::CRegistryKey;
using veilproxy::CRegistryValue;

namespace {

std::unique_ptr<CRegistryValue> makeValue(std::string_view path, std::string_view name,
                                          std::uint32_t type, std::string_view data) {
    auto v = std::make_unique<CRegistryValue>();
    v->SetLocation(path, name);
    v->m_dwType = type;
    v->m_nSize = static_cast<int>(data.size());
    std::memcpy(v->m_Data.data(), data.data(), data.size());
    return v;
}

std::unique_ptr<CRegistryKey> load(const std::string& bytes) {
    Archive in(bytes, veilproxy::RegistryArchiveClasses());
    auto key = veilproxy::readObjectOf<CRegistryKey>(in, CRegistryKey::kRuntimeClass);
    EXPECT_TRUE(in.atEnd());
    return key;
}

std::string hex(std::string_view bytes) {
    static const char kHex[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out += kHex[c >> 4];
        out += kHex[c & 15];
    }
    return out;
}

TEST(RegistryArchive, StoresInTheClassLibraryFormat) {
    CRegistryKey key("HKCU\\S");
    key.m_Values.push_back(makeValue("HKCU\\S", "N", 4, std::string("\x07\0\0\0", 4)));
    key.m_Values.push_back(makeValue("HKCU\\S", "M", 1, std::string("a\0", 2)));
    Archive out;
    out.writeObject(&key);
    const std::string expected = std::string() +
                                 // new class CRegistryKey, schema 1
                                 "ffff"
                                 "0100"
                                 "0c00" +
                                 hex("CRegistryKey") +
                                 // parent path, name
                                 "04" + hex("HKCU") + "01" + hex("S") +
                                 // no sub-key names; two values
                                 "0000"
                                 "0200" +
                                 // new class CRegistryValue, schema 1
                                 "ffff"
                                 "0100"
                                 "0e00" +
                                 hex("CRegistryValue") +
                                 "04000000"
                                 "06" +
                                 hex("HKCU\\S") + "01" + hex("N") + "04000000" + "07000000" +
                                 // the same class again: index 3 (key class 1, key 2, class 3)
                                 "0380"
                                 "01000000"
                                 "06" +
                                 hex("HKCU\\S") + "01" + hex("M") +
                                 "02000000"
                                 "6100" +
                                 // no sub-keys
                                 "0000";
    EXPECT_EQ(hex(out.bytes()), expected);
}

TEST(RegistryArchive, KeysWithValuesAndSubKeysReadBack) {
    CRegistryKey key("HKEY_CURRENT_USER\\Software\\Veil");
    key.m_SubKeyNames = {"Sites", std::string(300, 's')};
    key.m_Values.push_back(makeValue(key.GetPath(), "Blob", 3, std::string(1032, '\xAB')));
    key.m_Values.push_back(makeValue(key.GetPath(), "", 1, std::string("x\0", 2)));
    auto child = std::make_unique<CRegistryKey>("HKEY_CURRENT_USER\\Software\\Veil\\Sites");
    child->m_Values.push_back(makeValue(child->GetPath(), "Hits", 4, std::string(4, '\1')));
    child->m_SubKeys.push_back(std::make_unique<CRegistryKey>("HKCU\\Software\\Veil\\Sites\\a"));
    key.m_SubKeys.push_back(std::move(child));

    Archive out;
    out.writeObject(&key);
    std::unique_ptr<CRegistryKey> copy = load(out.bytes());
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->GetPath(), key.GetPath());
    EXPECT_EQ(copy->m_SubKeyNames, key.m_SubKeyNames);
    ASSERT_EQ(copy->m_Values.size(), 2u);
    EXPECT_EQ(copy->m_Values[0]->m_nSize, 1032);
    EXPECT_EQ(copy->m_Values[0]->m_Data[1031], 0xAB);
    EXPECT_EQ(copy->m_Values[1]->m_dwType, 1u);
    ASSERT_EQ(copy->m_SubKeys.size(), 1u);
    const CRegistryKey& sites = *copy->m_SubKeys[0];
    EXPECT_EQ(sites.m_strName, "Sites");
    ASSERT_EQ(sites.m_Values.size(), 1u);
    EXPECT_EQ(sites.m_Values[0]->GetName(), "Hits");
    ASSERT_EQ(sites.m_SubKeys.size(), 1u);
    EXPECT_EQ(sites.m_SubKeys[0]->m_strName, "a");

    Archive again;
    again.writeObject(copy.get());
    EXPECT_EQ(again.bytes(), out.bytes());
}

TEST(Archive, LengthsAndCountsGrowTheirPrefix) {
    struct Case {
        std::size_t length;
        std::string prefix;
    };
    const Case texts[] = {
        {0, "00"},
        {254, "fe"},
        {255, "ffff00"},
        {0xFFFD, "fffdff"},
        {0xFFFE,
         "ffffff"
         "feff0000"},
    };
    for (const Case& c : texts) {
        Archive out;
        out.writeString(std::string(c.length, 't'));
        EXPECT_EQ(hex(out.bytes().substr(0, c.prefix.size() / 2)), c.prefix) << c.length;
        Archive in(out.bytes(), {});
        EXPECT_EQ(in.readString().size(), c.length);
        EXPECT_TRUE(in.atEnd());
    }
    const Case counts[] = {{0, "0000"},
                           {0xFFFE, "feff"},
                           {0xFFFF,
                            "ffff"
                            "ffff0000"}};
    for (const Case& c : counts) {
        Archive out;
        out.writeCount(c.length);
        EXPECT_EQ(hex(out.bytes()), c.prefix);
        Archive in(out.bytes(), {});
        EXPECT_EQ(in.readCount(), c.length);
    }
}

TEST(Archive, DamagedArchivesAreRefusedWithAReason) {
    CRegistryKey key("HKCU\\Software");
    key.m_Values.push_back(makeValue("HKCU\\Software", "v", 3, "abc"));
    Archive out;
    out.writeObject(&key);
    const std::string good = out.bytes();

    std::string wrongSchema = good;
    wrongSchema[2] = 2;
    std::string unknownClass = good;
    unknownClass[6] = 'X';
    // The value's size field (after type, path and name) claims 2000 bytes.
    std::string tooLarge = good;
    std::size_t sizeAt = good.find("\x01v") + 2;
    tooLarge.replace(sizeAt, 4, std::string("\xd0\x07\0\0", 4));
    // A key's value array holding a key.
    Archive keyInValues;
    keyInValues.writeString("HKCU");
    keyInValues.writeString("X");
    keyInValues.writeCount(0);
    keyInValues.writeCount(1);
    CRegistryKey inner("HKCU\\Y");
    keyInValues.writeObject(&inner);
    std::string keyAsValue = std::string("\xff\xff\x01\x00\x0c\x00", 6) + "CRegistryKey" +
                             keyInValues.bytes() + std::string("\0\0", 2);
    // Sub-keys nested a thousand deep.
    std::string deep;
    for (int i = 0; i < 1000; ++i) {
        deep += i == 0 ? std::string("\xff\xff\x01\x00\x0c\x00", 6) + "CRegistryKey"
                       : std::string("\x01\x80", 2);
        deep += std::string("\0\0\0\0\0\0\x01\x00", 8);  // two empty texts, no names or values
    }

    struct Case {
        const char* what;
        std::string bytes;
        const char* message;
    };
    const Case cases[] = {
        {"empty", "", "the data ends"},
        {"cut short", good.substr(0, good.size() - 3), "the data ends"},
        {"wrong schema", wrongSchema, "has schema 2, not 1"},
        {"unknown class", unknownClass, "unknown class"},
        {"oversized value", tooLarge, "does not fit its buffer"},
        {"object reference", std::string("\x01\x00", 2), "second reference"},
        {"class index unknown", std::string("\x05\x80", 2), "no class has index 5"},
        {"key among values", keyAsValue, "a CRegistryValue was expected"},
        {"wide text", std::string("\xff\xff\x01\x00\x0c\x00", 6) + "CRegistryKey\xff\xfe\xff",
         "wide-character"},
        {"nested too deep", deep, "nested too deeply"},
    };
    for (const Case& c : cases) {
        try {
            load(c.bytes);
            ADD_FAILURE() << c.what << ": no error";
        } catch (const ArchiveError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos)
                << c.what << ": " << e.what();
        }
    }
}

}  // namespace
