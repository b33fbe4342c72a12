// Recycle-bin shredding: the shredder walks the recycle folder of every fixed drive itself,
// overwrites every deleted file in place (files inside deleted folders are also renamed and
// deleted), and then lets the shell empty the bin so that its own records stay consistent.
#include "platform/fs.h"
#include "platform/machine.h"
#include "platform/text.h"
#include "wipewell/message_box.h"
#include "wipewell/path_checks.h"
#include "wipewell/shredder.h"
#include "wipewell/texts.h"

namespace wipewell {

namespace fs = platform::fs;
namespace attr = platform::machine::attributes;

namespace {

bool IsBookkeeping(const std::string& name) {
    return platform::text::equalNoCase(name, "INFO2") ||
           platform::text::equalNoCase(name, "desktop.ini");
}

}  // namespace

std::string Shredder::RecycleFolderOf(int slot) const {
    const std::string& root = machine_.FixedDrives[static_cast<std::size_t>(slot)];
    return machine_.DriveIsNtfs[static_cast<std::size_t>(slot)] && machine_.IsNt
               ? root + "Recycler\\" + machine_.UserSid + "\\"
               : root + "RECYCLED\\";
}

void Shredder::ShredRecycleBin(RecycleBinShell& shell) {
    if (!shell.Available()) {
        observer_.JobIncomplete();
        observer_.Report(Text("9014", "Could not access Recycle Bin APIs."), box::kIconError);
        return;
    }
    observer_.SetCancelRequested(false);
    std::uint64_t totalSize = 0;
    std::uint64_t totalItems = 0;
    for (const std::string& root : machine_.FixedDrives) {
        if (root.empty()) {
            continue;
        }
        std::uint64_t size = 0;
        std::uint64_t items = 0;
        if (const std::int32_t r = shell.Query(root, size, items); r != 0) {
            observer_.JobIncomplete();
            observer_.Report(Text("9048", "Call to SHQueryRecycleBin failed.\nError code 0x") +
                                 " " + ErrorCodeHex(static_cast<std::uint32_t>(r)) +
                                 Text("9079",
                                      "\n\nNone of the Recycle Bin's contents have been "
                                      "modified."),
                             box::kIconError);
            return;
        }
        totalSize += size;
        totalItems += items;
    }
    const ShredAlgorithm* algorithm = settings_.Algorithm;
    if (algorithm == nullptr) {
        ReportMissingAlgorithm();
        return;
    }
    observer_.SetJobTotalRange(
        TotalRangeFor(static_cast<std::uint64_t>(algorithm->PassesCount), totalSize));
    if (totalItems == 0) {
        observer_.Report(Text("9015", "The recycle bin is currently empty."), box::kIconInformation);
        return;
    }
    if (!settings_.Scheduled &&
        observer_.Ask(Text("9049",
                           "Warning: This will shred all files and folders\ncurrently stored in "
                           "the Recycle Bin on all localhard drives.\n\nAre you sure you want to "
                           "do this?"),
                      box::kIconQuestion | box::kYesNo | box::kDefaultButton2) != answer::kYes) {
        observer_.JobIncomplete();
        return;
    }
    if (!observer_.OpenProgress()) {
        return;
    }
    observer_.SetProgressCaption(Text("9902", "Shredding Recycle Bin"));
    for (int slot = 0; slot < 26 && !observer_.CancelRequested(); ++slot) {
        const std::string& root = machine_.FixedDrives[static_cast<std::size_t>(slot)];
        std::uint64_t size = 0;
        std::uint64_t items = 0;
        if (root.empty() || shell.Query(root, size, items) != 0 || items == 0) {
            continue;
        }
        const std::string folder = RecycleFolderOf(slot);
        if (!WalkRecycleFolder(folder)) {
            continue;
        }
        const std::string letter(1, root[0]);
        if (observer_.CancelRequested()) {
            observer_.JobIncomplete();
            observer_.Report(
                FillPlaceholders(
                    Text("9050",
                         "User abort or fatal error while processing drive %c:\nFiles in recycle "
                         "bin on previous drives have been shredded.\nSome or all of the files in "
                         "recycle bin on drive %c: have had\ntheir contents shredded and may or "
                         "may not be useable if restored.\nFiles in Recycle Bin on following "
                         "drives are not affected."),
                    {{"%c", letter}}),
                box::kIconInformation);
            break;
        }
        observer_.SetItemLine(Text("9913", "Emptying Recycle Bin on drive") + letter);
        observer_.SetPassLine("");
        observer_.SetPassPosition(0);
        observer_.RepaintProgress();
        shell.Empty(root);
        // desktop.ini anew, so the shell still shows the folder as the Recycle Bin.
        fs::File ini;
        fs::OpenOptions options;
        options.access = fs::access::kWrite;
        options.share = fs::share::kNone;
        options.disposition = fs::Disposition::CreateAlways;
        if (!IsLink(folder + "desktop.ini") &&
            ini.open(folder + "desktop.ini", options) == fs::Error::None) {
            const std::string_view bytes = shell.DesktopIni();
            std::size_t done = 0;
            ini.write(bytes.data(), bytes.size(), done);
        }
    }
    observer_.CloseProgress();
}

bool Shredder::WalkRecycleFolder(const std::string& folder) {
    fs::Finder finder;
    fs::FindData entry;
    if (finder.first(folder + "*.*", entry) != fs::Error::None) {
        observer_.JobIncomplete();
        observer_.Report(
            FillPlaceholders(Text("9034", "Error: Unable to access\n%s"), {{"%s", folder}}),
            box::kIconInformation);
        return false;
    }
    do {
        if (entry.name == "." || entry.name == ".." || IsBookkeeping(entry.name)) {
            continue;
        }
        const std::string full = folder + entry.name;
        ShredResult r = ShredResult::Continue;
        if ((entry.attributes & attr::kDirectory) != 0) {
            r = ShredFolder(full, false, FolderNesting::RecycleItem);
        } else {
            ShredTarget target = ShredTarget::File(full, FileRole::RecycleItem);
            r = OverwriteTarget(target);
        }
        if (r == ShredResult::Stop) {
            observer_.SetCancelRequested(true);
        }
    } while (!observer_.CancelRequested() && finder.next(entry) == fs::Error::None);
    return true;
}

}  // namespace wipewell
