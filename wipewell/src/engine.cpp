// The shred engine for files and folders: the one writer every shredding feature runs
// through (OverwriteTarget), items, folder trees and the engine's messages.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <vector>

#include "platform/clock.h"
#include "platform/fs.h"
#include "platform/machine.h"
#include "platform/text.h"
#include "platform/ui/message_queue.h"
#include "wipewell/pass_writer.h"
#include "wipewell/path_checks.h"
#include "wipewell/progress_dlg.h"
#include "wipewell/shredder_app.h"
#include "wipewell/texts.h"

namespace wipewell {

namespace fs = platform::fs;
namespace machine = platform::machine;
namespace attr = platform::machine::attributes;

namespace {

constexpr std::uint64_t kStep = kPassBufferSize;
// How many random names are tried before a file is deleted under its own name.
constexpr int kRenameAttempts = 100;

std::string Decimal(std::int64_t value) {
    return std::to_string(value);
}

// The error number and text of the C library for a failed folder removal, as the desktop
// system's C library numbers them.
std::pair<int, const char*> CrtError(fs::Error error) {
    switch (error) {
        case fs::Error::FileNotFound:
        case fs::Error::PathNotFound:
            return {2, "No such file or directory"};
        case fs::Error::DirNotEmpty:
            return {41, "Directory not empty"};
        case fs::Error::SharingViolation:
            return {13, "Permission denied"};
        case fs::Error::InvalidName:
        case fs::Error::InvalidParameter:
            return {22, "Invalid argument"};
        default:
            return {13, "Permission denied"};
    }
}

bool IsDots(const std::string& name) {
    return name == "." || name == "..";
}

}  // namespace

// --- messages ---

int CShredderApp::ReportMessage(const std::string& text, unsigned style) {
    m_strMessage = text;
    if (m_bScheduled) {
        m_strLogMessage = m_strMessage;
        AppendLog();
        return answer::Ok;
    }
    return ShowMessageBox(m_strMessage, style, m_pMainSheet);
}

void CShredderApp::ShowSystemError(std::uint32_t code) {
    std::string text = fs::errorText(static_cast<fs::Error>(code)).substr(0, 100);
    ShowMessageBox(text, box::IconError, m_pMainSheet, "Error");
}

// --- algorithms ---

void CShredderApp::DeleteAlgorithm(int index) {
    const ShredAlgorithm* algorithm = AlgorithmAt(index);
    if (algorithm == nullptr) {
        return;
    }
    if (DeleteCustomAlgorithm(algorithm->Name) == DeleteResult::Failed) {
        ShowMessageBox(LangString("9080", "Failed to delete the shredding algorithm registry key."),
                       box::IconError, m_pMainSheet);
    }
}

// --- progress dialog ---

bool CShredderApp::OpenProgressDialog() {
    StartBusyAnimation();
    if (m_pMainSheet != nullptr) {
        m_pMainSheet->enable(false);
    }
    if (m_pProgressDlg != nullptr) {
        return true;
    }
    auto dialog = std::make_unique<CShredProgressDlg>();
    if (!dialog->createModeless(m_pMainSheet)) {
        if (m_pMainSheet != nullptr) {
            m_pMainSheet->enable(true);
        }
        ReportMessage(LangString("9010", "Unable to create progress dialog."), box::IconError);
        return false;
    }
    dialog->SetTotalRange(m_nTotalRange);
    m_pProgressDlg = dialog.release();
    return true;
}

void CShredderApp::CloseProgressDialog() {
    if (m_pProgressDlg != nullptr) {
        m_pProgressDlg->destroy();
        delete m_pProgressDlg;
        m_pProgressDlg = nullptr;
    }
    m_nTotalRange = 0;
    if (m_pMainSheet != nullptr) {
        m_pMainSheet->enable(true);
    }
    StopBusyAnimation();
}

// --- the writer ---

bool CShredderApp::PassStepDone(std::int64_t& step) {
    m_pProgressDlg->SetPassPosition(++step);
    m_pProgressDlg->StepTotal();
    m_pProgressDlg->RepaintNow();
    platform::ui::pumpMessages();
    return !m_bCancel;
}

int CShredderApp::OverwriteTarget(const std::string& path, bool isDrive, int mode, bool isTempFile,
                                  TempFileRecord* tempFile, unsigned fileNumber,
                                  unsigned fileCount) {
    const int number = m_bScheduled ? m_nOptMethod : ChosenMethod();
    const ShredAlgorithm* algorithm = AlgorithmAt(number);
    if (algorithm == nullptr) {
        ReportMissingAlgorithm(number);
        return 1;
    }
    std::srand(static_cast<unsigned>(
        std::chrono::duration_cast<std::chrono::seconds>(platform::clock::now().time_since_epoch())
            .count()));
    m_SystemExtents.clear();
    if (isDrive) {
        return OverwriteDrive(path, *algorithm);
    }

    // A link is never written through: it goes as a link.
    if (!isTempFile && IsLink(path)) {
        return RemoveLinkReported(path, mode);
    }

    if (!OpenProgressDialog()) {
        return 1;
    }
    m_pProgressDlg->ShowAndEnable();
    fs::File own;
    fs::File* file = &own;
    std::uint64_t size = 0;
    if (isTempFile) {
        m_pProgressDlg->SetItemLine(FillPlaceholders(
            LangString("9919", "%s (%u of %t)"),
            {{"%s", tempFile->Path}, {"%u", Decimal(fileNumber)}, {"%t", Decimal(fileCount)}}));
        file = &tempFile->Handle;
        size = tempFile->Size;
    } else {
        m_pProgressDlg->SetItemLine(path);
        std::uint32_t attributes = 0;
        if (fs::attributes(path, attributes) != fs::Error::None) {
            m_bJobIncomplete = true;
            ReportMessage(
                FillPlaceholders(LangString("9034", "Error: Unable to access\n%s"), {{"%s", path}}),
                box::IconError);
            return 0;
        }
        if ((attributes & (attr::readOnly | attr::hidden | attr::system)) != 0 && mode == 0 &&
            !m_bScheduled) {
            const int choice = ShowMessageBox(
                FillPlaceholders(
                    LangString("9036",
                               "Warning\n%s\nis marked with the System, Hidden,\nand/or Read-only "
                               "attributes.\n\nAre you sure you want to shred it?"),
                    {{"%s", path}}),
                box::IconQuestion | box::YesNoCancel | box::DefaultButton2, m_pMainSheet);
            if (choice != answer::Yes) {
                m_bJobIncomplete = true;
                return choice == answer::Cancel ? 1 : 0;
            }
        }
        fs::setAttributes(path, 0);
        fs::OpenOptions options;
        options.access = fs::access::read | fs::access::write;
        options.share = fs::share::read | fs::share::write;
        options.disposition = fs::Disposition::OpenExisting;
        options.writeThrough = true;
        options.unbuffered = true;  // the aligned pass buffer goes straight to the disk
        if (own.open(path, options) != fs::Error::None || own.size(size) != fs::Error::None) {
            m_bJobIncomplete = true;
            ReportMessage(
                FillPlaceholders(
                    LangString("9037",
                               "Could not obtain exclusive access to\n%s\n\nFiles that are in use "
                               "by other programs\nor Windows itself cannot be shredded."),
                    {{"%s", path}}),
                box::IconError);
            return mode != 0 ? 1 : 0;
        }
    }

    // The passes. Every write is checked: a file whose overwrite failed is left where it is.
    // Each writer has a handle of its own on the open file; where no more can be opened,
    // fewer writes are in flight.
    std::vector<fs::File*> handles = {file};
    std::vector<fs::File> extra(kPassWriters - 1);
    for (fs::File& handle : extra) {
        if (file->reopen(handle) == fs::Error::None) {
            handles.push_back(&handle);
        }
    }
    const char* passBuffer = reinterpret_cast<const char*>(m_pPassBuffer.get());
    std::optional<PassWriter> writer;
    writer.emplace(static_cast<int>(handles.size()),
                   [&handles, passBuffer](int slot, std::uint64_t offset, std::size_t n) {
                       fs::File& handle = *handles[static_cast<std::size_t>(slot)];
                       if (fs::Error e =
                               handle.seek(static_cast<std::int64_t>(offset), fs::Origin::Begin);
                           e != fs::Error::None) {
                           return e;
                       }
                       std::size_t done = 0;
                       const fs::Error e = handle.write(passBuffer, n, done);
                       return e == fs::Error::None && done != n ? fs::Error::DiskFull : e;
                   });
    const std::int64_t steps = static_cast<std::int64_t>(size / kStep) + 2;
    m_pProgressDlg->SetPassRange(steps);
    m_pProgressDlg->SetPassPosition(0);
    fs::Error writeError = fs::Error::None;
    int k = 0;
    for (const ShredPass& pass : algorithm->Passes) {
        ++k;
        m_pProgressDlg->SetPassLine(PreparePass(pass, k, algorithm->PassesCount));
        if (fs::Error e = file->seek(0, fs::Origin::Begin); e != fs::Error::None) {
            ShowSystemError(fs::code(e));
            m_bJobIncomplete = true;
            return 1;
        }
        // Several 64 KiB writes in flight; each one counts (progress, cancel) once it is on
        // the disk, and the pass ends only when all of them are.
        std::int64_t j = 0;
        auto stepDone = [this, &j] { return PassStepDone(j); };
        writeError = writer->WritePass(size, static_cast<std::size_t>(kStep), stepDone).error;
        if (m_bCancel || writeError != fs::Error::None) {
            break;
        }
        // The steps past the file's end.
        while (j < steps && stepDone()) {
        }
        if (m_bCancel) {
            break;
        }
    }
    // The other handles go before the file is cut, renamed and deleted.
    writer.reset();
    extra.clear();
    if (writeError != fs::Error::None) {
        m_bJobIncomplete = true;
        ReportMessage(FillPlaceholders(LangString("9047",
                                                  "Write failed due to unexpected error.\r\nSystem "
                                                  "error message: %s\r\nSystem error code: 0x"),
                                       {{"%s", fs::errorText(writeError)}}) +
                          " " + ErrorCodeHex(fs::code(writeError)) + "\r\n" +
                          (isTempFile ? tempFile->Path : path),
                      box::IconInformation);
        return mode != 0 || isTempFile ? 1 : 0;
    }
    if (isTempFile) {
        return m_bCancel ? 1 : 0;
    }

    // Cut to zero length, give it a random name of the same shape and delete it.
    if (fs::Error e = own.seek(0, fs::Origin::Begin); e != fs::Error::None) {
        ShowSystemError(fs::code(e));
        m_bJobIncomplete = true;
        return 1;
    }
    own.setEnd();
    own.close();
    if (mode == 2) {
        return m_bCancel ? 1 : 0;
    }
    std::string newPath;
    const bool renamed = RenameToRandomName(path, newPath);
    const std::string& current = renamed ? newPath : path;
    if (fs::deleteFile(current) != fs::Error::None) {
        if (mode == 0) {
            m_bJobIncomplete = true;
            if (renamed) {
                fs::moveFile(current, path);
            }
            const int choice = ReportMessage(
                FillPlaceholders(
                    LangString("9038",
                               "The contents of \n%s\nhave been shredded, but Quorvane Grellon was "
                               "unable to delete the file.\nThis could be caused by either a "
                               "hardware failure or\nan error within the disk's directory "
                               "structure.\n\nClick OK (or press Enter) to proceed with remaining "
                               "files (if any).\nClick Cancel (or press Esc) to abandon any "
                               "further processing."),
                    {{"%s", path}}),
                box::IconError | box::OkCancel);
            if (choice != answer::Ok) {
                return 1;
            }
        }
    }
    return m_bCancel ? 1 : 0;
}

std::string CShredderApp::PreparePass(const ShredPass& pass, int number, int count) {
    std::string line = FillPlaceholders(LangString("9921", "Pass %d of %e"),
                                        {{"%d", Decimal(number)}, {"%e", Decimal(count)}});
    switch (FillOf(pass)) {
        case PassFill::Random:
            FillPassBuffer(PassFill::Random, nullptr, 0);
            line += LangString("9923", ": Write random data.");
            break;
        case PassFill::Complement:
            FillPassBuffer(PassFill::Complement, nullptr, 0);
            line += LangString("9924", ": Write complementary to previous pass pattern.");
            break;
        case PassFill::Pattern: {
            const std::int32_t length = std::min<std::int32_t>(
                pass.PatternLength, static_cast<std::int32_t>(pass.Pattern.size()));
            FillPassBuffer(PassFill::Pattern, pass.Pattern.data(), length);
            line += LangString("9922", ": Writing");
            line += " 0x";
            for (std::int32_t i = 0; i < length; ++i) {
                line += FormatPatternByte(pass.Pattern[static_cast<std::size_t>(i)]);
            }
            break;
        }
    }
    return line;
}

bool CShredderApp::RenameToRandomName(const std::string& path, std::string& newPath) {
    // The rename never replaces a file: on a clash another name is drawn.
    for (int attempt = 0; attempt < kRenameAttempts; ++attempt) {
        newPath = RandomNameOf(path);
        const fs::Error e = fs::moveFile(path, newPath);
        if (e == fs::Error::None) {
            return true;
        }
        if (e != fs::Error::AlreadyExists && e != fs::Error::FileExists) {
            break;
        }
    }
    newPath.clear();
    return false;
}

int CShredderApp::RemoveLinkReported(const std::string& path, int mode) {
    if (RemoveLink(path)) {
        return 0;
    }
    m_bJobIncomplete = true;
    ReportMessage(
        FillPlaceholders(LangString("9034", "Error: Unable to access\n%s"), {{"%s", path}}),
        box::IconError);
    return mode != 0 ? 1 : 0;
}

void CShredderApp::ReportMissingAlgorithm(int number) {
    m_bJobIncomplete = true;
    ReportMessage("Error: There is no shredding algorithm number " + Decimal(number) + ".",
                  box::IconError);
}

// --- items and folders ---

int CShredderApp::ShredItem(const std::string& item) {
    std::optional<machine::WindowsPath> parsed;
    if (IsAbsoluteItem(item)) {
        parsed = machine::parsePath(item);
    }
    if (!parsed || parsed->isDevice()) {
        return 2;
    }
    const std::string path = parsed->text();
    if (parsed->isRoot()) {
        const std::string root = platform::text::toUpper(path);
        bool fixed = false;
        for (const std::string& slot : m_FixedDrives) {
            fixed = fixed || (!slot.empty() && slot == root);
        }
        if (!fixed) {
            return 2;
        }
        fs::VolumeInfo volume;
        fs::volumeInformation(root, volume);
        if (m_nOptDrive == -1) {
            bool freeSpaceOnly = true;
            bool format = false;
            if (!AskDriveOptions(volume.fileSystem, freeSpaceOnly, format)) {
                m_bJobIncomplete = true;
                return 1;
            }
            if (freeSpaceOnly) {
                ShredFreeSpace(root);
            } else {
                const std::string drive = root.substr(0, 2);
                m_strDriveDisplayName = volume.label.empty() ? "Local Disk (" + drive + ")"
                                                             : volume.label + " (" + drive + ")";
                ShredWholeDrive(drive, volume.fileSystem, format);
            }
        } else if (m_nOptDrive == 0) {
            ShredFreeSpace(root);
        } else if (m_bScheduled) {
            // A skip the user asked for: the log says what was done.
            m_strLogMessage = "Drive " + root + " skipped (/D" + Decimal(m_nOptDrive) + ").";
            AppendLog();
        }
        return 0;
    }
    if (IsLink(path)) {
        return RemoveLinkReported(path, 0);
    }
    std::uint32_t attributes = 0;
    if (fs::attributes(path, attributes) != fs::Error::None) {
        return 2;
    }
    if ((attributes & attr::directory) == 0) {
        return OverwriteTarget(path, false, 0, false, nullptr, 0, 0);
    }
    const int r = ShredFolder(path, (attributes & attr::system) != 0, 0);
    if (r == 0 && IsFolderEmpty(path)) {
        RemoveFolderReported(path, box::IconInformation);
    }
    return r;
}

int CShredderApp::ShredFolder(const std::string& path, bool isSystem, int nested) {
    const int folderOption = m_bScheduled ? m_nOptFolder : GetProfileInt("Folder", 0);
    const int removeOption = m_bScheduled ? m_nOptRemove : GetProfileInt("Remove", 0);
    std::string protectedFolder;
    if (nested == 0 && IsProtectedFolder(path, protectedFolder)) {
        m_bJobIncomplete = true;
        ReportMessage(
            FillPlaceholders(LangString("9039", "Skipping %s folder."), {{"%s", protectedFolder}}),
            box::IconInformation);
        return 0;
    }
    if (isSystem && nested == 0 && !m_bScheduled) {
        const int choice = ShowMessageBox(
            FillPlaceholders(LangString("9040",
                                        "Warning:\n%s\nis marked as a System folder.\nAre you "
                                        "sure you want to shred it?"),
                             {{"%s", path}}),
            box::IconQuestion | box::YesNoCancel | box::DefaultButton2, m_pMainSheet);
        if (choice != answer::Yes) {
            m_bJobIncomplete = true;
            return choice == answer::Cancel ? 1 : 0;
        }
    }
    RemoveDanglingLinks(path);
    fs::Finder finder;
    fs::FindData entry;
    if (finder.first(path + "\\*.*", entry) != fs::Error::None) {
        m_bJobIncomplete = true;
        ReportMessage(LangString("9011", "Invalid find handle."), box::IconError);
        return 1;
    }
    bool stop = false;
    do {
        if (m_bCancel) {
            break;
        }
        if (IsDots(entry.name)) {
            continue;
        }
        const std::string full = path + "\\" + entry.name;
        if (IsLink(full)) {
            stop = RemoveLinkReported(full, nested != 0 ? 1 : 0) == 1;
            continue;
        }
        if ((entry.attributes & attr::directory) == 0) {
            stop = OverwriteTarget(full, false, nested != 0 ? 1 : 0, false, nullptr, 0, 0) == 1;
            continue;
        }
        if (nested == 0 && folderOption == 0) {
            continue;
        }
        if (nested == 0 && folderOption == 1) {
            const int choice = ShowMessageBox(
                FillPlaceholders(LangString("9041", "Shred subfolder:\n%s?"), {{"%s", full}}),
                box::IconQuestion | box::YesNoCancel, m_pMainSheet);
            if (choice == answer::No) {
                continue;
            }
            if (choice != answer::Yes) {
                stop = true;
                continue;
            }
        }
        if (ShredFolder(full, (entry.attributes & attr::system) != 0, nested != 0 ? 1 : 0) == 1) {
            stop = true;
            continue;
        }
        if (nested == 0) {
            bool remove = removeOption == 2;
            if (removeOption == 1) {
                const int choice = ShowMessageBox(
                    FillPlaceholders(LangString("9042", "Remove folder:\n%s?"), {{"%s", full}}),
                    box::IconQuestion | box::YesNoCancel, m_pMainSheet);
                remove = choice == answer::Yes;
                stop = choice != answer::Yes && choice != answer::No;
            }
            if (remove) {
                RemoveFolderReported(full, box::IconError);
            }
        } else if (nested == 1) {
            fs::removeFolder(full);
        }
    } while (!stop && finder.next(entry) == fs::Error::None);
    finder.close();
    if (stop || m_bCancel) {
        m_bJobIncomplete = true;
    }
    return stop ? 1 : 0;
}

int CShredderApp::RemoveFolderReported(const std::string& path, unsigned icon) {
    const fs::Error e = fs::removeFolder(path);
    if (e == fs::Error::None) {
        return 0;
    }
    m_bJobIncomplete = true;
    const auto [number, text] = CrtError(e);
    ReportMessage(
        FillPlaceholders(LangString("9043", "Unable to remove folder:\n%s\n\n"), {{"%s", path}}) +
            FillPlaceholders(LangString("9044", "Error code: %u (%s)."),
                             {{"%u", Decimal(number)}, {"%s", text}}),
        icon);
    return 1;
}

std::uint64_t CShredderApp::GetFolderSize(const std::string& path) {
    std::uint64_t total = 0;
    fs::Finder finder;
    fs::FindData entry;
    if (finder.first(path + "\\*.*", entry) != fs::Error::None) {
        return 0;
    }
    do {
        if (IsDots(entry.name)) {
            continue;
        }
        const std::string full = path + "\\" + entry.name;
        if (IsLink(full)) {
            continue;  // a link's target is not shredded, so it does not count
        }
        total += (entry.attributes & attr::directory) != 0 ? GetFolderSize(full) : entry.size;
    } while (finder.next(entry) == fs::Error::None);
    return total;
}

bool CShredderApp::IsProtectedFolder(const std::string& path, std::string& which) const {
    for (const std::string& folder : m_ProtectedFolders) {
        if (!folder.empty() && SameFolder(path, folder)) {
            which = folder;
            return true;
        }
    }
    return false;
}

}  // namespace wipewell
