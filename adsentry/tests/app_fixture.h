// A temporary machine with the popup blocker installed in its program folder, and an
// application object of that program whose messages and traces the test reads.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "adsentry/app.h"
#include "adsentry/product.h"
#include "platform/registry.h"
#include "platform/testing/temp_machine.h"

namespace adsentry::testing {

inline constexpr const char* kProgramFolder = "C:\\Program Files\\Quorvane\\Popup Killer";

struct Message {
    std::string text;
    std::string caption;
    unsigned style = 0;
};

class AppTest : public ::testing::Test {
  protected:
    platform::testing::TempMachine machine;
    std::unique_ptr<CAdsentryApp> app;
    std::vector<Message> messages;
    std::vector<std::string> traces;

    void SetUp() override {
        std::filesystem::create_directories(machine.host(kProgramFolder));
        platform::registry::Key key = productKey();
        key.setString("Path", kProgramFolder);
        key.setString("Language", "English");
        key.setString("User Wav Path", file("PopUp.wav"));
        key.setString("Blocked Popups", "0");
        makeApp();
    }

    // A fresh application object of the program installed in kProgramFolder.
    CAdsentryApp& makeApp() {
        app = std::make_unique<CAdsentryApp>(file("adsentry.exe"));
        app->SetMessageHandler(
            [this](const std::string& text, const std::string& caption, unsigned style) {
                messages.push_back({text, caption, style});
                return kIdOk;
            });
        app->SetTraceHandler([this](const std::string& text) { traces.push_back(text); });
        return *app;
    }

    static std::string file(const std::string& name) {
        return std::string(kProgramFolder) + "\\" + name;
    }

    static platform::registry::Key productKey() {
        return platform::registry::root(platform::registry::Root::CurrentUser).create(kProductKey);
    }

    // The language file English.ini of the program with these lines after its section line.
    void writeLanguage(const std::string& lines, const std::string& name = "English") {
        machine.writeFile(file("Language\\" + name + ".ini"),
                          "[" + std::string(kSettingsSection) + "]\r\n" + lines);
    }
};

}  // namespace adsentry::testing
