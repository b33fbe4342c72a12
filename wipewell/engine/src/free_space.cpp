// Free-space shredding: the free space of a drive is filled with temporary files of at most
// 1 GiB in "SHREDTMP.$$$" at its root, zero-filled until the disk is full, then (for every
// algorithm but Quick Shred) overwritten with the algorithm's passes; the files and their
// folder are removed on every way out, a cancel and a failure included.
#include <algorithm>
#include <cstdio>
#include <mutex>
#include <vector>

#include "platform/fs.h"
#include "platform/machine.h"
#include "wipewell/message_box.h"
#include "wipewell/pass_writer.h"
#include "wipewell/path_checks.h"
#include "wipewell/shredder.h"
#include "wipewell/texts.h"

namespace wipewell {

namespace fs = platform::fs;
namespace machine = platform::machine;

namespace {

// ShredFreeSpace runs the job: it asks for consent, prepares the folder, measures the space with
// GetFreeSpace, has FillTempFile fill one file after another, passes them to OverwriteTarget and
// cleans up. The records tie these stages together: each keeps its file's path, size and open
// handle from creation to clean-up, so the filled space stays taken while it is overwritten.
// passBuffer_ is shared too and must hold the fill data before the first file is filled. The
// result of FillTempFile decides whether filling goes on, while problems reach the user through
// observer_.
constexpr std::uint64_t kFileLimit = 1ULL << 30;
constexpr std::size_t kFillWrite = 65536;
constexpr std::size_t kSmallestWrite = 512;
// 2^30 / 65536 = 16384 whole writes fill one file, so the pass position reaches its range just as
// the file becomes full.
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
        if ((entry.attributes & machine::attributes::kDirectory) == 0 && !IsLink(path)) {
            // Windows refuses to delete a read-only file, so the attributes are cleared first.
            fs::setAttributes(path, 0);
            fs::deleteFile(path);
        }
    } while (finder.next(entry) == fs::Error::None);
}

}  // namespace

