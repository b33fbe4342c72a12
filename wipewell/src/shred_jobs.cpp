// The application object's shred functions: each reads the job's settings once and hands the
// job to the engine, with the program's windows as its observer; and the windows a job shows
// (the progress dialog, the engine's messages).
#include <algorithm>
#include <memory>

#include "platform/fs.h"
#include "platform/ui.h"
#include "wipewell/progress_dlg.h"
#include "wipewell/recycle_warning_dlg.h"
#include "wipewell/shredder_app.h"
#include "wipewell/texts.h"

namespace wipewell {

namespace fs = platform::fs;

// --- jobs of the engine ---

int CShredderApp::JobAlgorithmNumber() const {
    return m_bScheduled ? m_nOptMethod : ChosenMethod();
}

ShredSettings CShredderApp::JobSettings(int number) const {
    ShredSettings settings;
    settings.AlgorithmNumber = number;
    settings.Algorithm = AlgorithmAt(number);
    settings.SubFolders =
        SubFolderChoiceOf(m_bScheduled ? m_nOptFolder : GetProfileInt("Folder", 0));
    settings.RemoveSubFolders =
        RemoveChoiceOf(m_bScheduled ? m_nOptRemove : GetProfileInt("Remove", 0));
    settings.DriveItems = DriveItemChoiceOf(m_nOptDrive);
    settings.DriveSwitch = m_nOptDrive;
    settings.Scheduled = m_bScheduled;
    settings.LanguageFile = LanguageFilePath(m_szAppPath, m_strLanguage);
    return settings;
}

ShredMachine CShredderApp::MachineFacts() const {
    ShredMachine facts;
    std::copy(std::begin(m_FixedDrives), std::end(m_FixedDrives), facts.FixedDrives.begin());
    std::copy(std::begin(m_DriveIsNtfs), std::end(m_DriveIsNtfs), facts.DriveIsNtfs.begin());
    facts.ProtectedFolders = m_ProtectedFolders;
    facts.UserSid = m_strUserSid;
    facts.IsNt = m_bIsNT;
    facts.XpOrMe = m_bXpOrMe;
    return facts;
}

Shredder CShredderApp::StartJob() {
    return Shredder(JobSettings(JobAlgorithmNumber()), MachineFacts(), m_pPassBuffer.get(),
                    jobObserver_);
}

ShredResult CShredderApp::OverwriteTarget(ShredTarget& target) {
    return StartJob().OverwriteTarget(target);
}

ItemResult CShredderApp::ShredItem(const std::string& path) {
    return StartJob().ShredItem(path);
}

ShredResult CShredderApp::ShredFolder(const std::string& path, bool isSystem,
                                      FolderNesting nested) {
    return StartJob().ShredFolder(path, isSystem, nested);
}

std::uint64_t CShredderApp::GetFolderSize(const std::string& path) {
    return Shredder::GetFolderSize(path);
}

void CShredderApp::ShredFreeSpace(const std::string& root) {
    StartJob().ShredFreeSpace(root);
}

bool CShredderApp::GetFreeSpace(const std::string& root, std::uint64_t& available,
                                std::uint64_t& total, std::uint64_t& free) {
    return Shredder::GetFreeSpace(root, available, total, free);
}

void CShredderApp::ShredRecycleBin() {
    ShellRecycleBins bins;
    StartJob().ShredRecycleBin(bins);
}

bool CShredderApp::OnShredRecycleBinNow() {
    if (GetProfileInt("BinAlertDisabled", 0) == 0) {
        CRecycleBinWarningDlg warning(*this, m_pMainSheet);
        warning.m_bConflictWarning = 1;
        if (warning.runModal() != platform::ui::id::kOk) {
            m_bJobIncomplete = true;
            return false;
        }
        if (warning.m_bDontShowAgain != 0) {
            WriteProfileInt("BinAlertDisabled", warning.m_bDontShowAgain);
        }
    }
    ShredRecycleBin();
    return true;
}

void CShredderApp::ShredWholeDrive(const std::string& drive, const std::string& fileSystem,
                                   bool format) {
    Shredder engine = StartJob();
    engine.ShredWholeDrive(drive, fileSystem, format, m_strDriveDisplayName);
    m_SystemExtents = engine.SystemExtents();
}

void CShredderApp::ReportMissingAlgorithm(int number) {
    m_bJobIncomplete = true;
    ReportMessage("Error: There is no shredding algorithm number " + std::to_string(number) + ".",
                  box::kIconError);
}

// --- messages ---

int CShredderApp::ReportMessage(const std::string& text, unsigned style) {
    m_strMessage = text;
    if (m_bScheduled) {
        m_strLogMessage = m_strMessage;
        AppendLog();
        return answer::kOk;
    }
    return ShowMessageBox(m_strMessage, style, m_pMainSheet);
}

void CShredderApp::ShowSystemError(std::uint32_t code) {
    std::string text = fs::errorText(static_cast<fs::Error>(code)).substr(0, 100);
    ShowMessageBox(text, box::kIconError, m_pMainSheet, "Error");
}

// --- progress dialog ---

bool CShredderApp::OpenProgressDialog() {
    StartBusyAnimation();
    if (m_pMainSheet != nullptr) {
        m_pMainSheet->enable(false);
    }
    if (m_pProgressDlg) {
        return true;
    }
    auto dialog = std::make_unique<CShredProgressDlg>(*this);
    if (!dialog->createModeless(m_pMainSheet)) {
        if (m_pMainSheet != nullptr) {
            m_pMainSheet->enable(true);
        }
        ReportMessage(LangString("9010", "Unable to create progress dialog."), box::kIconError);
        return false;
    }
    dialog->SetTotalRange(m_nTotalRange);
    m_pProgressDlg = std::move(dialog);
    return true;
}

void CShredderApp::CloseProgressDialog() {
    // Destroying the dialog closes its window.
    m_pProgressDlg.reset();
    m_nTotalRange = 0;
    if (m_pMainSheet != nullptr) {
        m_pMainSheet->enable(true);
    }
    StopBusyAnimation();
}

}  // namespace wipewell
