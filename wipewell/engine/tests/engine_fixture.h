// The engine on a temporary machine, without a window: a recording observer that answers the
// engine's questions from a script (an unexpected one fails the test), the job's settings and
// machine facts as start-up would give them, the pass buffer, and a fixed clock (so the random
// generator's seed is known).
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "folder_listing.h"
#include "platform/clock.h"
#include "platform/fs.h"
#include "platform/machine.h"
#include "platform/testing/temp_machine.h"
#include "wipewell/message_box.h"
#include "wipewell/shredder.h"

namespace wipewell::testing {

// The seed the engine takes from the fixed clock.
inline constexpr unsigned kSeed = 1700000000;

class RecordingObserver final : public ShredObserver {
  public:
    // The next question whose text holds `text` is answered with `button`.
    void Answer(int button, std::string text) { answers_.push_back({button, std::move(text)}); }
    std::size_t Pending() const { return answers_.size(); }

    int Report(const std::string& text, unsigned style) override {
        if (scheduled) {
            logged.push_back(text);
            return answer::kOk;
        }
        return Ask(text, style, {});
    }
    int Ask(const std::string& text, unsigned, std::string_view) override {
        asked.push_back(text);
        if (answers_.empty() || text.find(answers_.front().second) == std::string::npos) {
            ADD_FAILURE() << "unexpected question: " << text;
            return answer::kCancel;
        }
        const int button = answers_.front().first;
        answers_.pop_front();
        return button;
    }
    void ShowSystemError(std::uint32_t code) override { ADD_FAILURE() << "system error " << code; }
    void Log(const std::string& text) override { logged.push_back(text); }
    void JobIncomplete() override { incomplete = true; }

    bool CancelRequested() const override { return cancel; }
    void SetCancelRequested(bool value) override { cancel = value; }

    void SetJobTotalRange(std::int64_t range) override { jobTotalRange = range; }
    bool OpenProgress() override {
        progressOpen = true;
        return true;
    }
    void CloseProgress() override { progressOpen = false; }
    void ReleaseFocus() override { focusReleased = true; }
    void ShowProgress() override { progressShown = true; }
    void SetProgressCaption(std::string_view text) override { caption = text; }
    void SetItemLine(std::string_view text) override { itemLine = text; }
    void SetPassLine(std::string_view text) override {
        std::lock_guard lock(mutex_);
        passLine_ = text;
    }
    void SetPassRange(std::int64_t steps) override { passRange = steps; }
    void SetPassPosition(std::int64_t position) override { passPosition = position; }
    void ResetTotalBar(std::int64_t) override { totalSteps = 0; }
    void StepTotal() override { ++totalSteps; }
    void RepaintProgress() override {}
    void DisableCancel() override { cancelDisabled = true; }
    void DispatchMessages() override {
        if (cancelAtNextDispatch) {
            cancel = true;
        }
    }

    std::optional<DriveOptions> AskDriveOptions(const std::string& fileSystem) override {
        ADD_FAILURE() << "drive options asked for " << fileSystem;
        return std::nullopt;
    }
    void FormatDrive(const std::string& drive, const std::string&, bool) override {
        ADD_FAILURE() << "format asked for " << drive;
    }

    std::string PassLine() {
        std::lock_guard lock(mutex_);
        return passLine_;
    }

    // Reports go to `logged`, as in a scheduled run.
    bool scheduled = false;
    std::vector<std::string> logged;
    std::vector<std::string> asked;
    bool incomplete = false;
    bool cancel = false;
    // Set from any thread: the next dispatch of messages finds Cancel pressed.
    std::atomic<bool> cancelAtNextDispatch{false};
    std::int64_t jobTotalRange = 0;
    bool progressOpen = false;
    bool focusReleased = false;
    bool progressShown = false;
    bool cancelDisabled = false;
    std::string caption;
    std::string itemLine;
    std::int64_t passRange = 0;
    std::int64_t passPosition = 0;
    std::int64_t totalSteps = 0;

  private:
    std::deque<std::pair<int, std::string>> answers_;
    std::mutex mutex_;
    std::string passLine_;
};

class EngineTest : public ::testing::Test {
  protected:
    EngineTest()
        : clock_(std::make_unique<platform::clock::ManualSource>(
              platform::clock::WallTime(std::chrono::seconds(kSeed)))),
          algorithms_(BuiltInAlgorithms()),
          buffer_(static_cast<std::uint8_t*>(
              std::aligned_alloc(kPassBufferAlignment, kPassBufferSize))) {
        std::memset(buffer_.get(), 0, kPassBufferSize);
        namespace m = platform::machine;
        facts_.FixedDrives[2] = "C:\\";
        const m::Machine& current = m::current();
        const std::string system = current.knownFolder(m::KnownFolder::System);
        facts_.ProtectedFolders = {current.knownFolder(m::KnownFolder::Windows), system,
                                  system + "\\IOSUBSYS", system + "\\VMM32"};
        UseAlgorithm(0);
    }

    // The algorithm of the job: the list's entry `number`.
    void UseAlgorithm(int number) {
        settings_.AlgorithmNumber = number;
        settings_.Algorithm = number >= 0 && number < static_cast<int>(algorithms_.size())
                                 ? algorithms_[static_cast<std::size_t>(number)].get()
                                 : nullptr;
    }
    // A job with the settings as they stand; reports are logged when it is scheduled.
    Shredder Engine() {
        observer_.scheduled = settings_.Scheduled;
        return Shredder(settings_, facts_, buffer_.get(), observer_);
    }

    std::vector<std::string> FolderNames(std::string_view folder) {
        return testing::FolderNames(folder);
    }
    bool Exists(std::string_view path) { return testing::Exists(path); }

    platform::testing::TempMachine machine_;

  private:
    platform::clock::ScopedSource clock_;

  protected:
    std::vector<std::unique_ptr<ShredAlgorithm>> algorithms_;
    ShredSettings settings_;
    ShredMachine facts_;
    RecordingObserver observer_;

  private:
    struct Free {
        void operator()(std::uint8_t* p) const { std::free(p); }
    };
    std::unique_ptr<std::uint8_t, Free> buffer_;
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