// On failure all three values become 0. ShredFreeSpace ignores the returned bool and relies on
// this: a drive that cannot be queried ends up in its "no free space" branch.
bool Shredder::GetFreeSpace(const std::string& root, std::uint64_t& available, std::uint64_t& total,
                            std::uint64_t& free) {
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

// Works in two stages: parallel 64 KiB writes until the limit or the first failure, then single
// writes that shrink to find the last free bytes. The file is left open in every case, because the
// overwriting passes and the clean-up still need its handle. Only Failed shows a message; FileFull
// and DiskFull are normal ends.
FillResult Shredder::FillTempFile(TempFileRecord& record) {
    observer_.SetPassRange(kStepsPerFile);
    observer_.SetPassPosition(0);
    std::int64_t writes = 0;
    // Each write that reached the disk counts as a step (progress, cancel).
    auto written = [this, &record, &writes](std::size_t size) {
        ++writes;
        record.Size += static_cast<std::uint32_t>(size);
        observer_.SetPassPosition(writes);
        observer_.StepTotal();
        observer_.DispatchMessages();
        return !observer_.CancelRequested();
    };

    // Whole writes with several in flight, each through a handle of its own, until the file
    // reaches its limit or a write fails. The file then holds what reached the disk without
    // a gap, and is cut there.
    {
        // The order of these declarations matters. `write` keeps a reference to `handles`, which
        // points into `extra`, so the writer declared below them is destroyed first and joins its
        // threads while the handles still exist.
        std::vector<fs::File> extra;
        const std::vector<fs::File*> handles = HandlesForWriters(record.Handle, kPassWriters, extra);
        const PassWriter::Write write = WriteThroughHandles(handles, passBuffer_);
        const std::uint64_t start = record.Size;
        // Which of the writes from `start` on reached the disk.
        std::mutex mutex;
        // One flag per 64 KiB block, 16384 for a start of 0. The mutex is needed because
        // neighbouring vector<bool> elements share storage, so even writes to different flags
        // would race.
        std::vector<bool> landed((kFileLimit - std::min(start, kFileLimit)) / kFillWrite);
        // One slot per handle that could be opened, so a slot number is also a valid index into
        // `handles`.
        PassWriter writer(static_cast<int>(handles.size()),
                          [&](int slot, std::uint64_t offset, std::size_t n) {
                              const fs::Error e = write(slot, offset, n);
                              if (e == fs::Error::None) {
                                  std::lock_guard lock(mutex);
                                  landed[(offset - start) / kFillWrite] = true;
                              }
                              return e;
                          });
        bool cancelled = false;
        const PassWriter::Result result = writer.WritePass(
            [&, at = start](PassWriter::Job& job) mutable {
                // Jobs start at multiples of 64 KiB from `start` and end at the limit. After a
                // failure or a cancel the writer asks for no more of them.
                if (at >= kFileLimit) {
                    return false;
                }
                job = {at, kFillWrite};
                at += kFillWrite;
                return true;
            },
            [&] {
                // written(0) stands first so that it also runs for writes returning after a
                // cancel; the other way round they would not be counted. Once set, `cancelled`
                // stays set.
                cancelled = !written(0) || cancelled;
                return !cancelled;
            });
        // Counts blocks up to the first gap. If the writes at 0 and 131072 landed but the one at
        // 65536 failed, `end` is 65536 although 131072 bytes were written.
        std::uint64_t end = start;
        for (std::size_t i = 0; i < landed.size() && landed[i]; ++i) {
            end += kFillWrite;
        }
        record.Size = static_cast<std::uint32_t>(end);
        // Tested before the cancel, so a file whose last block landed counts as full even if a
        // cancel came with it.
        if (end >= kFileLimit) {
            return FillResult::FileFull;
        }
        // Sets the position for both the cut below and the sequential writes of the second stage.
        record.Handle.seek(static_cast<std::int64_t>(end), fs::Origin::Begin);
        // The two differ only if some block landed beyond a gap. Cutting the file there gives that
        // space back, and the single writes then take it again without a hole.
        if (end != start + result.bytes) {
            record.Handle.setEnd();
        }
        if (cancelled) {
            return FillResult::Cancelled;
        }
    }

    // The rest one write at a time, each failed write tried again in halves down to the
    // smallest, so that the last bytes of a full disk are taken too.
    std::size_t writeSize = kFillWrite;
    fs::Error error = fs::Error::None;
    while (true) {
        std::size_t done = 0;
        error = record.Handle.write(passBuffer_, writeSize, done);
        // A short write without an error is treated as a full disk, so it takes the same halving
        // path.
        if (error == fs::Error::None && done != writeSize) {
            error = fs::Error::DiskFull;
        }
        if (error != fs::Error::None) {
            // Whatever part went in stays counted; the rest is tried in smaller writes.
            record.Size += static_cast<std::uint32_t>(done);
            // Puts the next, smaller write right behind the part that went in.
            if (done != 0) {
                record.Handle.seek(static_cast<std::int64_t>(record.Size), fs::Origin::Begin);
            }
            if (writeSize == kSmallestWrite) {
                break;
            }
            writeSize /= 2;
            continue;
        }
        const bool goOn = written(writeSize);
        if (record.Size >= kFileLimit) {
            return FillResult::FileFull;
        }
        if (!goOn) {
            return FillResult::Cancelled;
        }
    }
    // Only the error of the last 512-byte attempt counts; those of the larger sizes led to a retry
    // and are forgotten.
    if (error == fs::Error::DiskFull) {
        return FillResult::DiskFull;
    }
    observer_.JobIncomplete();
    observer_.Report(FillPlaceholders(Text("9047",
                                           "Write failed due to unexpected error.\r\nSystem "
                                           "error message: %s\r\nSystem error code: 0x"),
                                      {{"%s", fs::errorText(error).substr(0, 255)}}) +
                         " " + ErrorCodeHex(fs::code(error)),
                     box::kIconInformation);
    return FillResult::Failed;
}

// `root` must end with a backslash: "C:\" gives the drive "C:" and the folder "C:\SHREDTMP.$$$".
// Once the folder exists, each early return has to remove it again.
void Shredder::ShredFreeSpace(const std::string& root) {
    if (machine_.XpOrMe && !settings_.Scheduled &&
        observer_.Ask(Text("9026",
                           "Under Windows XP and Windows ME, this command may cause the "
                           "System\nRestore feature to discard all of your existing "
                           "Restore Points, and\ncreate a new Restore Point after "
                           "shredding is complete.\n\nAre you sure you wish to proceed?"),
                      box::kIconInformation | box::kOkCancel) != answer::kOk) {
        observer_.JobIncomplete();
        return;
    }
    if (!settings_.Scheduled &&
        observer_.Ask(
            Text("9027",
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
            box::kIconInformation | box::kOkCancel,
            Text("9063", "Shred free space warning")) != answer::kOk) {
        observer_.JobIncomplete();
        return;
    }
    const int number = settings_.AlgorithmNumber;
    const ShredAlgorithm* algorithm = settings_.Algorithm;
    if (algorithm == nullptr) {
        ReportMissingAlgorithm();
        return;
    }
    // Clears a cancel left from an earlier job, which would otherwise stop this one at its first
    // write.
    observer_.SetCancelRequested(false);
    const std::string drive = root.substr(0, 2);
    const std::string folder = root + "SHREDTMP.$$$";

    // The folder must be a folder of this drive: a link there could lead the files onto
    // another drive or into someone else's files.
    if (IsLink(folder) && !RemoveLink(folder)) {
        observer_.JobIncomplete();
        observer_.Report(Text("9012", "Unable to create temporary folder."), box::kIconError);
        return;
    }
    if (const fs::Error e = fs::createFolder(folder);
        e != fs::Error::None && e != fs::Error::AlreadyExists) {
        observer_.JobIncomplete();
        observer_.Report(Text("9012", "Unable to create temporary folder."), box::kIconError);
        return;
    }
    std::uint64_t available = 0, total = 0, free = 0;
    GetFreeSpace(root, available, total, free);
    if (available == 0) {
        observer_.JobIncomplete();
        observer_.Report(
            FillPlaceholders(free != 0
                                 ? Text("9045",
                                        "There is no free space available on drive "
                                        "%c\nfor the current user account.")
                                 : Text("9046", "Three is no free space available on drive %c"),
                             {{"%c", drive}}),
            box::kIconError);
        fs::removeFolder(folder);
        return;
    }
    if (available != free) {
        const int choice = observer_.Report(
            Text("9033",
                 "There is a disk space quota in effect for your account. Quorvane Grellon "
                 "will only be able to shred the amount of free space available to your "
                 "account, not necessarily the entire disk. Do you wish to proceed anyway?"),
            box::kIconQuestion | box::kYesNo | box::kDefaultButton2);
        // A scheduled run goes on whatever Report returns, as nobody may be there to answer.
        if (!settings_.Scheduled && choice != answer::kYes) {
            observer_.JobIncomplete();
            fs::removeFolder(folder);
            return;
        }
    }
    // Whole GiBs plus one file for the remainder: 2.5 GiB gives 3 files. Exactly 2 GiB also gives
    // 3, the last one taking whatever is still free.
    const std::uint64_t count = (available >> 30) + 1;
    std::vector<TempFileRecord> records;
    try {
        records.resize(count);
    } catch (const std::bad_alloc&) {
        observer_.JobIncomplete();
        observer_.Report(Text("9006", "Memory allocation error."), box::kIconInformation);
        fs::removeFolder(folder);
        return;
    }
    // The fill counts as a pass of its own ahead of the algorithm's: 3 passes make 4. For number 0
    // the fill is the shredding itself, so nothing is added.
    const std::uint64_t passes =
        static_cast<std::uint64_t>(algorithm->PassesCount) + (number != 0 ? 1 : 0);
    observer_.SetJobTotalRange(TotalRangeFor(passes, available));
    if (!observer_.OpenProgress()) {
        fs::removeFolder(folder);
        return;
    }
    observer_.SetProgressCaption(Text("9917", "Shredding free space on drive") + " " + drive);
    observer_.SetItemLine(Text("9908", "Preparing temporary files."));
    observer_.SetPassLine(Text("9909", "This may take a minute or two."));
    observer_.SetPassRange(static_cast<std::int64_t>(count));
    observer_.SetPassPosition(0);
    observer_.ShowProgress();
    observer_.RepaintProgress();
    FillPassBuffer(passBuffer_, PassFill::Pattern, nullptr, 0);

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
        options.access = fs::access::kRead | fs::access::kWrite;
        options.share = fs::share::kNone;
        // CreateAlways empties a file of the same name left by an earlier run.
        options.disposition = fs::Disposition::CreateAlways;
        options.writeThrough = true;
        options.unbuffered = true;
        if (record.Handle.open(record.Path, options) != fs::Error::None) {
            observer_.JobIncomplete();
            observer_.Report(Text("9013", "Error creating temporary files."), box::kIconError);
            // Leaves the loop without setting `stop`, so the files already filled are still
            // overwritten.
            break;
        }
        ++created;
        observer_.SetItemLine(FillPlaceholders(
            Text("9914", "%s temporary file %u of %t."),
            {{"%s", number == 0 ? Text("9915", "Shredding") : Text("9916", "Preparing")},
             {"%u", std::to_string(created)},
             {"%t", std::to_string(count)}}));
        const FillResult r = FillTempFile(record);
        // DiskFull does not end the loop: the remaining files are still created and try for any
        // space that is left.
        stop = r == FillResult::Failed || r == FillResult::Cancelled;
    }

    if (!stop && !observer_.CancelRequested() && number != 0 && created > 0) {
        // The first failed open ends the creation loop, so the files made are exactly records[0]
        // to records[created - 1].
        for (unsigned j = 1; j <= created && !observer_.CancelRequested(); ++j) {
            ShredTarget target = ShredTarget::TempFile(records[j - 1], j, created);
            if (OverwriteTarget(target) == ShredResult::Stop) {
                break;
            }
        }
    }
    if (observer_.CancelRequested()) {
        observer_.JobIncomplete();
    }

    // Clean-up: every file that was made goes, whatever happened before.
    observer_.SetItemLine(Text("9911", "Deleting temporary files."));
    observer_.SetPassLine(Text("9912", "This may take a moment."));
    observer_.SetPassRange(static_cast<std::int64_t>(count));
    observer_.SetPassPosition(0);
    // From here on the clean-up must run to its end, so it can no longer be cancelled.
    observer_.DisableCancel();
    observer_.RepaintProgress();
    // Goes over all records, not just those created, to bring the bar to its range. An open handle
    // marks a file that was made.
    for (std::uint64_t i = 0; i < count; ++i) {
        TempFileRecord& record = records[i];
        if (record.Handle.isOpen()) {
            // The file was opened without sharing, so it has to be closed before it can be
            // deleted.
            record.Handle.close();
            fs::deleteFile(record.Path);
        }
        observer_.SetPassPosition(static_cast<std::int64_t>(i + 1));
        observer_.RepaintProgress();
    }
    records.clear();
    RemoveLeftoverTempFiles(folder);
    fs::removeFolder(folder);
    observer_.CloseProgress();
    observer_.ReleaseFocus();
}

}  // namespace wipewell
