// A temporary machine with the shredder's application object set up as start-up leaves it,
// a scripted message-box host that fails the test on an unexpected box, a fixed clock (so
// the random generator's seed is known), and a recorder of the file's bytes after each pass.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/fs.h"
#include "platform/testing/scripted_host.h"
#include "platform/testing/temp_machine.h"
#include "platform/ui.h"
#include "platform/ui_host.h"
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
          hostGuard_(host) {
        PrepareApp(app);
        app.m_nTotalRange = 1000000;
    }
    ~ShredTest() override {
        app.CloseProgressDialog();
        platform::ui::destroyAllWindows();
    }

    std::vector<std::string> FolderNames(std::string_view folder) {
        std::vector<std::string> names;
        platform::fs::Finder finder;
        platform::fs::FindData entry;
        if (finder.first(std::string(folder) + "\\*.*", entry) == platform::fs::Error::None) {
            do {
                if (entry.name != "." && entry.name != "..") {
                    names.push_back(entry.name);
                }
            } while (finder.next(entry) == platform::fs::Error::None);
        }
        return names;
    }

    bool Exists(std::string_view path) {
        std::uint32_t bits = 0;
        return platform::fs::attributes(path, bits) == platform::fs::Error::None;
    }

    platform::testing::TempMachine machine;
    platform::ui::ScriptedHost host{[](const std::string& what) { ADD_FAILURE() << what; }};
    CShredderApp app;

  private:
    platform::clock::ScopedSource clock_;
    platform::ui::ScopedHost hostGuard_;
};

// Records the bytes of one file after every pass: before the first write of each later pass
// and when the file is cut to zero length at the end.
class PassRecorder {
  public:
    PassRecorder(const platform::testing::TempMachine& machine, std::string path,
                 std::uint64_t size)
        : machine_(machine),
          path_(std::move(path)),
          writesPerPass_((size + 65535) / 65536),
          fault_([this](platform::fs::Operation op, std::string_view target) {
              // Writes come from several writer threads at once.
              std::lock_guard lock(mutex_);
              if (target == path_) {
                  if (op == platform::fs::Operation::Write) {
                      if (writes_ > 0 && writesPerPass_ > 0 && writes_ % writesPerPass_ == 0) {
                          passes.push_back(machine_.readFile(path_));
                      }
                      ++writes_;
                  } else if (op == platform::fs::Operation::SetEnd) {
                      passes.push_back(machine_.readFile(path_));
                  }
              }
              return platform::fs::Error::None;
          }) {}

    std::vector<std::string> passes;

  private:
    const platform::testing::TempMachine& machine_;
    std::string path_;
    std::uint64_t writesPerPass_;
    std::uint64_t writes_ = 0;
    std::mutex mutex_;
    platform::fs::ScopedFault fault_;
};

}  // namespace wipewell::testing
