// A temporary machine and an application object as the browser proxy configuration sees it:
// its nine flags, the English texts, and the message boxes it showed.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "adsentry/browser_config_app.h"
#include "platform/registry.h"
#include "platform/testing/temp_machine.h"

namespace adsentry::testing {

struct ShownMessage {
    std::string text;
    std::string caption;
    unsigned style = 0;
};

class TestProxyApp : public CProxyConfigApp {
  public:
    BrowserProxyState state;
    std::vector<ShownMessage> messages;
    bool uninstall = false;

    BrowserProxyState& ProxyState() override { return state; }
    std::string GetLangString(std::string_view, std::string_view defaultText) const override {
        return std::string(defaultText);
    }
    std::string ProxyErrorTitle() const override { return "Quorvane Popup Killer"; }
    int ShowMessage(const std::string& text, const std::string& caption, unsigned style,
                    platform::ui::Window*) override {
        messages.push_back({text, caption, style});
        return 1;
    }
    bool IsUninstallHelper() const override { return uninstall; }
};

// The registry copy of one configured flag; -1 when it is missing.
inline int RegistryFlag(std::string_view name) {
    namespace reg = platform::registry;
    reg::Key key = reg::root(reg::Root::CurrentUser).open(kProxySettingKey);
    std::optional<std::uint32_t> value = key ? key.readDword(name) : std::nullopt;
    return value ? static_cast<int>(*value) : -1;
}

inline void SetRegistryFlag(std::string_view name, std::uint32_t value) {
    namespace reg = platform::registry;
    reg::root(reg::Root::CurrentUser).create(kProxySettingKey).setDword(name, value);
}

class ProxyConfigTest : public ::testing::Test {
  protected:
    explicit ProxyConfigTest(
        const platform::machine::OsVersion& os = platform::machine::versions::windowsXp())
        : machine_(os) {}

    platform::testing::TempMachine machine_;
    TestProxyApp app_;
};

}  // namespace adsentry::testing
