// Names resolve through the machine's hosts file first: the desktop system's syntax, the
// file's place per OS version, and an edit taking effect at the next lookup.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "platform/hosts.h"
#include "platform/net.h"
#include "platform/testing/temp_machine.h"

namespace {

namespace net = platform::net;
namespace versions = platform::machine::versions;

constexpr std::uint32_t address(int a, int b, int c, int d) {
    return static_cast<std::uint32_t>(a) << 24 | static_cast<std::uint32_t>(b) << 16 |
           static_cast<std::uint32_t>(c) << 8 | static_cast<std::uint32_t>(d);
}

TEST(HostsTextTest, ReadsTheDesktopSyntax) {
    const std::string text =
        "# Copyright comment line\r\n"
        "127.0.0.1\tlocalhost\r\n"
        "  10.0.0.1   Ads.Example.COM  banner.example.com # two names and a comment\r\n"
        "10.0.0.2 ads.example.com\n"             // a later line does not override
        "#10.0.0.3 commented.example.com\n"
        "10.0.0.4#glued.example.com\n"           // the comment starts inside the first field
        "::1 ipv6.example.com\n"                 // not IPv4: skipped
        "example.org 10.0.0.5\n"                 // no address first: skipped
        "10.0.0.6\n"                             // an address without names
        "10.0.0.7 " + std::string(net::kMaxHostsName + 1, 'x') + " after.example.com\n"
        "\n"
        "10.0.0.8 last.example.com";             // the last line without a line end
    const net::HostsTable table = net::parseHostsText(text);
    const struct {
        const char* name;
        std::uint32_t address;
    } listed[] = {
        {"localhost", address(127, 0, 0, 1)},       {"ads.example.com", address(10, 0, 0, 1)},
        {"banner.example.com", address(10, 0, 0, 1)}, {"after.example.com", address(10, 0, 0, 7)},
        {"last.example.com", address(10, 0, 0, 8)},
    };
    for (const auto& l : listed) {
        SCOPED_TRACE(l.name);
        ASSERT_EQ(table.count(l.name), 1u);
        EXPECT_EQ(table.at(l.name), l.address);
    }
    EXPECT_EQ(table.size(), std::size(listed));
}

// The file where each OS family keeps it; the lookup ignores case, sees an edit at once and a
// name the file does not list goes to the resolver.
TEST(HostsFileTest, ResolvesThroughTheMachinesHostsFile) {
    const struct {
        platform::machine::OsVersion os;
        const char* file;
    } machines[] = {
        {versions::windowsXp(), "C:\\WINDOWS\\system32\\drivers\\etc\\hosts"},
        {versions::windows2000(), "C:\\WINNT\\system32\\drivers\\etc\\hosts"},
        {versions::windows98(), "C:\\WINDOWS\\hosts"},
    };
    for (const auto& m : machines) {
        SCOPED_TRACE(m.file);
        platform::testing::TempMachine machine(m.os);
        EXPECT_FALSE(net::lookupHostsFile("ads.example.test"));
        machine.writeFile(m.file, "127.0.0.1\tQuorvaneRevarIzivar\r\n10.1.2.3 ads.example.test\r\n");
        EXPECT_EQ(net::hostsFilePath(), machine.host(m.file));
        EXPECT_EQ(net::resolveIpv4("quorvanerevarizivar"), net::kLoopbackAddress);
        EXPECT_EQ(net::resolveIpv4("ADS.example.test"), address(10, 1, 2, 3));

        // The same size and, on a coarse clock, the same time: the file is still read anew.
        machine.writeFile(m.file, "127.0.0.1\tQuorvaneRevarIzivar\r\n127.0.0.1 ads.example.test\r\n");
        EXPECT_EQ(net::resolveIpv4("ads.example.test"), net::kLoopbackAddress);
        machine.writeFile(m.file, "# emptied\r\n");
        EXPECT_FALSE(net::lookupHostsFile("ads.example.test"));
        EXPECT_EQ(net::resolveIpv4("localhost"), net::kLoopbackAddress);
        net::clearLastError();
        EXPECT_FALSE(net::resolveIpv4("ads.example.invalid"));
        EXPECT_NE(net::lastError(), 0);
    }
}

}  // namespace
