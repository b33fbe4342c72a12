#include "wipewell/shred_target.h"

#include "wipewell/pass_writer.h"
#include "wipewell/path_checks.h"

namespace wipewell {

namespace fs = platform::fs;

namespace {
// How many random names are drawn while each one names another file already.
constexpr int kRenameAttempts = 100;
}  // namespace

ShredTarget::ShredTarget(TargetKind kind, std::string path, FileRole role)
    : kind_(kind), path_(std::move(path)), role_(role) {}

ShredTarget ShredTarget::File(std::string path, FileRole role) {
    return ShredTarget(TargetKind::File, std::move(path), role);
}

ShredTarget ShredTarget::TempFile(TempFileRecord& record, unsigned number, unsigned count) {
    ShredTarget target(TargetKind::TempFile, {}, FileRole::Named);
    target.temp_ = &record;
    target.number_ = number;
    target.count_ = count;
    return target;
}

ShredTarget ShredTarget::Drive(std::string drive) {
    return ShredTarget(TargetKind::Drive, std::move(drive), FileRole::Named);
}

const std::string& ShredTarget::Path() const {
    return temp_ != nullptr ? temp_->Path : path_;
}

fs::Error ShredTarget::Open() {
    if (temp_ != nullptr) {
        size_ = temp_->Size;
        return fs::Error::None;
    }
    fs::OpenOptions options;
    options.access = fs::access::kRead | fs::access::kWrite;
    options.share = fs::share::kRead | fs::share::kWrite;
    options.disposition = fs::Disposition::OpenExisting;
    options.writeThrough = true;
    options.unbuffered = true;  // the aligned pass buffer goes straight to the disk
    fs::Error e = own_.open(path_, options);
    if (e == fs::Error::None) {
        e = own_.size(size_);
    }
    return e;
}

std::uint64_t ShredTarget::Size() const {
    return size_;
}

fs::File& ShredTarget::Handle() {
    return temp_ != nullptr ? temp_->Handle : own_;
}

std::vector<fs::File*> ShredTarget::WriterHandles(int count) {
    return HandlesForWriters(Handle(), count, extra_);
}

void ShredTarget::CloseWriterHandles() {
    extra_.clear();
}

fs::Error ShredTarget::CutToZero() {
    if (fs::Error e = own_.seek(0, fs::Origin::Begin); e != fs::Error::None) {
        return e;
    }
    own_.setEnd();
    own_.close();
    return fs::Error::None;
}

RemovalResult ShredTarget::Remove() {
    // The name goes first: the rename never replaces a file, and on a clash another name is
    // drawn. A file whose name cannot be hidden is not deleted under it.
    std::string newPath;
    for (int attempt = 0; attempt < kRenameAttempts && newPath.empty(); ++attempt) {
        std::string candidate = RandomNameOf(path_);
        const fs::Error e = fs::moveFile(path_, candidate);
        if (e == fs::Error::None) {
            newPath = std::move(candidate);
        } else if (e != fs::Error::AlreadyExists && e != fs::Error::FileExists) {
            break;
        }
    }
    if (newPath.empty()) {
        return RemovalResult::NotRenamed;
    }
    if (fs::deleteFile(newPath) == fs::Error::None) {
        return RemovalResult::Deleted;
    }
    if (role_ == FileRole::Named) {
        fs::moveFile(newPath, path_);
    }
    return RemovalResult::NotDeleted;
}

}  // namespace wipewell
