// Per-connection settings on a temporary machine: records as the system lays them out, the
// LAN's copy in Internet Settings, and records that cannot be changed.
#include "platform/inet_connections.h"

#include <gtest/gtest.h>

#include "platform/registry.h"
#include "platform/testing/browser_fixtures.h"
#include "platform/testing/temp_machine.h"

namespace inetconn = platform::inetconn;
namespace reg = platform::registry;
namespace fx = platform::testing;

namespace {

std::string bytesOf(const std::vector<std::uint8_t>& record) {
    return std::string(record.begin(), record.end());
}

TEST(InetConnections, RecordsReadAsTheFixtureLaysThemOut) {
    const auto bytes = bytesOf(fx::connectionRecord(3, "proxy:80", "<local>", "http://cfg/"));
    auto record = inetconn::parseRecord(bytes);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->flags, 3u);
    EXPECT_EQ(record->proxyServer, "proxy:80");
    EXPECT_EQ(record->proxyBypass, "<local>");
    EXPECT_EQ(record->autoConfigUrl, "http://cfg/");
    EXPECT_EQ(inetconn::renderRecord(*record), bytes);

    // Lengths that run past the end, and records cut short.
    std::string overlong = bytes;
    overlong[12] = '\x7f';
    EXPECT_FALSE(inetconn::parseRecord(overlong));
    EXPECT_FALSE(inetconn::parseRecord(bytes.substr(0, 11)));
    EXPECT_FALSE(inetconn::parseRecord(bytes.substr(0, 16 + 8 + 2)));
}

TEST(InetConnections, ADialUpConnectionKeepsWhatTheChangeDoesNotName) {
    fx::TempMachine machine;
    fx::writeInternetSettings(false, "lan.example:1");
    const auto before = fx::connectionRecord(8 | 1, "isp:3128", "*.isp", "http://isp/cfg");
    fx::writeConnectionRecord("My ISP", before);

    inetconn::Options set;
    set.flags = inetconn::flag::direct | inetconn::flag::proxy;
    set.proxyServer = "http=alias:8100";
    set.proxyBypass = "local";
    ASSERT_EQ(inetconn::setOptions("My ISP", set), reg::Status::Success);
    auto record = inetconn::readOptions("My ISP");
    ASSERT_TRUE(record);
    auto old = inetconn::parseRecord(bytesOf(before));
    EXPECT_EQ(record->counter, old->counter + 1);
    EXPECT_EQ(record->flags, 3u);
    EXPECT_EQ(record->proxyServer, "http=alias:8100");
    EXPECT_EQ(record->proxyBypass, "local");
    EXPECT_EQ(record->autoConfigUrl, "http://isp/cfg");
    EXPECT_EQ(record->detection, old->detection);
    // A dial-up connection leaves the LAN's values alone.
    reg::Key settings = reg::root(reg::Root::CurrentUser).open(inetconn::kInternetSettingsKey);
    EXPECT_EQ(settings.getDword("ProxyEnable"), 0u);
    EXPECT_EQ(settings.getString("ProxyServer"), "lan.example:1");
    EXPECT_FALSE(inetconn::readOptions(""));

    inetconn::Options reset;
    reset.flags = inetconn::flag::direct;
    ASSERT_EQ(inetconn::setOptions("My ISP", reset), reg::Status::Success);
    record = inetconn::readOptions("My ISP");
    EXPECT_EQ(record->flags, 1u);
    EXPECT_EQ(record->proxyServer, "http=alias:8100");
}

TEST(InetConnections, TheLanIsMirroredIntoInternetSettings) {
    fx::TempMachine machine;
    inetconn::Options set;
    set.flags = inetconn::flag::direct | inetconn::flag::proxy;
    set.proxyServer = "http=alias:8100";
    set.proxyBypass = "local";
    ASSERT_EQ(inetconn::setOptions("", set), reg::Status::Success);
    auto record = inetconn::readOptions("");
    ASSERT_TRUE(record);
    EXPECT_EQ(record->counter, 1u);
    EXPECT_EQ(bytesOf(fx::readConnectionRecord("DefaultConnectionSettings")),
              inetconn::renderRecord(*record));
    reg::Key settings = reg::root(reg::Root::CurrentUser).open(inetconn::kInternetSettingsKey);
    EXPECT_EQ(settings.getDword("ProxyEnable"), 1u);
    EXPECT_EQ(settings.getString("ProxyServer"), "http=alias:8100");
    EXPECT_EQ(settings.getString("ProxyOverride"), "local");

    inetconn::Options reset;
    reset.flags = inetconn::flag::direct;
    ASSERT_EQ(inetconn::setOptions("", reset), reg::Status::Success);
    EXPECT_EQ(settings.getDword("ProxyEnable"), 0u);
    EXPECT_EQ(settings.getString("ProxyServer"), "http=alias:8100");
}

TEST(InetConnections, RefusedChangesLeaveTheRecordAsItWas) {
    fx::TempMachine machine;
    fx::writeConnectionRecord("Broken", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 200, 0, 0, 0});
    inetconn::Options set;
    set.flags = inetconn::flag::proxy;
    EXPECT_EQ(inetconn::setOptions("Broken", set), reg::Status::InvalidParameter);
    EXPECT_EQ(fx::readConnectionRecord("Broken").size(), 16u);

    fx::writeConnectionRecord("My ISP", fx::connectionRecord(1, ""));
    const auto before = fx::readConnectionRecord("My ISP");
    reg::current().setReadOnly(reg::Root::CurrentUser, true);
    EXPECT_EQ(inetconn::setOptions("My ISP", set), reg::Status::AccessDenied);
    EXPECT_EQ(inetconn::setOptions("", set), reg::Status::AccessDenied);
    reg::current().setReadOnly(reg::Root::CurrentUser, false);
    EXPECT_EQ(fx::readConnectionRecord("My ISP"), before);
}

}  // namespace
