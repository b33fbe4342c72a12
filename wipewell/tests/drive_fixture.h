// A machine whose drive E: is a disk image (disk_images.h), with the shredder's application
// object set up for it.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "../engine/tests/disk_images.h"
#include "platform/fs.h"
#include "platform/testing/scripted_host.h"
#include "platform/testing/temp_machine.h"
#include "platform/ui.h"
#include "platform/ui_host.h"
#include "shred_fixture.h"
#include "wipewell/shredder_app.h"

namespace wipewell::testing {

// A machine of `os` with drive E: the image drive `e.img` in its root, and the shredder's
// application object set up as start-up leaves it.
class DriveTest : public ::testing::Test {
  protected:
    explicit DriveTest(
        const platform::machine::OsVersion& os = platform::machine::versions::windowsXp())
        : machine(os), hostGuard_(host) {
        image = machine.root() / "e.img";
    }
    ~DriveTest() override {
        app.CloseProgressDialog();
        platform::ui::destroyAllWindows();
    }

    // Attaches the image as fixed drive E: and sets the application up.
    void Attach(const std::string& fileSystem, const std::string& label = "DATA") {
        machine.appendMachineIni("[Drive E]\nImage = e.img\nType = fixed\nFileSystem = " +
                                 fileSystem + "\nLabel = " + label + "\n");
        PrepareApp(app);
        app.m_bIsNT = machine.machine().osVersion().isNtFamily();
        app.m_strUserSid = machine.machine().userSid();
    }

    std::string Image() const { return ReadHostFile(image); }

    // Makes a user algorithm of one pass writing `byte` the selected one: a pass that shows
    // where it wrote, at the cost of one pass.
    void UseOnePassOf(std::uint8_t byte) {
        ShredAlgorithm one;
        one.Name = "One pass";
        one.Description = "one pattern pass";
        ShredPass pass;
        pass.Pattern = {byte};
        pass.PatternLength = 1;
        one.Passes = {pass};
        one.PassesCount = 1;
        ASSERT_TRUE(app.SaveAlgorithm(one));
        app.m_Algorithms.clear();
        app.LoadAlgorithms();
        ASSERT_EQ(app.m_Algorithms.size(), 6u);
        app.WriteProfileInt("Method", 5);
        app.m_nMethod = 5;
    }

    platform::testing::TempMachine machine;
    platform::ui::ScriptedHost host{[](const std::string& what) { ADD_FAILURE() << what; }};
    CShredderApp app;
    std::filesystem::path image;

  private:
    platform::ui::ScopedHost hostGuard_;
};

}  // namespace wipewell::testing
