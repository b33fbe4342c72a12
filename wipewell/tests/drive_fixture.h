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
#include "platform/ui/host.h"
#include "platform/ui/message_queue.h"
#include "shred_fixture.h"
#include "wipewell/shredder_app.h"

namespace wipewell::testing {

// A machine of `os` with drive E: the image drive `e.img` in its root, and the shredder's
// application object set up as start-up leaves it.
class DriveTest : public ::testing::Test {
  protected:
    explicit DriveTest(
        const platform::machine::OsVersion& os = platform::machine::versions::windowsXp())
        : machine_(os), hostGuard_(host_) {
        image_ = machine_.root() / "e.img";
    }
    ~DriveTest() override {
        app_.CloseProgressDialog();
        platform::ui::destroyAllWindows();
    }

    // Attaches the image as fixed drive E: and sets the application up. machine.ini gives no
    // label: the drive's label is the one its file system holds.
    void Attach(const std::string& fileSystem) {
        machine_.appendMachineIni(
            "[Drive E]\nImage = e.img\nType = fixed\nFileSystem = " + fileSystem + "\n");
        PrepareApp(app_);
        app_.m_bIsNT = machine_.machine().osVersion().isNtFamily();
        app_.m_strUserSid = machine_.machine().userSid();
    }

    std::string Image() const { return ReadHostFile(image_); }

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
        ASSERT_TRUE(app_.SaveAlgorithm(one));
        app_.m_Algorithms.clear();
        app_.LoadAlgorithms();
        ASSERT_EQ(app_.m_Algorithms.size(), 6u);
        app_.WriteProfileInt("Method", 5);
        app_.m_nMethod = 5;
    }

    platform::testing::TempMachine machine_;
    platform::ui::ScriptedHost host_{[](const std::string& what) { ADD_FAILURE() << what; }};
    CShredderApp app_;
    std::filesystem::path image_;

  private:
    platform::ui::ScopedHost hostGuard_;
};

}  // namespace wipewell::testing
