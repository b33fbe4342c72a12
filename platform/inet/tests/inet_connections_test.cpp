// Per-connection settings on a temporary machine: records as the system lays them out, the
// LAN's copy in Internet Settings, and records that cannot be changed.
#include "platform/inet_connections.h"

#include <gtest/gtest.h>

#include "platform/registry.h"
#include "platform/testing/browser_fixtures.h"
#include "platform/testing/temp_machine.h"

namespace inet = platform::inet;
namespace reg = platform::registry;
namespace fx = platform::testing;

namespace {

std::string bytesOf(const std::vector<std::uint8_t>& record) {
    return std::string(record.begin(), record.end());
}

TEST(InetConnections, RecordsReadAsTheFixtureLaysThemOut) {
    const auto bytes = bytesOf(fx::connectionRecord(3, "proxy:80", "<local>", "http://cfg/"));
    auto record = inet::parseConnectionRecord(bytes);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->flags, 3u);
    EXPECT_EQ(record->proxyServer, "proxy:80");
    EXPECT_EQ(record->proxyBypass, "<local>");
    EXPECT_EQ(record->autoConfigUrl, "http://cfg/");
    // Formatting must give back every byte, including the tail after the three texts that the
    // parser does not interpret.
    EXPECT_EQ(inet::formatConnectionRecord(*record), bytes);

    // Lengths that run past the end, and records cut short.
    std::string overlong = bytes;
    // Byte 12 is the lowest byte of the proxy server's length; changing it from 8 to 127 makes the
    // text run past the end of the record.
    overlong[12] = '\x7f';
    EXPECT_FALSE(inet::parseConnectionRecord(overlong));
    // Eleven bytes are one short of the three leading numbers.
    EXPECT_FALSE(inet::parseConnectionRecord(bytes.substr(0, 11)));
    // The proxy server's text ends at 16 + 8 = 24, so two more bytes leave only half of the next
    // length.
    EXPECT_FALSE(inet::parseConnectionRecord(bytes.substr(0, 16 + 8 + 2)));
}

TEST(InetConnections, ADialUpConnectionKeepsWhatTheChangeDoesNotName) {
    fx::TempMachine machine;
    // Gives the LAN values that differ from those set below, so a stray write to them would show
    // up.
    fx::writeInternetSettings(false, "lan.example:1");
    // The flags start as 9 and must end as 3, which shows that new flags replace the old ones
    // instead of being added to them.
    const auto before = fx::connectionRecord(8 | 1, "isp:3128", "*.isp", "http://isp/cfg");
    fx::writeConnectionRecord("My ISP", before);

    inet::ConnectionOptions set;
    set.flags = inet::proxytype::kDirect | inet::proxytype::kProxy;
    set.proxyServer = "http=alias:8100";
    set.proxyBypass = "local";
    ASSERT_EQ(inet::setConnectionOptions("My ISP", set), reg::Status::Success);
    auto record = inet::connectionOptions("My ISP");
    ASSERT_TRUE(record);
    auto old = inet::parseConnectionRecord(bytesOf(before));
    EXPECT_EQ(record->counter, old->counter + 1);
    EXPECT_EQ(record->flags, 3u);
    EXPECT_EQ(record->proxyServer, "http=alias:8100");
    EXPECT_EQ(record->proxyBypass, "local");
    // The options name no configuration URL, so this one must come from the old record, just like
    // the detection bytes.
    EXPECT_EQ(record->autoConfigUrl, "http://isp/cfg");
    EXPECT_EQ(record->detection, old->detection);
    // A dial-up connection leaves the LAN's values alone.
    reg::Key settings = reg::root(reg::Root::CurrentUser).open(inet::kInternetSettingsKey);
    EXPECT_EQ(settings.getDword("ProxyEnable"), 0u);
    EXPECT_EQ(settings.getString("ProxyServer"), "lan.example:1");
    // No LAN record was written at the start, and changing the dial-up connection must not create
    // one.
    EXPECT_FALSE(inet::connectionOptions(""));

    inet::ConnectionOptions reset;
    // Only the flags are set, so the proxy is switched off while its address stays in the record
    // for later use.
    reset.flags = inet::proxytype::kDirect;
    ASSERT_EQ(inet::setConnectionOptions("My ISP", reset), reg::Status::Success);
    record = inet::connectionOptions("My ISP");
    EXPECT_EQ(record->flags, 1u);
    EXPECT_EQ(record->proxyServer, "http=alias:8100");
}

TEST(InetConnections, TheLanIsMirroredIntoInternetSettings) {
    fx::TempMachine machine;
    inet::ConnectionOptions set;
    set.flags = inet::proxytype::kDirect | inet::proxytype::kProxy;
    set.proxyServer = "http=alias:8100";
    set.proxyBypass = "local";
    // The fresh machine has no LAN record, so the change starts from a default one and its counter
    // goes from 0 to 1.
    ASSERT_EQ(inet::setConnectionOptions("", set), reg::Status::Success);
    auto record = inet::connectionOptions("");
    ASSERT_TRUE(record);
    EXPECT_EQ(record->counter, 1u);
    // Reads the raw value by its registry name, which ties the empty connection name to that value
    // and not just to itself.
    EXPECT_EQ(bytesOf(fx::readConnectionRecord("DefaultConnectionSettings")),
              inet::formatConnectionRecord(*record));
    reg::Key settings = reg::root(reg::Root::CurrentUser).open(inet::kInternetSettingsKey);
    EXPECT_EQ(settings.getDword("ProxyEnable"), 1u);
    EXPECT_EQ(settings.getString("ProxyServer"), "http=alias:8100");
    EXPECT_EQ(settings.getString("ProxyOverride"), "local");

    inet::ConnectionOptions reset;
    reset.flags = inet::proxytype::kDirect;
    ASSERT_EQ(inet::setConnectionOptions("", reset), reg::Status::Success);
    // The key opened before the reset is used again and must show the new value. The server's name
    // remains because these options do not carry one.
    EXPECT_EQ(settings.getDword("ProxyEnable"), 0u);
    EXPECT_EQ(settings.getString("ProxyServer"), "http=alias:8100");
}

TEST(InetConnections, RefusedChangesLeaveTheRecordAsItWas) {
    fx::TempMachine machine;
    // Twelve bytes fill the three numbers, then comes a length of 200 with no text behind it, so
    // the record cannot be parsed.
    fx::writeConnectionRecord("Broken", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 200, 0, 0, 0});
    inet::ConnectionOptions set;
    set.flags = inet::proxytype::kProxy;
    EXPECT_EQ(inet::setConnectionOptions("Broken", set), reg::Status::InvalidParameter);
    // Still the 16 bytes written above; a default record in its place would have a different
    // layout.
    EXPECT_EQ(fx::readConnectionRecord("Broken").size(), 16u);

    fx::writeConnectionRecord("My ISP", fx::connectionRecord(1, ""));
    const auto before = fx::readConnectionRecord("My ISP");
    // With the root read-only, both the named connection and the LAN must report the refusal to
    // the caller.
    reg::current().setReadOnly(reg::Root::CurrentUser, true);
    EXPECT_EQ(inet::setConnectionOptions("My ISP", set), reg::Status::AccessDenied);
    EXPECT_EQ(inet::setConnectionOptions("", set), reg::Status::AccessDenied);
    reg::current().setReadOnly(reg::Root::CurrentUser, false);
    // Compares all bytes, so a raised counter would be noticed even if the settings themselves
    // were unchanged.
    EXPECT_EQ(fx::readConnectionRecord("My ISP"), before);
}

}  // namespace
