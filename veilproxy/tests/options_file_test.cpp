// Options.opt: its exact bytes, round trips, files of earlier runs, damaged files and saving.
#include "veilproxy/options_file.h"

#include <gtest/gtest.h>

#include "platform/atomic_file.h"
#include "platform/testing/temp_machine.h"

using namespace veilproxy;

namespace {

const std::string kFile = "C:\\Program Files\\Quorvane\\Anonymous Surfer\\Options.opt";

std::string Le32(std::uint32_t v) {
    std::string s;
    for (int i = 0; i < 4; ++i) {
        s += static_cast<char>(v >> (8 * i));
    }
    return s;
}

// A file as an earlier run left it: IE only, History and Cookies wiped, German, user-info
// removal on by default, and two sites.
std::string EarlierFile() {
    std::string b = Le32(1) + Le32(0) + Le32(0) + Le32(0) + Le32(1) + Le32(0) + Le32(0) +
                    Le32(0) + Le32(1) + "\x07" + "Deutsch" + Le32(1) + Le32(0) + Le32(1) +
                    Le32(1) + Le32(2);
    b += Le32(0) + "\x0b" + "ads.example" + Le32(1600000000) + Le32(12) + Le32(0) + Le32(0) +
         Le32(1) + Le32(0) + Le32(0) + Le32(0);
    b += Le32(1) + "\x09" + "a.example" + Le32(1600000100) + Le32(3) + Le32(1) + Le32(0) +
         Le32(0) + Le32(0) + Le32(0) + Le32(0);
    return b;
}

}  // namespace

TEST(OptionsFile, ReadsTheLayoutOfEarlierRunsAndWritesItBackByteForByte) {
    COptions options;
    std::vector<SiteRecord> sites;
    std::string error;
    ASSERT_TRUE(DecodeOptions(EarlierFile(), options, sites, error)) << error;
    EXPECT_EQ(options.InternetExplorer, 1);
    EXPECT_EQ(options.Netscape, 0);
    EXPECT_EQ(options.History, 1);
    EXPECT_EQ(options.Cookies, 1);
    EXPECT_EQ(options.language, "Deutsch");
    EXPECT_EQ(options.defaults.BlockPopups, 1);
    EXPECT_EQ(options.defaults.BlockImages, 1);
    // The user-info choice is held in all three of its copies.
    EXPECT_EQ(options.defaults.DropCookies, 1);
    EXPECT_EQ(options.defaults.DropCrossSiteReferer, 1);
    EXPECT_EQ(options.defaults.DropUserAgent, 1);
    ASSERT_EQ(sites.size(), 2u);
    EXPECT_EQ(sites[0].site, "ads.example");
    EXPECT_EQ(sites[0].lastAccess, 1600000000u);
    EXPECT_EQ(sites[0].hits, 12);
    EXPECT_EQ(sites[0].BlockWholeSite, 1);
    EXPECT_EQ(sites[1].hidden, 1);
    EXPECT_EQ(sites[1].followsDefaults, 1);
    EXPECT_EQ(EncodeOptions(options, sites), EarlierFile());
}

TEST(OptionsFile, LongTextsTakeTheLongerLengthPrefix) {
    SiteRecord site;
    site.site = std::string(300, 's');
    const std::string bytes = EncodeOptions(COptions(), {site});
    EXPECT_NE(bytes.find(std::string("\xFF\x2C\x01", 3) + std::string(300, 's')),
              std::string::npos);
    COptions options;
    std::vector<SiteRecord> sites;
    std::string error;
    ASSERT_TRUE(DecodeOptions(bytes, options, sites, error));
    EXPECT_EQ(sites, std::vector<SiteRecord>{site});
    EXPECT_EQ(options, COptions());
}

TEST(OptionsFile, RefusesEveryCutAndDamageAndKeepsWhatItHad) {
    const std::string good = EarlierFile();
    std::vector<std::string> damaged;
    for (std::size_t cut = 0; cut < good.size(); ++cut) {
        damaged.push_back(good.substr(0, cut));
    }
    damaged.push_back(good + "x");
    std::string hugeCount = good;
    hugeCount.replace(60, 4, Le32(0x7FFFFFFF));
    damaged.push_back(hugeCount);
    std::string negative = good;
    negative.replace(60, 4, Le32(0xFFFFFFFF));
    damaged.push_back(negative);
    std::string longName = good;
    longName.replace(68, 1, "\xFF\xFF\xFF\xFF\xFF\xFF\x7F");
    damaged.push_back(longName);
    for (const std::string& bytes : damaged) {
        COptions options;
        std::vector<SiteRecord> sites;
        std::string error;
        EXPECT_FALSE(DecodeOptions(bytes, options, sites, error)) << bytes.size();
        EXPECT_FALSE(error.empty());
        EXPECT_EQ(options, COptions());
        EXPECT_TRUE(sites.empty());
    }
}

TEST(OptionsFile, LoadsAndSavesOnTheMachine) {
    platform::testing::TempMachine machine;
    COptions options;
    CSiteList sites;
    EXPECT_EQ(LoadOptions(kFile, options, sites).status, LoadStatus::Missing);
    EXPECT_EQ(options, COptions());

    machine.writeFile(kFile, EarlierFile().substr(0, 40));
    LoadResult damaged = LoadOptions(kFile, options, sites);
    EXPECT_EQ(damaged.status, LoadStatus::Damaged);
    EXPECT_NE(damaged.error.find("Options.opt"), std::string::npos);
    EXPECT_EQ(options, COptions());
    EXPECT_EQ(sites.Size(), 0u);

    machine.writeFile(kFile, EarlierFile());
    ASSERT_EQ(LoadOptions(kFile, options, sites).status, LoadStatus::Loaded);
    ASSERT_EQ(sites.Size(), 2u);
    sites.Append(SiteRecord{0, "new.example", 1700000000, 1, 1, 0, 0, 0, 0, 0});
    EXPECT_EQ(SaveOptions(kFile, options, sites), "");

    // A save that cannot replace the file leaves the old one whole and says so.
    platform::setReplaceFault([](const std::filesystem::path&) {
        return std::make_error_code(std::errc::no_space_on_device);
    });
    sites.Clear();
    std::string error = SaveOptions(kFile, options, sites);
    platform::setReplaceFault(nullptr);
    EXPECT_NE(error.find("could not be saved"), std::string::npos);

    COptions again;
    CSiteList reread;
    ASSERT_EQ(LoadOptions(kFile, again, reread).status, LoadStatus::Loaded);
    EXPECT_EQ(again, options);
    ASSERT_EQ(reread.Size(), 3u);
    EXPECT_EQ(reread.Records()[2]->site, "new.example");
    EXPECT_EQ(reread.Records()[2]->lastAccess, 1700000000u);
}
