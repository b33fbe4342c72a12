#include <gtest/gtest.h>

#include <cstring>

#include "veilproxy/archive.h"
#include "veilproxy/registry_key.h"

using veilproxy::Archive;
using veilproxy::ArchiveError;
using veilproxy::CRegistryKey;
using veilproxy::CRegistryValue;

namespace {

std::unique_ptr<CRegistryValue> MakeValue(std::string_view path, std::string_view name,
                                          std::uint32_t type, std::string_view data) {
    auto v = std::make_unique<CRegistryValue>();
    v->SetLocation(path, name);
    v->m_dwType = type;
    v->m_nSize = static_cast<int>(data.size());
    std::memcpy(v->m_Data.data(), data.data(), data.size());
    return v;
}

std::unique_ptr<CRegistryKey> Load(const std::string& bytes) {
    Archive in(bytes, veilproxy::RegistryArchiveClasses());
    auto key = veilproxy::ReadObjectOf<CRegistryKey>(in, CRegistryKey::kRuntimeClass);
    EXPECT_TRUE(in.AtEnd());
    return key;
}

std::string Hex(std::string_view bytes) {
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
    key.m_Values.push_back(MakeValue("HKCU\\S", "N", 4, std::string("\x07\0\0\0", 4)));
    key.m_Values.push_back(MakeValue("HKCU\\S", "M", 1, std::string("a\0", 2)));
    Archive out;
    out.WriteObject(&key);
    const std::string expected = std::string() +
                                 // new class CRegistryKey, schema 1
                                 "ffff"
                                 "0100"
                                 "0c00" +
                                 Hex("CRegistryKey") +
                                 // parent path, name
                                 "04" + Hex("HKCU") + "01" + Hex("S") +
                                 // no sub-key names; two values
                                 "0000"
                                 "0200" +
                                 // new class CRegistryValue, schema 1
                                 "ffff"
                                 "0100"
                                 "0e00" +
                                 Hex("CRegistryValue") +
                                 "04000000"
                                 "06" +
                                 Hex("HKCU\\S") + "01" + Hex("N") + "04000000" + "07000000" +
                                 // the same class again: index 3 (key class 1, key 2, class 3)
                                 "0380"
                                 "01000000"
                                 "06" +
                                 Hex("HKCU\\S") + "01" + Hex("M") +
                                 "02000000"
                                 "6100" +
                                 // no sub-keys
                                 "0000";
    EXPECT_EQ(Hex(out.Bytes()), expected);
}

TEST(RegistryArchive, KeysWithValuesAndSubKeysReadBack) {
    CRegistryKey key("HKEY_CURRENT_USER\\Software\\Veil");
    key.m_SubKeyNames = {"Sites", std::string(300, 's')};
    key.m_Values.push_back(MakeValue(key.GetPath(), "Blob", 3, std::string(1032, '\xAB')));
    key.m_Values.push_back(MakeValue(key.GetPath(), "", 1, std::string("x\0", 2)));
    auto child = std::make_unique<CRegistryKey>("HKEY_CURRENT_USER\\Software\\Veil\\Sites");
    child->m_Values.push_back(MakeValue(child->GetPath(), "Hits", 4, std::string(4, '\1')));
    child->m_SubKeys.push_back(std::make_unique<CRegistryKey>("HKCU\\Software\\Veil\\Sites\\a"));
    key.m_SubKeys.push_back(std::move(child));

    Archive out;
    out.WriteObject(&key);
    std::unique_ptr<CRegistryKey> copy = Load(out.Bytes());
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
    again.WriteObject(copy.get());
    EXPECT_EQ(again.Bytes(), out.Bytes());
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
        out.WriteString(std::string(c.length, 't'));
        EXPECT_EQ(Hex(out.Bytes().substr(0, c.prefix.size() / 2)), c.prefix) << c.length;
        Archive in(out.Bytes(), {});
        EXPECT_EQ(in.ReadString().size(), c.length);
        EXPECT_TRUE(in.AtEnd());
    }
    const Case counts[] = {{0, "0000"},
                           {0xFFFE, "feff"},
                           {0xFFFF,
                            "ffff"
                            "ffff0000"}};
    for (const Case& c : counts) {
        Archive out;
        out.WriteCount(c.length);
        EXPECT_EQ(Hex(out.Bytes()), c.prefix);
        Archive in(out.Bytes(), {});
        EXPECT_EQ(in.ReadCount(), c.length);
    }
}

TEST(Archive, DamagedArchivesAreRefusedWithAReason) {
    CRegistryKey key("HKCU\\Software");
    key.m_Values.push_back(MakeValue("HKCU\\Software", "v", 3, "abc"));
    Archive out;
    out.WriteObject(&key);
    const std::string good = out.Bytes();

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
    keyInValues.WriteString("HKCU");
    keyInValues.WriteString("X");
    keyInValues.WriteCount(0);
    keyInValues.WriteCount(1);
    CRegistryKey inner("HKCU\\Y");
    keyInValues.WriteObject(&inner);
    std::string keyAsValue = std::string("\xff\xff\x01\x00\x0c\x00", 6) + "CRegistryKey" +
                             keyInValues.Bytes() + std::string("\0\0", 2);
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
            Load(c.bytes);
            ADD_FAILURE() << c.what << ": no error";
        } catch (const ArchiveError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos)
                << c.what << ": " << e.what();
        }
    }
}

}  // namespace
