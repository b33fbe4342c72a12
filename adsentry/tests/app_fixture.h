// A temporary machine with the popup blocker installed in its program folder, an application
// object of that program whose traces the test reads, and a scripted host that answers its
// message boxes and dialogs.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "adsentry/app.h"
#include "adsentry/browser_state.h"
#include "adsentry/product.h"
#include "platform/registry.h"
#include "platform/testing/browser_fixtures.h"
#include "platform/testing/temp_machine.h"
#include "platform/testing/ui_test_support.h"
#include "platform/testing/user_input.h"
#include "platform/ui/resources.h"

namespace adsentry::testing {

inline constexpr const char* kProgramFolder = "C:\\Program Files\\Quorvane\\Popup Killer";

class AppTest : public uitest::UiTest {
  protected:
    platform::testing::TempMachine machine_;
    std::unique_ptr<CAdsentryApp> app_;
    std::vector<std::string> traces_;

    void SetUp() override {
        std::filesystem::create_directories(machine_.host(kProgramFolder));
        platform::registry::Key key = ProductKey();
        key.setString("Path", kProgramFolder);
        key.setString("Language", "English");
        key.setString("User Wav Path", File("PopUp.wav"));
        key.setString("Blocked Popups", "0");
        platform::ui::resources().setImageFolder(QV_ADSENTRY_DATA "/Bitmaps");
        MakeApp();
    }

    // A fresh application object of the program installed in kProgramFolder.
    CAdsentryApp& MakeApp() {
        app_ = std::make_unique<CAdsentryApp>(File("adsentry.exe"));
        app_->SetTraceHandler([this](const std::string& text) { traces_.push_back(text); });
        return *app_;
    }

    // The message boxes shown so far.
    std::vector<platform::ui::HostCall> Messages() const {
        return host_.callsOf(platform::ui::HostCall::Kind::MessageBox);
    }

    static std::string File(const std::string& name) {
        return std::string(kProgramFolder) + "\\" + name;
    }

    static platform::registry::Key ProductKey() {
        return platform::registry::root(platform::registry::Root::CurrentUser).create(kProductKey);
    }

    // Internet Explorer's LAN settings pointing at the blocker, as after the wizard's Set.
    static void PointInternetExplorerAtBlocker() {
        platform::testing::writeInternetSettings(true, kIEProxyServer);
        platform::registry::root(platform::registry::Root::CurrentUser)
            .create(kProxySettingKey)
            .setDword("Lan Is Configured", 1);
    }

    // The language file English.ini of the program with these lines after its section line.
    void WriteLanguage(const std::string& lines, const std::string& name = "English") {
        machine_.writeFile(File("Language\\" + name + ".ini"),
                          "[" + std::string(kSettingsSection) + "]\r\n" + lines);
    }
};

}  // namespace adsentry::testing
