// A temporary machine with the shredder's application object set up as start-up leaves it,
// a scripted message-box host that fails the test on an unexpected box, a fixed clock (so
// the random generator's seed is known).
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "../engine/tests/folder_listing.h"
#include "platform/clock.h"
#include "platform/fs.h"
#include "platform/testing/scripted_host.h"
#include "platform/testing/temp_machine.h"
#include "platform/ui/host.h"
#include "platform/ui/message_queue.h"
#include "wipewell/shredder_app.h"

namespace wipewell::testing {

// The application object as start-up leaves it, with its program folder C:\Prog.
inline void PrepareApp(CShredderApp& app) {
    platform::fs::createFolder("C:\\Prog");
    app.WriteProfileString("AppPath", "C:\\Prog");
    app.m_szAppPath = "C:\\Prog";
    app.LoadAlgorithms();
    app.AllocatePassBuffer();
    app.BuildProtectedFolderList();
    app.BuildFixedDriveTable();
}

// The seed the engine takes from the fixed clock.
inline constexpr unsigned kSeed = 1700000000;

class ShredTest : public ::testing::Test {
  protected:
    ShredTest()
        : clock_(std::make_unique<platform::clock::ManualSource>(
              platform::clock::WallTime(std::chrono::seconds(kSeed)))),
          hostGuard_(host_) {
        PrepareApp(app_);
        app_.m_nTotalRange = 1000000;
    }
    ~ShredTest() override {
        app_.CloseProgressDialog();
        platform::ui::destroyAllWindows();
    }

    std::vector<std::string> FolderNames(std::string_view folder) {
        return testing::FolderNames(folder);
    }
    bool Exists(std::string_view path) { return testing::Exists(path); }

    platform::testing::TempMachine machine_;
    platform::ui::ScriptedHost host_{[](const std::string& what) { ADD_FAILURE() << what; }};
    CShredderApp app_;

  private:
    platform::clock::ScopedSource clock_;
    platform::ui::ScopedHost hostGuard_;
};

}  // namespace wipewell::testing
