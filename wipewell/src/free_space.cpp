// Free-space shredding: the free space of a drive is filled with temporary files of at most
// 1 GiB in "SHREDTMP.$$$" at its root, zero-filled until the disk is full, then (for every
// algorithm but Quick Shred) overwritten with the algorithm's passes; the files and their
// folder are removed on every way out, a cancel and a failure included.
#include <cstdio>

#include "platform/fs.h"
#include "platform/machine.h"
#include "platform/ui.h"
#include "wipewell/path_checks.h"
#include "wipewell/progress_dlg.h"
#include "wipewell/shredder_app.h"
#include "wipewell/texts.h"

namespace wipewell {

namespace fs = platform::fs;
namespace machine = platform::machine;

// A pass count times a byte count, which may not fit 64 bits before it is scaled down.
__extension__ typedef unsigned __int128 WideCount;

namespace {

constexpr std::uint64_t kFileLimit = 1ULL << 30;
constexpr std::size_t kFillWrite = 65536;
constexpr std::size_t kSmallestWrite = 512;
constexpr std::int64_t kStepsPerFile = kFileLimit / kFillWrite;

std::string TempFileName(unsigned index) {
    char name[32];
    std::snprintf(name, sizeof name, "SHRED%03u.TMP", index);
    return name;
}

// Temporary files an interrupted earlier run left behind (never links, nor anything else).
void RemoveLeftoverTempFiles(const std::string& folder) {
    fs::Finder finder;
    fs::FindData entry;
    if (finder.first(folder + "\\SHRED???.TMP", entry) != fs::Error::None) {
        return;
    }
    do {
        const std::string path = folder + "\\" + entry.name;
        if ((entry.attributes & machine::attributes::directory) == 0 && !IsLink(path)) {
            fs::setAttributes(path, 0);
            fs::deleteFile(path);
        }
    } while (finder.next(entry) == fs::Error::None);
}

}  // namespace

bool CShredderApp::GetFreeSpace(const std::string& root, std::uint64_t& available,
                                std::uint64_t& total, std::uint64_t& free) {
    fs::FreeSpace space;
    if (fs::freeSpace(root, space) != fs::Error::None) {
        available = total = free = 0;
        return false;
    }
    available = space.availableToUser;
    total = space.total;
    free = space.free;
    return true;
}

int CShredderApp::FillTempFile(TempFileRecord& record) {
    if (m_pProgressDlg != nullptr) {
        m_pProgressDlg->SetPassRange(kStepsPerFile);
        m_pProgressDlg->SetPassPosition(0);
    }
    std::size_t writeSize = kFillWrite;
    std::int64_t writes = 0;
    fs::Error error = fs::Error::None;
    while (true) {
        std::size_t done = 0;
        error = record.Handle.write(m_pPassBuffer.get(), writeSize, done);
        if (error == fs::Error::None && done != writeSize) {
            error = fs::Error::DiskFull;
        }
        if (error != fs::Error::None) {
            // Whatever part went in stays counted; the rest is tried in smaller writes.
            record.Size += static_cast<std::uint32_t>(done);
            if (done != 0) {
                record.Handle.seek(static_cast<std::int64_t>(record.Size), fs::Origin::Begin);
            }
            if (writeSize == kSmallestWrite) {
                break;
            }
            writeSize /= 2;
            continue;
        }
        ++writes;
        record.Size += static_cast<std::uint32_t>(writeSize);
        if (m_pProgressDlg != nullptr) {
            m_pProgressDlg->SetPassPosition(writes);
            m_pProgressDlg->StepTotal();
        }
        if (record.Size >= kFileLimit) {
            return 0;
        }
        platform::ui::pumpMessages();
        if (m_bCancel) {
            return 3;
        }
    }
    if (error == fs::Error::DiskFull) {
        return 1;
    }
    m_bJobIncomplete = true;
    ReportMessage(FillPlaceholders(LangString("9047",
                                              "Write failed due to unexpected error.\r\nSystem "
                                              "error message: %s\r\nSystem error code: 0x"),
                                   {{"%s", fs::errorText(error).substr(0, 255)}}) +
                      " " + ErrorCodeHex(fs::code(error)),
                  box::IconInformation);
    return 2;
}

void CShredderApp::ShredFreeSpace(const std::string& root) {
    if (m_bXpOrMe && !m_bScheduled &&
        ShowMessageBox(LangString("9026",
                                  "Under Windows XP and Windows ME, this command may cause the "
                                  "System\nRestore feature to discard all of your existing "
                                  "Restore Points, and\ncreate a new Restore Point after "
                                  "shredding is complete.\n\nAre you sure you wish to proceed?"),
                       box::IconInformation | box::OkCancel, m_pMainSheet) != answer::Ok) {
        m_bJobIncomplete = true;
        return;
    }
    if (!m_bScheduled &&
        ShowMessageBox(
            LangString(
                "9027",
                "This function allocates all available free space on the selected drive.\n"
                "Therefore, it is normal for Windows to present a warning prompt\nthat you have "
                "run out of disk space while Shred is working. Some\nversions of Windows may "
                "offer to launch the Disk Cleanup utility for you.\nIf this prompt appears (and "
                "it may appear more than once), just\nacknowledge it and do not launch the Disk "
                "Cleanup utility.\n\nIt is also strongly recommended that you close any other "
                "applications\nthat may attempt to write to the selected drive while Shred is "
                "working.\n\nShredding large amounts (e.g, gigabytes) of free space may take "
                "several\nhours, especially if you're using the \"Thorough shred\" option.\n\nIf "
                "you don't want to shred free space now, either click the Cancel\nbutton or press "
                "{Esc}"),
            box::IconInformation | box::OkCancel, m_pMainSheet,
            LangString("9063", "Shred free space warning")) != answer::Ok) {
        m_bJobIncomplete = true;
        return;
    }
    const int number = m_bScheduled ? m_nOptMethod : ChosenMethod();
    const ShredAlgorithm* algorithm = AlgorithmAt(number);
    if (algorithm == nullptr) {
        ReportMissingAlgorithm(number);
        return;
    }
    m_bCancel = false;
    const std::string drive = root.substr(0, 2);
    const std::string folder = root + "SHREDTMP.$$$";

    // The folder must be a folder of this drive: a link there could lead the files onto
    // another drive or into someone else's files.
    if (IsLink(folder) && !RemoveLink(folder)) {
        m_bJobIncomplete = true;
        ReportMessage(LangString("9012", "Unable to create temporary folder."), box::IconError);
        return;
    }
    if (const fs::Error e = fs::createFolder(folder);
        e != fs::Error::None && e != fs::Error::AlreadyExists) {
        m_bJobIncomplete = true;
        ReportMessage(LangString("9012", "Unable to create temporary folder."), box::IconError);
        return;
    }
    std::uint64_t available = 0, total = 0, free = 0;
    GetFreeSpace(root, available, total, free);
    if (available == 0) {
        m_bJobIncomplete = true;
        ReportMessage(
            FillPlaceholders(free != 0 ? LangString("9045",
                                                    "There is no free space available on drive "
                                                    "%c\nfor the current user account.")
                                       : LangString("9046",
                                                    "Three is no free space available on drive %c"),
                             {{"%c", drive}}),
            box::IconError);
        fs::removeFolder(folder);
        return;
    }
    if (available != free) {
        const int choice = ReportMessage(
            LangString("9033",
                       "There is a disk space quota in effect for your account. Quorvane Grellon "
                       "will only be able to shred the amount of free space available to your "
                       "account, not necessarily the entire disk. Do you wish to proceed anyway?"),
            box::IconQuestion | box::YesNo | box::DefaultButton2);
        if (!m_bScheduled && choice != answer::Yes) {
            m_bJobIncomplete = true;
            fs::removeFolder(folder);
            return;
        }
    }
    const std::uint64_t count = (available >> 30) + 1;
    std::vector<TempFileRecord> records;
    try {
        records.resize(count);
    } catch (const std::bad_alloc&) {
        m_bJobIncomplete = true;
        ReportMessage(LangString("9006", "Memory allocation error."), box::IconInformation);
        fs::removeFolder(folder);
        return;
    }
    const std::uint64_t passes =
        static_cast<std::uint64_t>(algorithm->PassesCount) + (number != 0 ? 1 : 0);
    const auto range = static_cast<WideCount>(passes) * available >> 16;
    m_nTotalRange = static_cast<std::int64_t>(std::min<WideCount>(range, INT64_MAX - 1)) + 1;
    if (!OpenProgressDialog()) {
        fs::removeFolder(folder);
        return;
    }
    m_pProgressDlg->setText(LangString("9917", "Shredding free space on drive") + " " + drive);
    m_pProgressDlg->SetItemLine(LangString("9908", "Preparing temporary files."));
    m_pProgressDlg->SetPassLine(LangString("9909", "This may take a minute or two."));
    m_pProgressDlg->SetPassRange(static_cast<std::int64_t>(count));
    m_pProgressDlg->SetPassPosition(0);
    m_pProgressDlg->ShowAndEnable();
    m_pProgressDlg->RepaintNow();
    FillPassBuffer(PassFill::Pattern, nullptr, 0);

    unsigned created = 0;
    bool stop = false;
    for (std::uint64_t i = 0; i < count && !stop; ++i) {
        TempFileRecord& record = records[i];
        record.Path = folder + "\\" + TempFileName(static_cast<unsigned>(i));
        // A link left in the folder is removed, never written through.
        if (IsLink(record.Path)) {
            RemoveLink(record.Path);
        }
        fs::OpenOptions options;
        options.access = fs::access::read | fs::access::write;
        options.share = fs::share::none;
        options.disposition = fs::Disposition::CreateAlways;
        options.writeThrough = true;
        options.unbuffered = true;
        if (record.Handle.open(record.Path, options) != fs::Error::None) {
            m_bJobIncomplete = true;
            ReportMessage(LangString("9013", "Error creating temporary files."), box::IconError);
            break;
        }
        ++created;
        m_pProgressDlg->SetItemLine(FillPlaceholders(
            LangString("9914", "%s temporary file %u of %t."),
            {{"%s", number == 0 ? LangString("9915", "Shredding") : LangString("9916", "Preparing")},
             {"%u", std::to_string(created)},
             {"%t", std::to_string(count)}}));
        const int r = FillTempFile(record);
        stop = r == 2 || r == 3;
    }

    if (!stop && !m_bCancel && number != 0 && created > 0) {
        for (unsigned j = 1; j <= created && !m_bCancel; ++j) {
            if (OverwriteTarget({}, false, 0, true, &records[j - 1], j, created) == 1) {
                break;
            }
        }
    }
    if (m_bCancel) {
        m_bJobIncomplete = true;
    }

    // Clean-up: every file that was made goes, whatever happened before.
    if (m_pProgressDlg != nullptr) {
        m_pProgressDlg->SetItemLine(LangString("9911", "Deleting temporary files."));
        m_pProgressDlg->SetPassLine(LangString("9912", "This may take a moment."));
        m_pProgressDlg->SetPassRange(static_cast<std::int64_t>(count));
        m_pProgressDlg->SetPassPosition(0);
        m_pProgressDlg->m_CancelButton.enable(false);
        m_pProgressDlg->RepaintNow();
    }
    for (std::uint64_t i = 0; i < count; ++i) {
        TempFileRecord& record = records[i];
        if (record.Handle.isOpen()) {
            record.Handle.close();
            fs::deleteFile(record.Path);
        }
        if (m_pProgressDlg != nullptr) {
            m_pProgressDlg->SetPassPosition(static_cast<std::int64_t>(i + 1));
            m_pProgressDlg->RepaintNow();
        }
    }
    records.clear();
    RemoveLeftoverTempFiles(folder);
    fs::removeFolder(folder);
    CloseProgressDialog();
}

}  // namespace wipewell
