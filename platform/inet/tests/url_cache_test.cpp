#include "platform/url_cache.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/atomic_file.h"
#include "platform/testing/temp_machine.h"

namespace {

namespace inet = platform::inet;
using platform::testing::TempMachine;

TEST(UrlCacheIndex, EntriesSurviveTheTextWithEveryByteOfTheirNames) {
    std::vector<inet::CacheEntry> entries = {
        {"http://a.example/x?q=1%2", "C:\\T\\x[1].htm", inet::cacheentry::kNormal, 12, 1700000000,
         3},
        {"Cookie:tester@a.example/\tpath\r\n", "C:\\C\\tester@a[1].txt",
         inet::cacheentry::kNormal | inet::cacheentry::kCookie, 0, 0, 0},
        {"Visited: tester@http://a.example/", "", inet::cacheentry::kHistory, 0, 4294967295u,
         4294967295u},
    };
    std::vector<inet::CacheEntry> back;
    std::string error;
    ASSERT_TRUE(inet::parseCacheIndex(inet::formatCacheIndex(entries), back, error)) << error;
    EXPECT_EQ(back, entries);
}

TEST(UrlCacheIndex, DamagedTextIsRefusedWithTheLineAndLeavesTheEntries) {
    const std::string header = "QVURLCACHE 1\n";
    const struct {
        std::string text;
        std::string expected;
    } cases[] = {
        {"", "line 1"},
        {"QVURLCACHE 2\n", "line 1"},
        {header + "00000001\t0\t0\t0\thttp://a/\t\n00000001\t0\t0\t0\thttp://b/", "line 3"},
        {header + "0001\t0\t0\t0\thttp://a/\t\n", "line 2: the type"},
        {header + "00000001\t-1\t0\t0\thttp://a/\t\n", "line 2: size"},
        {header + "00000001\t0\t4294967296\t0\thttp://a/\t\n", "line 2: size"},
        {header + "00000001\t0\t0\t0\t\t\n", "line 2: the URL"},
        {header + "00000001\t0\t0\t0\thttp://a/%4\t\n", "line 2: the URL"},
        {header + "00000001\t0\t0\t0\thttp://a/%zz\t\n", "line 2: the URL"},
        {header + "00000001\t0\t0\t0\thttp://a/\n", "line 2: an entry has six fields"},
        {header + "00000001\t0\t0\t0\thttp://a/\t" + std::string(300, 'x') + "\n",
         "line 2: the local file"},
    };
    for (const auto& c : cases) {
        std::vector<inet::CacheEntry> entries(1);
        entries[0].url = "kept";
        std::string error;
        EXPECT_FALSE(inet::parseCacheIndex(c.text, entries, error)) << c.text;
        EXPECT_NE(error.find(c.expected), std::string::npos) << c.text << " -> " << error;
        EXPECT_EQ(entries.size(), 1u);
        EXPECT_EQ(entries[0].url, "kept");
    }
}

TEST(UrlCache, ABrowserFillsTheCacheAndPatternsPickTheKinds) {
    TempMachine machine;
    const inet::CacheEntry page = inet::commitPage("http://www.Example.com/img/logo.gif", "GIF89a");
    const inet::CacheEntry cookie = inet::commitCookie("www.example.com", "/", "id\n42\n");
    const inet::CacheEntry visit = inet::commitVisit("http://www.example.com/");

    EXPECT_EQ(machine.readFile(page.localFile), "GIF89a");
    EXPECT_NE(page.localFile.find("\\Temporary Internet Files\\Content.IE5\\"), std::string::npos);
    EXPECT_NE(page.localFile.find("\\logo[1].gif"), std::string::npos);
    EXPECT_EQ(cookie.url, "Cookie:tester@www.example.com/");
    EXPECT_NE(cookie.localFile.find("\\Cookies\\tester@example.com[1].txt"), std::string::npos);
    EXPECT_EQ(visit.url, "Visited: tester@http://www.example.com/");

    EXPECT_EQ(inet::cacheEntries().size(), 3u);
    ASSERT_EQ(inet::cacheEntries("cookie:").size(), 1u);
    EXPECT_EQ(inet::cacheEntries("cookie:")[0], cookie);
    ASSERT_EQ(inet::cacheEntries("visited:").size(), 1u);
    EXPECT_EQ(inet::cacheEntries("visited:")[0], visit);

    // The same URL again replaces its entry; a second file of the same name is numbered on.
    const inet::CacheEntry again = inet::commitPage("http://www.Example.com/img/logo.gif", "GIF2");
    EXPECT_NE(again.localFile.find("\\logo[2].gif"), std::string::npos);
    EXPECT_EQ(inet::cacheEntries().size(), 3u);
}

TEST(UrlCache, DeletingAnEntryDeletesItsFileButNothingOutsideTheCacheFolders) {
    TempMachine machine;
    const inet::CacheEntry page = inet::commitPage("http://a.example/p.htm", "page");
    EXPECT_EQ(inet::deleteCacheEntry(page.url), inet::CacheStatus::Success);
    EXPECT_FALSE(std::filesystem::exists(machine.host(page.localFile)));
    EXPECT_EQ(inet::deleteCacheEntry(page.url), inet::CacheStatus::NotFound);

    // An index that names a file elsewhere (or reaches out through a link) loses the entry,
    // and the file stays.
    machine.writeFile("C:\\precious.txt", "keep");
    const std::string cache =
        machine.machine().knownFolder(platform::machine::KnownFolder::InternetCache);
    std::filesystem::create_directories(machine.host(cache + "\\Content.IE5"));
    std::filesystem::create_directory_symlink(machine.host("C:\\"),
                                              machine.host(cache + "\\Content.IE5") / "out");
    for (const std::string& file : {std::string("C:\\precious.txt"),
                                    cache + "\\..\\..\\..\\..\\precious.txt",
                                    cache + "\\Content.IE5\\out\\precious.txt"}) {
        inet::CacheEntry planted;
        planted.url = "http://planted/";
        planted.localFile = file;
        ASSERT_EQ(inet::addCacheEntry(planted), inet::CacheStatus::Success);
        EXPECT_EQ(inet::deleteCacheEntry(planted.url), inet::CacheStatus::Success);
        EXPECT_EQ(machine.readFile("C:\\precious.txt"), "keep") << file;
    }
}

TEST(UrlCache, ClearHistoryTakesOnlyHistoryEntries) {
    TempMachine machine;
    inet::commitPage("http://a.example/", "x");
    inet::commitCookie("a.example", "/", "c");
    inet::commitVisit("http://a.example/");
    inet::commitVisit("http://b.example/");
    EXPECT_EQ(inet::clearHistory(), 2u);
    EXPECT_TRUE(inet::cacheEntries("visited:").empty());
    EXPECT_EQ(inet::cacheEntries().size(), 2u);
}

TEST(UrlCache, ADamagedIndexIsNeitherListedNorOverwritten) {
    TempMachine machine;
    inet::commitVisit("http://a.example/");
    ASSERT_FALSE(platform::replaceFile(inet::cacheIndexFile(), "QVURLCACHE 1\ngarbage\n"));
    inet::CacheStatus status = inet::CacheStatus::Success;
    EXPECT_TRUE(inet::cacheEntries({}, &status).empty());
    EXPECT_EQ(status, inet::CacheStatus::Damaged);
    EXPECT_EQ(inet::commitVisit("http://b.example/").url, "Visited: tester@http://b.example/");
    std::string bytes;
    std::error_code ec;
    ASSERT_TRUE(platform::readFile(inet::cacheIndexFile(), bytes, ec));
    EXPECT_EQ(bytes, "QVURLCACHE 1\ngarbage\n");
}

TEST(UrlCacheFind, AnEntryThatDoesNotFitReportsItsSizeAndStaysNext) {
    TempMachine machine;
    inet::commitVisit("http://a.example/");
    inet::commitVisit("http://b.example/" + std::string(5000, 'x'));
    inet::CacheFind find;
    inet::CacheEntry entry;
    std::size_t size = 4096;
    ASSERT_EQ(find.first({}, entry, size), inet::CacheFind::Result::Found);
    EXPECT_EQ(entry.url, "Visited: tester@http://a.example/");
    ASSERT_EQ(find.next(entry, size), inet::CacheFind::Result::InsufficientBuffer);
    EXPECT_GT(size, 5000u);
    ASSERT_EQ(find.next(entry, size), inet::CacheFind::Result::Found);
    EXPECT_EQ(entry.url.size(), 16u + 17u + 5000u);
    EXPECT_EQ(find.next(entry, size), inet::CacheFind::Result::NoMoreItems);
    find.close();
    EXPECT_EQ(find.next(entry, size), inet::CacheFind::Result::Failed);
}

}  // namespace
