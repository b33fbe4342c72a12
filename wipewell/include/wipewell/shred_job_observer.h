// The program's side of a shred job: the engine's reports become message boxes or entries of
// the log, its progress goes to the progress dialog, Cancel and the drive dialogs come from
// the program's windows, and the Recycle Bin's emptying from the shell.
#pragma once

#include "wipewell/recycle_bin_shell.h"
#include "wipewell/shred_observer.h"

namespace wipewell {

class CShredderApp;

class ShredJobObserver final : public ShredObserver {
  public:
    explicit ShredJobObserver(CShredderApp& app) : app_(app) {}

    int Report(const std::string& text, unsigned style) override;
    int Ask(const std::string& text, unsigned style, std::string_view caption) override;
    void ShowSystemError(std::uint32_t code) override;
    void Log(const std::string& text) override;
    void JobIncomplete() override;

    bool CancelRequested() const override;
    void SetCancelRequested(bool cancel) override;

    void SetJobTotalRange(std::int64_t range) override;
    bool OpenProgress() override;
    void CloseProgress() override;
    void ShowProgress() override;
    void SetProgressCaption(std::string_view text) override;
    void SetItemLine(std::string_view text) override;
    void SetPassLine(std::string_view text) override;
    void SetPassRange(std::int64_t steps) override;
    void SetPassPosition(std::int64_t position) override;
    void ResetTotalBar(std::int64_t range) override;
    void StepTotal() override;
    void RepaintProgress() override;
    void DisableCancel() override;
    void DispatchMessages() override;

    std::optional<DriveOptions> AskDriveOptions(const std::string& fileSystem) override;
    void FormatDrive(const std::string& drive, const std::string& displayName,
                     bool automate) override;

  private:
    template <class Change>
    void WithDialog(Change change);

    CShredderApp& app_;
};

// The Recycle Bin of the machine's shell.
class ShellRecycleBins final : public RecycleBinShell {
  public:
    bool Available() override;
    std::int32_t Query(const std::string& root, std::uint64_t& size, std::uint64_t& items) override;
    void Empty(const std::string& root) override;
    std::string_view DesktopIni() const override;
};

}  // namespace wipewell
