#include "wipewell/shred_job_observer.h"

#include "platform/shell_format.h"
#include "platform/shell_recycle.h"
#include "platform/ui.h"
#include "wipewell/progress_dlg.h"
#include "wipewell/shredder_app.h"

namespace wipewell {

namespace shell = platform::shell;

int ShredJobObserver::Report(const std::string& text, unsigned style) {
    return app_.ReportMessage(text, style);
}

int ShredJobObserver::Ask(const std::string& text, unsigned style, std::string_view caption) {
    return app_.ShowMessageBox(text, style, app_.m_pMainSheet, caption);
}

void ShredJobObserver::ShowSystemError(std::uint32_t code) {
    app_.ShowSystemError(code);
}

void ShredJobObserver::Log(const std::string& text) {
    app_.m_strLogMessage = text;
    app_.AppendLog();
}

void ShredJobObserver::JobIncomplete() {
    app_.m_bJobIncomplete = true;
}

bool ShredJobObserver::CancelRequested() const {
    return app_.m_bCancel;
}

void ShredJobObserver::SetCancelRequested(bool cancel) {
    app_.m_bCancel = cancel;
}

void ShredJobObserver::SetJobTotalRange(std::int64_t range) {
    app_.m_nTotalRange = range;
}

bool ShredJobObserver::OpenProgress() {
    return app_.OpenProgressDialog();
}

void ShredJobObserver::CloseProgress() {
    app_.CloseProgressDialog();
}

void ShredJobObserver::ReleaseFocus() {
    platform::ui::clearFocus();
}

// The progress calls show nothing while there is no progress dialog.
template <class Change>
void ShredJobObserver::WithDialog(Change change) {
    if (app_.m_pProgressDlg) {
        change(*app_.m_pProgressDlg);
    }
}

void ShredJobObserver::ShowProgress() {
    WithDialog([&](CShredProgressDlg& dialog) { dialog.ShowAndEnable(); });
}

void ShredJobObserver::SetProgressCaption(std::string_view text) {
    WithDialog([&](CShredProgressDlg& dialog) { dialog.setText(text); });
}

void ShredJobObserver::SetItemLine(std::string_view text) {
    WithDialog([&](CShredProgressDlg& dialog) { dialog.SetItemLine(text); });
}

void ShredJobObserver::SetPassLine(std::string_view text) {
    WithDialog([&](CShredProgressDlg& dialog) { dialog.SetPassLine(text); });
}

void ShredJobObserver::SetPassRange(std::int64_t steps) {
    WithDialog([&](CShredProgressDlg& dialog) { dialog.SetPassRange(steps); });
}

void ShredJobObserver::SetPassPosition(std::int64_t position) {
    WithDialog([&](CShredProgressDlg& dialog) { dialog.SetPassPosition(position); });
}

void ShredJobObserver::ResetTotalBar(std::int64_t range) {
    WithDialog([&](CShredProgressDlg& dialog) { dialog.SetTotalRange(range); });
}

void ShredJobObserver::StepTotal() {
    WithDialog([&](CShredProgressDlg& dialog) { dialog.StepTotal(); });
}

void ShredJobObserver::RepaintProgress() {
    WithDialog([&](CShredProgressDlg& dialog) { dialog.RepaintNow(); });
}

void ShredJobObserver::DisableCancel() {
    WithDialog([&](CShredProgressDlg& dialog) { dialog.m_CancelButton.enable(false); });
}

// Once the job is to stop, no further message runs until it has cleaned up and returned: the
// end of the session, which follows its query, would otherwise end the program mid-job. The
// pass stops at the message that asked for the stop.
void ShredJobObserver::DispatchMessages() {
    platform::ui::pumpMessagesWhile([this] { return !app_.m_bCancel; });
}

std::optional<DriveOptions> ShredJobObserver::AskDriveOptions(const std::string& fileSystem) {
    DriveOptions options;
    if (!app_.AskDriveOptions(fileSystem, options.FreeSpaceOnly, options.Format)) {
        return std::nullopt;
    }
    return options;
}

void ShredJobObserver::FormatDrive(const std::string& drive, const std::string& displayName,
                                   bool automate) {
    // The format automation finds the Format window by the drive's name.
    app_.m_strDriveDisplayName = displayName;
    if (automate) {
        app_.StartFormatAutomation();
    }
    const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(drive[0])));
    shell::formatDrive(app_.m_pMainSheet, static_cast<unsigned>(letter - 'A'), 0xFFFF, 0);
}

bool ShellRecycleBins::Available() {
    return shell::hasRecycleBinCalls();
}

std::int32_t ShellRecycleBins::Query(const std::string& root, std::uint64_t& size,
                                     std::uint64_t& items) {
    shell::RecycleBinInfo info;
    const shell::Result r = shell::queryRecycleBin(root, info);
    size = info.size;
    items = info.items;
    return r;
}

void ShellRecycleBins::Empty(const std::string& root) {
    shell::emptyRecycleBin(nullptr, root,
                           shell::emptyflags::kNoConfirmation | shell::emptyflags::kNoProgressUi |
                               shell::emptyflags::kNoSound);
}

std::string_view ShellRecycleBins::DesktopIni() const {
    return shell::kRecycleDesktopIni;
}

}  // namespace wipewell
