// The writer every shredding feature runs through (OverwriteTarget), items, folder trees and
// the engine's messages.
#include "wipewell/shredder.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <utility>

#include "platform/clock.h"
#include "platform/fs.h"
#include "platform/machine.h"
#include "platform/text.h"
#include "wipewell/message_box.h"
#include "wipewell/pass_writer.h"
#include "wipewell/path_checks.h"
#include "wipewell/texts.h"

namespace wipewell {

namespace fs = platform::fs;
namespace machine = platform::machine;
namespace attr = platform::machine::attributes;

namespace {

constexpr std::uint64_t kStep = kPassBufferSize;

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

SubFolderChoice SubFolderChoiceOf(int stored) {
    return stored == 0   ? SubFolderChoice::Never
           : stored == 1 ? SubFolderChoice::Prompt
                         : SubFolderChoice::Always;
}

RemoveChoice RemoveChoiceOf(int stored) {
    return stored == 1   ? RemoveChoice::Prompt
           : stored == 2 ? RemoveChoice::Always
                         : RemoveChoice::Never;
}

DriveItemChoice DriveItemChoiceOf(int stored) {
    return stored == -1  ? DriveItemChoice::Ask
           : stored == 0 ? DriveItemChoice::FreeSpace
                         : DriveItemChoice::Skip;
}

// Wide enough for passes times bytes of the largest drive.
__extension__ using WideCount = unsigned __int128;

std::int64_t TotalRangeFor(std::uint64_t passes, std::uint64_t bytes) {
    const auto steps = static_cast<WideCount>(passes) * bytes / kPassBufferSize;
    return static_cast<std::int64_t>(std::min<WideCount>(steps, INT64_MAX - 1) + 1);
}

Shredder::Shredder(ShredSettings settings, ShredMachine machine, std::uint8_t* passBuffer,
                   ShredObserver& observer)
    : settings_(std::move(settings)),
      machine_(std::move(machine)),
      passBuffer_(passBuffer),
      observer_(observer) {}

std::string Shredder::Text(std::string_view key, std::string_view defaultText) const {
    return HashToLineFeed(ReadLanguageText(settings_.LanguageFile, key, defaultText, 2000));
}

void Shredder::ReportMissingAlgorithm() {
    observer_.JobIncomplete();
    observer_.Report(
        "Error: There is no shredding algorithm number " + Decimal(settings_.AlgorithmNumber) + ".",
        box::kIconError);
}

// --- the writer ---

bool Shredder::PassStepDone(std::int64_t& step) {
    observer_.SetPassPosition(++step);
    observer_.StepTotal();
    observer_.RepaintProgress();
    observer_.DispatchMessages();
    return !observer_.CancelRequested();
}

ShredResult Shredder::OverwriteTarget(ShredTarget& target) {
    if (settings_.Algorithm == nullptr) {
        ReportMissingAlgorithm();
        return ShredResult::Stop;
    }
    std::srand(static_cast<unsigned>(
        std::chrono::duration_cast<std::chrono::seconds>(platform::clock::now().time_since_epoch())
            .count()));
    systemExtents_.clear();
    switch (target.Kind()) {
        case TargetKind::Drive:
            return OverwriteDrive(target.Path(), *settings_.Algorithm);
        case TargetKind::File:
            // A link is never written through: it goes as a link.
            if (IsLink(target.Path())) {
                return RemoveLinkReported(target.Path(), target.Role() != FileRole::Named);
            }
            break;
        case TargetKind::TempFile:
            break;
    }
    if (!observer_.OpenProgress()) {
        return ShredResult::Stop;
    }
    observer_.ShowProgress();
    return OverwriteFile(target, *settings_.Algorithm);
}

bool Shredder::PrepareFile(ShredTarget& target, ShredResult& result) {
    const std::string& path = target.Path();
    result = ShredResult::Continue;
    if (target.Kind() == TargetKind::TempFile) {
        observer_.SetItemLine(
            FillPlaceholders(Text("9919", "%s (%u of %t)"), {{"%s", path},
                                                             {"%u", Decimal(target.FileNumber())},
                                                             {"%t", Decimal(target.FileCount())}}));
        target.Open();
        return true;
    }
    observer_.SetItemLine(path);
    std::uint32_t attributes = 0;
    if (fs::attributes(path, attributes) != fs::Error::None) {
        observer_.JobIncomplete();
        observer_.Report(
            FillPlaceholders(Text("9034", "Error: Unable to access\n%s"), {{"%s", path}}),
            box::kIconError);
        return false;
    }
    if ((attributes & (attr::kReadOnly | attr::kHidden | attr::kSystem)) != 0 &&
        target.Role() == FileRole::Named && !settings_.Scheduled) {
        const int choice = observer_.Ask(
            FillPlaceholders(Text("9036",
                                  "Warning\n%s\nis marked with the System, Hidden,\nand/or "
                                  "Read-only attributes.\n\nAre you sure you want to shred it?"),
                             {{"%s", path}}),
            box::kIconQuestion | box::kYesNoCancel | box::kDefaultButton2);
        if (choice != answer::kYes) {
            observer_.JobIncomplete();
            result = choice == answer::kCancel ? ShredResult::Stop : ShredResult::Continue;
            return false;
        }
    }
    fs::setAttributes(path, 0);
    if (target.Open() != fs::Error::None) {
        observer_.JobIncomplete();
        observer_.Report(
            FillPlaceholders(Text("9037",
                                  "Could not obtain exclusive access to\n%s\n\nFiles that are in "
                                  "use by other programs\nor Windows itself cannot be shredded."),
                             {{"%s", path}}),
            box::kIconError);
        result = target.Role() != FileRole::Named ? ShredResult::Stop : ShredResult::Continue;
        return false;
    }
    return true;
}

ShredResult Shredder::OverwriteFile(ShredTarget& target, const ShredAlgorithm& algorithm) {
    ShredResult early = ShredResult::Continue;
    if (!PrepareFile(target, early)) {
        return early;
    }
    // The passes. Every write is checked: a file whose overwrite failed is left where it is.
    // Each writer has a handle of its own on the open file; where no more can be opened,
    // fewer writes are in flight.
    const std::uint64_t size = target.Size();
    std::vector<fs::File*> handles =
        target.WriterHandles(PassWritersFor(size, static_cast<std::size_t>(kStep)));
    std::optional<PassWriter> writer;
    writer.emplace(static_cast<int>(handles.size()), WriteThroughHandles(handles, passBuffer_));
    const std::int64_t steps = static_cast<std::int64_t>(size / kStep) + 2;
    observer_.SetPassRange(steps);
    observer_.SetPassPosition(0);
    fs::Error writeError = fs::Error::None;
    int k = 0;
    for (const ShredPass& pass : algorithm.Passes) {
        observer_.SetPassLine(PreparePass(pass, ++k, algorithm.PassesCount));
        if (fs::Error e = target.Handle().seek(0, fs::Origin::Begin); e != fs::Error::None) {
            observer_.ShowSystemError(fs::code(e));
            observer_.JobIncomplete();
            return ShredResult::Stop;
        }
        // Several 64 KiB writes in flight; each one counts (progress, cancel) once it is on
        // the disk, and the pass ends only when all of them are.
        std::int64_t j = 0;
        auto stepDone = [this, &j] { return PassStepDone(j); };
        writeError = writer->WritePass(size, static_cast<std::size_t>(kStep), stepDone).error;
        if (observer_.CancelRequested() || writeError != fs::Error::None) {
            break;
        }
        // The steps past the file's end.
        while (j < steps && stepDone()) {
        }
        if (observer_.CancelRequested()) {
            break;
        }
    }
    // The other handles go before the file is cut, renamed and deleted.
    writer.reset();
    target.CloseWriterHandles();
    if (writeError != fs::Error::None) {
        observer_.JobIncomplete();
        observer_.Report(FillPlaceholders(Text("9047",
                                               "Write failed due to unexpected error.\r\nSystem "
                                               "error message: %s\r\nSystem error code: 0x"),
                                          {{"%s", fs::errorText(writeError)}}) +
                             " " + ErrorCodeHex(fs::code(writeError)) + "\r\n" + target.Path(),
                         box::kIconInformation);
        return target.Role() != FileRole::Named || target.Kind() == TargetKind::TempFile
                   ? ShredResult::Stop
                   : ShredResult::Continue;
    }
    if (target.Kind() == TargetKind::TempFile) {
        return observer_.CancelRequested() ? ShredResult::Stop : ShredResult::Continue;
    }
    return FinishFile(target);
}

ShredResult Shredder::FinishFile(ShredTarget& target) {
    // Cut to zero length, give it a random name of the same shape and delete it.
    if (fs::Error e = target.CutToZero(); e != fs::Error::None) {
        observer_.ShowSystemError(fs::code(e));
        observer_.JobIncomplete();
        return ShredResult::Stop;
    }
    const ShredResult goOn =
        observer_.CancelRequested() ? ShredResult::Stop : ShredResult::Continue;
    if (target.Role() == FileRole::RecycleItem) {
        return goOn;
    }
    // A file of a recycle-bin folder that cannot be deleted keeps its random name silently;
    // one whose name could not be hidden is told like a named file that stays.
    const RemovalResult removal = target.Remove();
    if (removal == RemovalResult::Deleted ||
        (removal == RemovalResult::NotDeleted && target.Role() != FileRole::Named)) {
        return goOn;
    }
    observer_.JobIncomplete();
    const int choice = observer_.Report(
        FillPlaceholders(
            Text("9038",
                 "The contents of \n%s\nhave been shredded, but Quorvane Grellon was unable to "
                 "delete the file.\nThis could be caused by either a hardware failure or\nan "
                 "error within the disk's directory structure.\n\nClick OK (or press Enter) to "
                 "proceed with remaining files (if any).\nClick Cancel (or press Esc) to abandon "
                 "any further processing."),
            {{"%s", target.Path()}}),
        box::kIconError | box::kOkCancel);
    if (choice != answer::kOk) {
        return ShredResult::Stop;
    }
    return observer_.CancelRequested() ? ShredResult::Stop : ShredResult::Continue;
}

std::string Shredder::PreparePass(const ShredPass& pass, int number, int count) {
    std::string line = FillPlaceholders(Text("9921", "Pass %d of %e"),
                                        {{"%d", Decimal(number)}, {"%e", Decimal(count)}});
    switch (FillOf(pass)) {
        case PassFill::Random:
            FillPassBuffer(passBuffer_, PassFill::Random, nullptr, 0);
            line += Text("9923", ": Write random data.");
            break;
        case PassFill::Complement:
            FillPassBuffer(passBuffer_, PassFill::Complement, nullptr, 0);
            line += Text("9924", ": Write complementary to previous pass pattern.");
            break;
        case PassFill::Pattern: {
            const std::int32_t length = std::min<std::int32_t>(
                pass.PatternLength, static_cast<std::int32_t>(pass.Pattern.size()));
            FillPassBuffer(passBuffer_, PassFill::Pattern, pass.Pattern.data(), length);
            line += Text("9922", ": Writing");
            line += " 0x";
            for (std::int32_t i = 0; i < length; ++i) {
                line += FormatPatternByte(pass.Pattern[static_cast<std::size_t>(i)]);
            }
            break;
        }
    }
    return line;
}

ShredResult Shredder::RemoveLinkReported(const std::string& path, bool stopOnFailure) {
    if (RemoveLink(path)) {
        return ShredResult::Continue;
    }
    observer_.JobIncomplete();
    observer_.Report(FillPlaceholders(Text("9034", "Error: Unable to access\n%s"), {{"%s", path}}),
                     box::kIconError);
    return stopOnFailure ? ShredResult::Stop : ShredResult::Continue;
}

// --- items and folders ---

ItemResult Shredder::ShredItem(const std::string& item) {
    std::optional<machine::WindowsPath> parsed;
    if (IsAbsoluteItem(item)) {
        parsed = machine::parsePath(item);
    }
    if (!parsed || parsed->isDevice()) {
        return ItemResult::NotAnItem;
    }
    const std::string path = parsed->text();
    if (parsed->isRoot()) {
        const std::string root = platform::text::toUpper(path);
        const bool fixed =
            std::any_of(machine_.FixedDrives.begin(), machine_.FixedDrives.end(),
                        [&](const std::string& s) { return !s.empty() && s == root; });
        if (!fixed) {
            return ItemResult::NotAnItem;
        }
        if (settings_.DriveItems == DriveItemChoice::Ask) {
            fs::VolumeInfo volume;
            fs::volumeInformation(root, volume);
            std::optional<DriveOptions> choice = observer_.AskDriveOptions(volume.fileSystem);
            if (!choice) {
                observer_.JobIncomplete();
                return ItemResult::Stop;
            }
            if (choice->FreeSpaceOnly) {
                ShredFreeSpace(root);
            } else {
                const std::string drive = root.substr(0, 2);
                ShredWholeDrive(drive, volume.fileSystem, choice->Format,
                                volume.label.empty() ? "Local Disk (" + drive + ")"
                                                     : volume.label + " (" + drive + ")");
            }
        } else {
            ShredDriveRoot(root);
        }
        return ItemResult::Done;
    }
    if (IsLink(path)) {
        RemoveLinkReported(path, false);
        return ItemResult::Done;
    }
    std::uint32_t attributes = 0;
    if (fs::attributes(path, attributes) != fs::Error::None) {
        return ItemResult::NotAnItem;
    }
    if ((attributes & attr::kDirectory) == 0) {
        ShredTarget target = ShredTarget::File(path);
        return OverwriteTarget(target) == ShredResult::Stop ? ItemResult::Stop : ItemResult::Done;
    }
    const ShredResult r =
        ShredFolder(path, (attributes & attr::kSystem) != 0, FolderNesting::Chosen);
    if (r == ShredResult::Continue && IsFolderEmpty(path)) {
        RemoveFolderReported(path, box::kIconInformation);
    }
    return r == ShredResult::Stop ? ItemResult::Stop : ItemResult::Done;
}

void Shredder::ShredDriveRoot(const std::string& root) {
    if (settings_.DriveItems == DriveItemChoice::FreeSpace) {
        ShredFreeSpace(root);
    } else if (settings_.Scheduled) {
        // A skip the user asked for: the log says what was done.
        observer_.Log("Drive " + root + " skipped (/D" + Decimal(settings_.DriveSwitch) + ").");
    }
}

ShredResult Shredder::ShredFolder(const std::string& path, bool isSystem, FolderNesting nested) {
    const bool chosen = nested == FolderNesting::Chosen;
    std::string protectedFolder;
    if (chosen && IsProtectedFolder(path, protectedFolder)) {
        observer_.JobIncomplete();
        observer_.Report(
            FillPlaceholders(Text("9039", "Skipping %s folder."), {{"%s", protectedFolder}}),
            box::kIconInformation);
        return ShredResult::Continue;
    }
    if (isSystem && chosen && !settings_.Scheduled) {
        const int choice = observer_.Ask(
            FillPlaceholders(Text("9040",
                                  "Warning:\n%s\nis marked as a System folder.\nAre you sure you "
                                  "want to shred it?"),
                             {{"%s", path}}),
            box::kIconQuestion | box::kYesNoCancel | box::kDefaultButton2);
        if (choice != answer::kYes) {
            observer_.JobIncomplete();
            return choice == answer::kCancel ? ShredResult::Stop : ShredResult::Continue;
        }
    }
    RemoveDanglingLinks(path);
    fs::Finder finder;
    fs::FindData entry;
    if (finder.first(path + "\\*.*", entry) != fs::Error::None) {
        observer_.JobIncomplete();
        observer_.Report(Text("9011", "Invalid find handle."), box::kIconError);
        return ShredResult::Stop;
    }
    const FileRole role = chosen ? FileRole::Named : FileRole::InRecycleFolder;
    const FolderNesting below = chosen ? FolderNesting::Chosen : FolderNesting::InRecycleFolder;
    bool stop = false;
    do {
        if (observer_.CancelRequested()) {
            break;
        }
        if (IsDots(entry.name)) {
            continue;
        }
        const std::string full = path + "\\" + entry.name;
        if (IsLink(full)) {
            stop = RemoveLinkReported(full, !chosen) == ShredResult::Stop;
            continue;
        }
        if ((entry.attributes & attr::kDirectory) == 0) {
            ShredTarget target = ShredTarget::File(full, role);
            stop = OverwriteTarget(target) == ShredResult::Stop;
            continue;
        }
        if (chosen && settings_.SubFolders == SubFolderChoice::Never) {
            continue;
        }
        if (chosen && settings_.SubFolders == SubFolderChoice::Prompt) {
            const int choice = observer_.Ask(
                FillPlaceholders(Text("9041", "Shred subfolder:\n%s?"), {{"%s", full}}),
                box::kIconQuestion | box::kYesNoCancel);
            if (choice == answer::kNo) {
                continue;
            }
            if (choice != answer::kYes) {
                stop = true;
                continue;
            }
        }
        if (ShredFolder(full, (entry.attributes & attr::kSystem) != 0, below) == ShredResult::Stop) {
            stop = true;
            continue;
        }
        if (chosen) {
            bool remove = settings_.RemoveSubFolders == RemoveChoice::Always;
            if (settings_.RemoveSubFolders == RemoveChoice::Prompt) {
                const int choice = observer_.Ask(
                    FillPlaceholders(Text("9042", "Remove folder:\n%s?"), {{"%s", full}}),
                    box::kIconQuestion | box::kYesNoCancel);
                remove = choice == answer::kYes;
                stop = choice != answer::kYes && choice != answer::kNo;
            }
            if (remove) {
                RemoveFolderReported(full, box::kIconError);
            }
        } else if (nested == FolderNesting::InRecycleFolder) {
            fs::removeFolder(full);
        }
    } while (!stop && finder.next(entry) == fs::Error::None);
    finder.close();
    if (stop || observer_.CancelRequested()) {
        observer_.JobIncomplete();
    }
    return stop ? ShredResult::Stop : ShredResult::Continue;
}

bool Shredder::RemoveFolderReported(const std::string& path, unsigned icon) {
    const fs::Error e = fs::removeFolder(path);
    if (e == fs::Error::None) {
        return true;
    }
    observer_.JobIncomplete();
    const auto [number, text] = CrtError(e);
    observer_.Report(
        FillPlaceholders(Text("9043", "Unable to remove folder:\n%s\n\n"), {{"%s", path}}) +
            FillPlaceholders(Text("9044", "Error code: %u (%s)."),
                             {{"%u", Decimal(number)}, {"%s", text}}),
        icon);
    return false;
}

std::uint64_t Shredder::GetFolderSize(const std::string& path) {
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
        total += (entry.attributes & attr::kDirectory) != 0 ? GetFolderSize(full) : entry.size;
    } while (finder.next(entry) == fs::Error::None);
    return total;
}

bool Shredder::IsProtectedFolder(const std::string& path, std::string& which) const {
    for (const std::string& folder : machine_.ProtectedFolders) {
        if (!folder.empty() && SameFolder(path, folder)) {
            which = folder;
            return true;
        }
    }
    return false;
}

}  // namespace wipewell
