// Recycle-bin shredding: the shredder walks the recycle folder of every fixed drive itself,
// overwrites every deleted file in place (files inside deleted folders are also renamed and
// deleted), and then lets the shell empty the bin so that its own records stay consistent.
#include <cstdio>

#include "platform/fs.h"
#include "platform/machine.h"
#include "platform/shell_recycle.h"
#include "platform/text.h"
#include "wipewell/path_checks.h"
#include "wipewell/progress_dlg.h"
#include "wipewell/recycle_warning_dlg.h"
#include "wipewell/shredder_app.h"
#include "wipewell/texts.h"

namespace wipewell {

namespace fs = platform::fs;
namespace shell = platform::shell;
namespace attr = platform::machine::attributes;

// A pass count times a byte count, which may not fit 64 bits before it is scaled down.
__extension__ typedef unsigned __int128 WideCount;

namespace {

bool IsBookkeeping(const std::string& name) {
    return platform::text::equalNoCase(name, "INFO2") ||
           platform::text::equalNoCase(name, "desktop.ini");
}

}  // namespace

std::string CShredderApp::RecycleFolderOf(int slot) const {
    const std::string& root = m_FixedDrives[slot];
    return m_DriveIsNtfs[slot] && m_bIsNT ? root + "Recycler\\" + m_strUserSid + "\\"
                                          : root + "RECYCLED\\";
}

void CShredderApp::ShredRecycleBin() {
    if (!shell::hasRecycleBinCalls()) {
        m_bJobIncomplete = true;
        ReportMessage(LangString("9014", "Could not access Recycle Bin APIs."), box::IconError);
        return;
    }
    m_bCancel = false;
    std::uint64_t totalSize = 0;
    std::uint64_t totalItems = 0;
    for (const std::string& root : m_FixedDrives) {
        if (root.empty()) {
            continue;
        }
        shell::RecycleBinInfo info;
        if (const shell::Result r = shell::queryRecycleBin(root, info); r != shell::result::Ok) {
            m_bJobIncomplete = true;
            ReportMessage(LangString("9048", "Call to SHQueryRecycleBin failed.\nError code 0x") +
                              " " + ErrorCodeHex(static_cast<std::uint32_t>(r)) +
                              LangString("9079",
                                         "\n\nNone of the Recycle Bin's contents have been "
                                         "modified."),
                          box::IconError);
            return;
        }
        totalSize += info.size;
        totalItems += info.items;
    }
    const int number = m_bScheduled ? m_nOptMethod : m_nMethod;
    const ShredAlgorithm* algorithm = AlgorithmAt(number);
    if (algorithm == nullptr) {
        ReportMissingAlgorithm(number);
        return;
    }
    const auto range =
        static_cast<WideCount>(static_cast<std::uint64_t>(algorithm->PassesCount)) * totalSize >>
        16;
    m_nTotalRange = static_cast<std::int64_t>(std::min<WideCount>(range, INT64_MAX - 1)) + 1;
    if (totalItems == 0) {
        ReportMessage(LangString("9015", "The recycle bin is currently empty."),
                      box::IconInformation);
        return;
    }
    if (!m_bScheduled &&
        ShowMessageBox(LangString("9049",
                                  "Warning: This will shred all files and folders\ncurrently "
                                  "stored in the Recycle Bin on all localhard drives.\n\nAre you "
                                  "sure you want to do this?"),
                       box::IconQuestion | box::YesNo | box::DefaultButton2,
                       m_pMainSheet) != answer::Yes) {
        m_bJobIncomplete = true;
        return;
    }
    if (!OpenProgressDialog()) {
        return;
    }
    m_pProgressDlg->setText(LangString("9902", "Shredding Recycle Bin"));
    for (int slot = 0; slot < 26 && !m_bCancel; ++slot) {
        const std::string& root = m_FixedDrives[slot];
        if (root.empty()) {
            continue;
        }
        shell::RecycleBinInfo info;
        if (shell::queryRecycleBin(root, info) != shell::result::Ok || info.items == 0) {
            continue;
        }
        const std::string folder = RecycleFolderOf(slot);
        fs::Finder finder;
        fs::FindData entry;
        if (finder.first(folder + "*.*", entry) != fs::Error::None) {
            m_bJobIncomplete = true;
            ReportMessage(FillPlaceholders(LangString("9034", "Error: Unable to access\n%s"),
                                           {{"%s", folder}}),
                          box::IconInformation);
            continue;
        }
        do {
            if (entry.name == "." || entry.name == ".." || IsBookkeeping(entry.name)) {
                continue;
            }
            const std::string full = folder + entry.name;
            int r = 0;
            if ((entry.attributes & attr::directory) != 0) {
                r = ShredFolder(full, false, 2);
            } else {
                r = OverwriteTarget(full, false, 2, false, nullptr, 0, 0);
            }
            if (r == 1) {
                m_bCancel = true;
            }
        } while (!m_bCancel && finder.next(entry) == fs::Error::None);
        finder.close();
        const char letter = root[0];
        if (m_bCancel) {
            m_bJobIncomplete = true;
            const std::string letterText(1, letter);
            ReportMessage(
                FillPlaceholders(
                    LangString("9050",
                               "User abort or fatal error while processing drive %c:\nFiles in "
                               "recycle bin on previous drives have been shredded.\nSome or all "
                               "of the files in recycle bin on drive %c: have had\ntheir contents "
                               "shredded and may or may not be useable if restored.\nFiles in "
                               "Recycle Bin on following drives are not affected."),
                    {{"%c", letterText}}),
                box::IconInformation);
            break;
        }
        m_pProgressDlg->SetItemLine(LangString("9913", "Emptying Recycle Bin on drive") +
                                    std::string(1, letter));
        m_pProgressDlg->SetPassLine("");
        m_pProgressDlg->SetPassPosition(0);
        m_pProgressDlg->RepaintNow();
        shell::emptyRecycleBin(nullptr, root,
                               shell::emptyflags::NoConfirmation | shell::emptyflags::NoProgressUi |
                                   shell::emptyflags::NoSound);
        // desktop.ini anew, so the shell still shows the folder as the Recycle Bin.
        fs::File ini;
        fs::OpenOptions options;
        options.access = fs::access::write;
        options.share = fs::share::none;
        options.disposition = fs::Disposition::CreateAlways;
        if (!IsLink(folder + "desktop.ini") &&
            ini.open(folder + "desktop.ini", options) == fs::Error::None) {
            std::size_t done = 0;
            ini.write(shell::kRecycleDesktopIni.data(), shell::kRecycleDesktopIni.size(), done);
        }
    }
    CloseProgressDialog();
}

bool CShredderApp::OnShredRecycleBinNow() {
    if (GetProfileInt("BinAlertDisabled", 0) == 0) {
        CRecycleBinWarningDlg warning(m_pMainSheet);
        warning.m_bConflictWarning = 1;
        if (warning.runModal() != platform::ui::id::Ok) {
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

}  // namespace wipewell
