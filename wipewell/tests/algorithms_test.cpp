#include "wipewell/algorithms.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "platform/registry.h"
#include "platform/testing/temp_machine.h"
#include "wipewell/shredder_app.h"

namespace wipewell {
namespace {

namespace reg = platform::registry;

reg::Key UserKey(std::string_view path) {
    return reg::root(reg::Root::CurrentUser).create(path);
}

// Writes a user algorithm the way another copy of the program (or a damaged one) left it.
void PutPass(const reg::Key& algorithm, int number, std::string_view write,
             std::vector<std::uint32_t> bytes = {}) {
    reg::Key pass = algorithm.create("Pass " + std::to_string(number));
    pass.setValue("write", reg::ValueType::String, write);
    if (write == "Pattern") {
        pass.setDword("Pattern Length", static_cast<std::uint32_t>(bytes.size()));
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            pass.setDword("Byte " + std::to_string(i), bytes[i]);
        }
    }
}

reg::Key PutAlgorithm(std::string_view name, std::string_view description, std::uint32_t passes) {
    reg::Key key = UserKey(std::string(kAlgorithmsKey) + "\\" + std::string(name));
    key.setString("Description", description);
    key.setDword("PassesCount", passes);
    return key;
}

std::vector<std::string> Names(const CShredderApp& app) {
    std::vector<std::string> names;
    for (const auto& a : app.m_Algorithms) {
        names.push_back(a->Name);
    }
    return names;
}

class AlgorithmsTest : public ::testing::Test {
  protected:
    platform::testing::TempMachine machine_;
    CShredderApp app_;
};

TEST_F(AlgorithmsTest, WithoutUserAlgorithmsTheListHoldsTheFiveBuiltIns) {
    app_.LoadAlgorithms();
    EXPECT_EQ(Names(app_),
              (std::vector<std::string>{"Quick Shred", "U.S. Standard, DoD 5220.22-M",
                                        "NAVSO P-5239-26 (RLL)", "NAVSO P-5239-26 (MFM)",
                                        "German Standard, VSITR"}));
    EXPECT_EQ(app_.m_nAlgorithmCount, 5);
    // Passes as kinds and pattern bytes, one string per algorithm.
    const std::vector<std::string> expected = {"P00", "R C R", "P01 P27FFFFFF R", "P01 P7FFFFFFF R",
                                               "P00 PFF P00 PFF P00 PFF PAA"};
    for (std::size_t i = 0; i < 5; ++i) {
        const ShredAlgorithm& a = *app_.m_Algorithms[i];
        EXPECT_FALSE(a.IsCustom);
        EXPECT_EQ(a.PassesCount, static_cast<int>(a.Passes.size()));
        std::string shape;
        for (const ShredPass& p : a.Passes) {
            if (!shape.empty()) {
                shape += ' ';
            }
            shape += p.Kind == pass_kind::kRandom ? "R" : p.Kind == pass_kind::kComplement ? "C" : "P";
            for (std::uint8_t b : p.Pattern) {
                shape += FormatPatternByte(b);
            }
        }
        EXPECT_EQ(shape, expected[i]) << a.Name;
    }
    const std::string& mfm = app_.m_Algorithms[3]->Description;
    EXPECT_TRUE(mfm.ends_with("encoding scheme. This algorithm implements MFM pattern."));
    EXPECT_NE(app_.m_Algorithms[2]->Description.find("\"Information Systems Security (INFOSEC) "
                                                     "Program Guidelines\""),
              std::string::npos);
}

TEST_F(AlgorithmsTest, UnreadableUserAlgorithmsAreLeftOutAndTheRestListed) {
    UserKey(kProductKey);
    // Keys enumerate in sorted order: A, B, C, D, E, F.
    reg::Key a = PutAlgorithm("A missing pass", "second pass gone", 3);
    PutPass(a, 0, "Random");
    PutPass(a, 2, "Random");
    reg::Key b = PutAlgorithm("B fine", "good one", 3);
    PutPass(b, 0, "Pattern", {0x11, 0x1FF, 0x33});
    PutPass(b, 1, "Complement");
    PutPass(b, 2, "Random");
    PutAlgorithm("C no passes", "empty", 0);
    reg::Key d = PutAlgorithm("D long description", std::string(200, 'x'), 0);
    reg::Key e = PutAlgorithm("E odd write", "unknown write text", 1);
    PutPass(e, 0, "random");
    reg::Key f = PutAlgorithm("F huge pattern", "damaged length", 1);
    f.create("Pass 0").setValue("write", reg::ValueType::String, "Pattern");
    f.create("Pass 0").setDword("Pattern Length", 0xFFFFFFFF);

    app_.LoadAlgorithms();
    ASSERT_EQ(Names(app_), (std::vector<std::string>{
                               "Quick Shred", "U.S. Standard, DoD 5220.22-M",
                               "NAVSO P-5239-26 (RLL)", "NAVSO P-5239-26 (MFM)",
                               "German Standard, VSITR", "B fine", "C no passes", "E odd write"}));
    const ShredAlgorithm& fine = *app_.m_Algorithms[5];
    EXPECT_TRUE(fine.IsCustom);
    EXPECT_EQ(fine.Description, "good one");
    ASSERT_EQ(fine.Passes.size(), 3u);
    EXPECT_EQ(fine.Passes[0].Pattern, (std::vector<std::uint8_t>{0x11, 0xFF, 0x33}));
    EXPECT_EQ(fine.Passes[1].Kind, pass_kind::kComplement);
    EXPECT_EQ(fine.Passes[2].Kind, pass_kind::kRandom);
    EXPECT_EQ(app_.m_Algorithms[6]->PassesCount, 0);
    // A pass with an unknown write text is written as zeros.
    EXPECT_EQ(FillOf(app_.m_Algorithms[7]->Passes[0]), PassFill::Pattern);
    EXPECT_TRUE(app_.m_Algorithms[7]->Passes[0].Pattern.empty());

    // A description of 199 characters still fits its buffer.
    d.setString("Description", std::string(199, 'y'));
    EXPECT_EQ(ReadCustomAlgorithms().size(), 4u);
}

TEST_F(AlgorithmsTest, SavedAlgorithmReadsBackAndAShorterVersionLeavesOldPassesBehind) {
    ShredAlgorithm algorithm;
    algorithm.Name = "Mine";
    algorithm.Description = "five passes";
    for (int i = 0; i < 5; ++i) {
        ShredPass pass;
        pass.Kind = i == 0 ? pass_kind::kPattern : i % 2 ? pass_kind::kRandom : pass_kind::kComplement;
        if (i == 0) {
            pass.Pattern = {0xBB, 0x12, 0xAA};
            pass.PatternLength = 3;
        }
        algorithm.Passes.push_back(pass);
    }
    algorithm.PassesCount = 5;
    EXPECT_FALSE(app_.SaveAlgorithm(algorithm)) << "the product key must exist first";

    UserKey(kProductKey);
    ASSERT_TRUE(app_.SaveAlgorithm(algorithm));
    reg::Key key = reg::root(reg::Root::CurrentUser).open(std::string(kAlgorithmsKey) + "\\Mine");
    reg::Value description;
    ASSERT_EQ(key.readValue("Description", description), reg::Status::Success);
    EXPECT_EQ(description.data, "five passes") << "stored without a terminating zero";
    reg::Value write;
    ASSERT_EQ(key.open("Pass 0").readValue("write", write), reg::Status::Success);
    EXPECT_EQ(write.data, "Pattern");
    EXPECT_EQ(key.open("Pass 0").readDword("Byte 2"), 0xAAu);

    algorithm.Passes.resize(2);
    algorithm.PassesCount = 2;
    ASSERT_TRUE(app_.SaveAlgorithm(algorithm));
    EXPECT_TRUE(key.open("Pass 4")) << "passes beyond the new count stay";
    auto read = ReadCustomAlgorithms();
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0]->PassesCount, 2);
    EXPECT_EQ(read[0]->Passes[0].Pattern, (std::vector<std::uint8_t>{0xBB, 0x12, 0xAA}));
    EXPECT_EQ(read[0]->Passes[1].Kind, pass_kind::kRandom);

    algorithm.Name = "with\\backslash";
    EXPECT_FALSE(app_.SaveAlgorithm(algorithm));
    EXPECT_EQ(ReadCustomAlgorithms().size(), 1u);
}

