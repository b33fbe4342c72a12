// The history cleaner records each call with the parameters it saw, and empties the kinds
// of the user's URL cache its switches ask for.
#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>

#include "platform/purgelib.h"
#include "platform/testing/temp_machine.h"
#include "platform/url_cache.h"

namespace purgelib = platform::purgelib;
namespace inet = platform::inet;

namespace {

TEST(Purgelib, RecordsTheKindAndSwitchesOfEachCall) {
    // The record is process-wide, so calls logged by an earlier test would otherwise shift the
    // indexes checked below.
    purgelib::clearCalls();
    purgelib::CPurgewellModule module;
    purgelib::CPurgewellParamters parameters;
    // Callers write these fields by byte offset, so a change to the reserved arrays must not move
    // them: 28 + 4 + 97 = 129.
    EXPECT_EQ(offsetof(purgelib::CPurgewellParamters, m_browserKind), 28u);
    EXPECT_EQ(offsetof(purgelib::CPurgewellParamters, m_switches), 129u);
    module.Scan();  // no parameter object yet
    module.m_pParameters = &parameters;
    parameters.m_browserKind = 4;
    parameters.m_switches[0] = parameters.m_switches[2] = 1;
    module.Scan();
    module.DeleteOperaRedundantEntries();

    const auto calls = purgelib::calls();
    // ASSERT stops the test here on a wrong count, before the indexes below could run past the
    // end.
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].browserKind, -1);
    EXPECT_EQ(calls[1].method, purgelib::Call::Method::Scan);
    EXPECT_EQ(calls[1].browserKind, 4);
    EXPECT_EQ(calls[2].method, purgelib::Call::Method::DeleteOperaRedundantEntries);
    EXPECT_EQ(calls[2].switches[0], 1);
    EXPECT_EQ(calls[2].switches[1], 0);
    EXPECT_EQ(calls[2].switches[2], 1);
    // The three calls ran one after another on one thread, so no two overlapped.
    EXPECT_EQ(purgelib::mostAtOnce(), 1);
}

// Each run over a cache holding two history entries, a cookie and a cached page: Scan counts
// what the switches ask for and the delete call removes those entries and their files.
TEST(Purgelib, EmptiesTheKindsOfTheUrlCacheItIsAskedFor) {
    // The found column follows from the entries made below, two visits, one cookie and one page:
    // history only gives 2, cookies with files give 1 + 1 = 2, and all three give 4. Kind 2 finds
    // 0 although each switch is set.
    const struct {
        const char* what;
        std::int32_t kind;
        std::uint8_t history, cookies, files;
        std::size_t found;
        bool historyLeft, cookieLeft, pageLeft;
    } cases[] = {
        {"everything, as the popup blocker asks", 1, 1, 1, 1, 4, false, false, false},
        {"history only", 1, 1, 0, 0, 2, false, true, true},
        {"cookies and temporary files", 1, 0, 1, 1, 2, true, false, false},
        {"nothing asked", 1, 0, 0, 0, 0, true, true, true},
        {"a Netscape profile: not Internet Explorer's cache", 2, 1, 1, 1, 0, true, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new machine for each case keeps one case's deletions out of the next.
        platform::testing::TempMachine machine;
        inet::commitVisit("http://example.com/");
        inet::commitVisit("http://example.com/news");
        const auto cookie = inet::commitCookie("www.example.com", "/", "id\n42\n");
        const auto page = inet::commitPage("http://example.com/index.html", "<html></html>");

        purgelib::CPurgewellModule module;
        purgelib::CPurgewellParamters parameters;
        parameters.m_browserKind = c.kind;
        parameters.m_switches[0] = c.history;
        parameters.m_switches[1] = c.cookies;
        parameters.m_switches[2] = c.files;
        module.m_pParameters = &parameters;
        module.Scan();
        EXPECT_EQ(module.m_found, static_cast<std::int32_t>(c.found));
        EXPECT_EQ(inet::cacheEntries().size(), 4u);  // a scan removes nothing
        // Runs on the same parameters as the scan, so what is left afterwards shows which kinds
        // the switches selected.
        module.DeleteReduandantEntries();

        std::size_t history = 0;
        // Only entries without a local file are counted as history here; the cookie and the page
        // are looked up by their own prefixes.
        for (const auto& e : inet::cacheEntries("Visited:")) {
            history += e.localFile.empty() ? 1 : 0;
        }
        EXPECT_EQ(history, c.historyLeft ? 2u : 0u);
        EXPECT_EQ(inet::cacheEntries("Cookie:").size(), c.cookieLeft ? 1u : 0u);
        EXPECT_EQ(inet::cacheEntries("http://").size(), c.pageLeft ? 1u : 0u);
        // The cache index and the disk are checked separately, since an entry could vanish from
        // the index while its file stays behind.
        EXPECT_EQ(std::filesystem::exists(machine.host(cookie.localFile)), c.cookieLeft);
        EXPECT_EQ(std::filesystem::exists(machine.host(page.localFile)), c.pageLeft);
    }
}

}  // namespace
