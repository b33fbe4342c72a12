// How the shred engine talks to whoever runs it: the messages and questions of a job, its
// progress, the cancel request, and the dialogs it needs. The program implements it with
// message boxes, the log, the progress dialog and its windows; the engine knows none of them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace wipewell {

// What the user chose for a fixed drive's root named as an item.
struct DriveOptions {
    bool FreeSpaceOnly = true;
    // Whole drive: open the Format dialog afterwards.
    bool Format = false;
};

class ShredObserver {
  public:
    virtual ~ShredObserver() = default;

    // --- messages (styles and answers of message_box.h) ---
    // A report by the reporting convention: appended to the log in a scheduled run (the
    // answer is then OK), else shown in a message box captioned with the program's title.
    virtual int Report(const std::string& text, unsigned style) = 0;
    // A question or notice shown in a message box in every mode, captioned with the
    // program's title or `caption`.
    virtual int Ask(const std::string& text, unsigned style, std::string_view caption = {}) = 0;
    // The system's text for an error code, in a message box captioned "Error", in every mode.
    virtual void ShowSystemError(std::uint32_t code) = 0;
    // One entry of the log.
    virtual void Log(const std::string& text) = 0;
    // Something of the job was skipped, failed or cancelled.
    virtual void JobIncomplete() = 0;

    // --- cancel ---
    virtual bool CancelRequested() const = 0;
    virtual void SetCancelRequested(bool cancel) = 0;

    // --- progress ---
    // The job's Total range, which a progress dialog created from now on starts with.
    virtual void SetJobTotalRange(std::int64_t range) = 0;
    // Opens the progress dialog unless it is open; false (reported) when it cannot be made.
    virtual bool OpenProgress() = 0;
    virtual void CloseProgress() = 0;
    virtual void ShowProgress() = 0;
    virtual void SetProgressCaption(std::string_view text) = 0;
    virtual void SetItemLine(std::string_view text) = 0;
    virtual void SetPassLine(std::string_view text) = 0;
    virtual void SetPassRange(std::int64_t steps) = 0;
    virtual void SetPassPosition(std::int64_t position) = 0;
    // The Total bar anew: range 0..`range`, position 0.
    virtual void ResetTotalBar(std::int64_t range) = 0;
    // The Total bar one step on.
    virtual void StepTotal() = 0;
    virtual void RepaintProgress() = 0;
    // The progress dialog's Cancel button off (the clean-up must complete).
    virtual void DisableCancel() = 0;
    // Lets the user interface run: the messages waiting for its thread are dispatched, so
    // that Cancel and repainting work during the writes.
    virtual void DispatchMessages() = 0;

    // --- dialogs ---
    // The drive options dialog for a fixed drive's root; nothing when cancelled.
    virtual std::optional<DriveOptions> AskDriveOptions(const std::string& fileSystem) = 0;
    // Opens the system's Format dialog for a drive ("C:") named `displayName` as the shell
    // shows it; `automate` presses its buttons (NTFS).
    virtual void FormatDrive(const std::string& drive, const std::string& displayName,
                             bool automate) = 0;
};

}  // namespace wipewell