TEST_F(AlgorithmsTest, DeleteRemovesTheKeyOfExactlyThatNameWithItsPasses) {
    UserKey(kProductKey);
    PutPass(PutAlgorithm("Mine", "one", 1), 0, "Random");
    PutAlgorithm("Other", "kept", 0);
    EXPECT_EQ(DeleteCustomAlgorithm("MINE"), DeleteResult::NotFound);
    EXPECT_EQ(ReadCustomAlgorithms().size(), 2u);
    EXPECT_EQ(DeleteCustomAlgorithm("Mine"), DeleteResult::Deleted);
    auto left = ReadCustomAlgorithms();
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0]->Name, "Other");
    EXPECT_FALSE(reg::root(reg::Root::CurrentUser).open(std::string(kAlgorithmsKey) + "\\Mine"));
}

TEST(PassBufferTest, FillModes) {
    std::vector<std::uint8_t> buffer(kPassBufferSize, 0x5A);
    const std::uint8_t pattern[] = {0x11, 0x22, 0x33};
    FillPassBuffer(buffer.data(), PassFill::Pattern, pattern, 3);
    for (std::size_t i = 0; i < kPassBufferSize; ++i) {
        ASSERT_EQ(buffer[i], pattern[i % 3]) << i;
    }
    EXPECT_EQ(buffer[65535], 0x11);

    FillPassBuffer(buffer.data(), PassFill::Pattern, nullptr, 0);
    EXPECT_EQ(buffer, std::vector<std::uint8_t>(kPassBufferSize, 0));

    std::srand(42);
    FillPassBuffer(buffer.data(), PassFill::Random, nullptr, 0);
    const std::vector<std::uint8_t> random = buffer;
    std::srand(42);
    for (std::size_t i = 0; i < 16; ++i) {
        EXPECT_EQ(random[i], std::rand() & 0xFF);
    }
    FillPassBuffer(buffer.data(), PassFill::Complement, nullptr, 0);
    for (std::size_t i = 0; i < kPassBufferSize; ++i) {
        ASSERT_EQ(buffer[i], static_cast<std::uint8_t>(~random[i])) << i;
    }
}

TEST(PassBufferTest, PatternByteText) {
    const std::pair<int, const char*> cases[] = {
        {0, "00"}, {10, "0A"}, {39, "27"}, {127, "7F"}, {255, "FF"}};
    for (auto [byte, text] : cases) {
        EXPECT_EQ(FormatPatternByte(static_cast<std::uint8_t>(byte)), text);
    }
}

}  // namespace
}  // namespace wipewell
