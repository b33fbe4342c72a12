// The Recycle Bin of the machine's fixed folder drives.
#include <algorithm>
#include <cctype>
#include <system_error>

#include "platform/atomic_file.h"
#include "platform/clock.h"
#include "platform/machine.h"
#include "platform/shell_info2.h"
#include "platform/shell_recycle.h"
#include "platform/text.h"
#include "platform/ui/message_box.h"
#include "platform/ui/window.h"

namespace platform::shell {

namespace {

namespace stdfs = std::filesystem;

constexpr std::string_view kInfo2 = "INFO2";
constexpr std::string_view kDesktopIni = "desktop.ini";
// 100-ns intervals between 1601 and 1970.
constexpr std::uint64_t kEpochDifference = 116444736000000000ULL;

bool isBookkeeping(std::string_view name) {
    return text::equalNoCase(name, kInfo2) || text::equalNoCase(name, kDesktopIni);
}

// Bytes of a host file or folder tree; links count as nothing.
std::uint64_t bytesOf(const stdfs::path& path) {
    std::error_code ec;
    const stdfs::file_status st = stdfs::symlink_status(path, ec);
    if (ec || stdfs::is_symlink(st)) {
        return 0;
    }
    if (stdfs::is_regular_file(st)) {
        const std::uintmax_t size = stdfs::file_size(path, ec);
        return ec ? 0 : size;
    }
    std::uint64_t total = 0;
    if (stdfs::is_directory(st)) {
        for (const auto& entry : stdfs::directory_iterator(path, ec)) {
            total += bytesOf(entry.path());
        }
    }
    return total;
}

// The fixed folder drive of a root ("C:\" or "C:"); null for others.
const machine::Drive* fixedFolderDrive(char letter) {
    const machine::Drive* d = machine::current().drive(letter);
    if (d == nullptr || d->type != machine::DriveType::Fixed || d->isImage()) {
        return nullptr;
    }
    return d;
}

// The host folder of a drive's bin; empty when the drive has none.
stdfs::path binFolder(const machine::Drive& drive) {
    const machine::Machine& m = machine::current();
    std::optional<stdfs::path> host = m.toHost(m.recycleFolder(drive.letter));
    return host ? *host : stdfs::path();
}

// The letters a root names: one, or every fixed drive for an empty root; false when the
// root names no drive.
bool lettersOf(std::string_view root, std::string& letters) {
    letters.clear();
    if (root.empty()) {
        for (const machine::Drive& d : machine::current().drives()) {
            if (d.type == machine::DriveType::Fixed) {
                letters += d.letter;
            }
        }
        return true;
    }
    if (root.size() < 2 || root[1] != ':' || root.size() > 3 ||
        (root.size() == 3 && root[2] != '\\' && root[2] != '/')) {
        return false;
    }
    const machine::Drive* d = machine::current().drive(root[0]);
    if (d == nullptr) {
        return false;
    }
    letters = std::string(1, d->letter);
    return true;
}

// The host folders of the bins of the fixed folder drives among `letters`.
std::vector<stdfs::path> binsOf(const std::string& letters) {
    std::vector<stdfs::path> bins;
    for (char letter : letters) {
        if (const machine::Drive* d = fixedFolderDrive(letter)) {
            bins.push_back(binFolder(*d));
        }
    }
    return bins;
}

std::filesystem::path lockFile() {
    return machine::current().root() / "locks" / "recycle.lock";
}

}  // namespace

ShellVersion version() {
    const machine::OsVersion& os = machine::current().osVersion();
    if (!os.isNtFamily()) {
        if (os.major == 4 && os.minor == 0) {
            return {4, 0};  // Windows 95
        }
        return os.minor >= 90 ? ShellVersion{5, 0} : ShellVersion{4, 72};
    }
    if (os.major <= 4) {
        return {4, 0};
    }
    return os.major == 5 && os.minor == 0 ? ShellVersion{5, 0} : ShellVersion{6, 0};
}

bool hasRecycleBinCalls() {
    const ShellVersion v = version();
    return v.major > 4 || (v.major == 4 && v.minor > 70);
}

Result queryRecycleBin(std::string_view root, RecycleBinInfo& info) {
    info = RecycleBinInfo{};
    std::string letters;
    if (!lettersOf(root, letters)) {
        return result::kInvalidArgument;
    }
    for (const stdfs::path& bin : binsOf(letters)) {
        std::error_code ec;
        for (const auto& entry : stdfs::directory_iterator(bin, ec)) {
            if (isBookkeeping(entry.path().filename().string())) {
                continue;
            }
            ++info.items;
            info.size += bytesOf(entry.path());
        }
    }
    return result::kOk;
}

Result emptyRecycleBin(ui::Window* owner, std::string_view root, unsigned flags) {
    std::string letters;
    if (!lettersOf(root, letters)) {
        return result::kInvalidArgument;
    }
    if ((flags & emptyflags::kNoConfirmation) == 0) {
        RecycleBinInfo info;
        queryRecycleBin(root, info);
        if (info.items == 0) {
            return result::kOk;
        }
        const int answer = ui::messageBox(
            owner, "Are you sure you want to delete all of the items in the Recycle Bin?",
            "Confirm Multiple File Delete", ui::mb::kYesNo | ui::mb::kIconQuestion);
        if (answer != ui::id::kYes) {
            return result::kAborted;
        }
    }
    FileLock lock(lockFile(), FileLock::Mode::Exclusive);
    Result outcome = result::kOk;
    for (const stdfs::path& bin : binsOf(letters)) {
        std::error_code ec;
        if (!stdfs::is_directory(stdfs::symlink_status(bin, ec))) {
            continue;
        }
        for (const auto& entry : stdfs::directory_iterator(bin, ec)) {
            if (isBookkeeping(entry.path().filename().string())) {
                continue;
            }
            std::error_code removeError;
            stdfs::remove_all(entry.path(), removeError);  // links go as links
            if (removeError) {
                outcome = result::kFailed;
            }
        }
        const stdfs::path info2 = bin / kInfo2;
        std::string bytes;
        std::error_code readError;
        if (readFile(info2, bytes, readError)) {
            Info2 info = parseInfo2(bytes).value_or(Info2{});
            info.records.clear();
            info.totalSize = 0;
            if (replaceFile(info2, serializeInfo2(info))) {
                outcome = result::kFailed;
            }
        }
    }
    return outcome;
}

fs::Error deleteToRecycleBin(std::string_view path) {
    const machine::Machine& m = machine::current();
    std::optional<machine::WindowsPath> parsed = machine::parsePath(path);
    if (!parsed || parsed->isDevice() || parsed->isRoot()) {
        return fs::Error::InvalidName;
    }
    const machine::Drive* d = fixedFolderDrive(parsed->drive);
    if (d == nullptr) {
        return fs::Error::NotSupported;
    }
    std::optional<stdfs::path> host = m.toHost(*parsed);
    std::error_code ec;
    if (!host || !stdfs::exists(stdfs::symlink_status(*host, ec))) {
        return fs::Error::FileNotFound;
    }
    const std::string folder = m.recycleFolder(d->letter);  // ends in a backslash
    const std::string top = folder.substr(0, folder.find('\\', 3));
    if (text::equalNoCase(parsed->text().substr(0, top.size()), top)) {
        return fs::Error::AccessDenied;  // the bin itself is not deleted into the bin
    }
    FileLock lock(lockFile(), FileLock::Mode::Exclusive);
    std::string made;
    for (std::size_t at = folder.find('\\', 3); at != std::string::npos;
         at = folder.find('\\', at + 1)) {
        made = folder.substr(0, at);
        if (fs::Error e = fs::createFolder(made);
            e != fs::Error::None && e != fs::Error::AlreadyExists) {
            return e;
        }
        fs::setAttributes(made, machine::attributes::kHidden | machine::attributes::kSystem);
    }
    const stdfs::path bin = *m.toHost(folder);
    if (!stdfs::exists(bin / kDesktopIni, ec)) {
        if (replaceFile(bin / kDesktopIni, kRecycleDesktopIni)) {
            return fs::Error::WriteFault;
        }
    }
    Info2 info;
    std::string bytes;
    std::error_code readError;
    if (readFile(bin / kInfo2, bytes, readError)) {
        std::optional<Info2> existing = parseInfo2(bytes);
        if (!existing) {
            return fs::Error::GeneralFailure;  // a damaged index is not overwritten
        }
        info = std::move(*existing);
    } else if (!m.osVersion().isNtFamily()) {
        info.version = 4;
    }
    const std::string name = parsed->text().substr(parsed->text().rfind('\\') + 1);
    const std::size_t dot = name.rfind('.');
    const std::string extension = dot == std::string::npos ? "" : name.substr(dot);
    const std::uint64_t size = bytesOf(*host);
    const char letter = static_cast<char>(std::tolower(static_cast<unsigned char>(d->letter)));
    std::string target;
    for (;; ++info.nextIndex) {
        target = folder + "D" + letter + std::to_string(info.nextIndex) + extension;
        const fs::Error e = fs::moveFile(parsed->text(), target);
        if (e == fs::Error::None) {
            break;
        }
        if (e != fs::Error::AlreadyExists && e != fs::Error::FileExists) {
            return e;
        }
    }
    Info2Record record;
    record.originalPath = parsed->text();
    record.index = info.nextIndex++;
    record.driveNumber = static_cast<std::uint32_t>(d->letter - 'A');
    record.deletionTime =
        kEpochDifference +
        static_cast<std::uint64_t>(
            std::chrono::duration_cast<std::chrono::nanoseconds>(clock::now().time_since_epoch())
                .count() /
            100);
    record.size = static_cast<std::uint32_t>(std::min<std::uint64_t>(size, UINT32_MAX));
    info.totalSize = static_cast<std::uint32_t>(
        std::min<std::uint64_t>(std::uint64_t{info.totalSize} + size, UINT32_MAX));
    info.records.push_back(record);
    if (replaceFile(bin / kInfo2, serializeInfo2(info))) {
        fs::moveFile(target, parsed->text());  // the item goes back where it was
        return fs::Error::WriteFault;
    }
    return fs::Error::None;
}

}  // namespace platform::shell
