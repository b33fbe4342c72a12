// One target of the writer: a file, a temporary file of free-space shredding, or a whole
// drive; and the steps a file goes through around the passes: opened, cut to zero length,
// renamed to random letters and deleted.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/fs.h"

namespace wipewell {

// One temporary file of free-space shredding.
struct TempFileRecord {
    platform::fs::File Handle;  // not open when never created
    std::string Path;
    std::uint32_t Size = 0;
};

enum class TargetKind { File, TempFile, Drive };

// Where a file comes from, which decides what is asked and what a failure stops.
enum class FileRole {
    // An item the user named, or a file inside a folder being shredded: the attribute
    // question is asked, a failure skips the file.
    Named,
    // A file inside a folder of the recycle bin: no question; a failure stops the walk, and
    // a file that cannot be deleted stays under its random name.
    InRecycleFolder,
    // A recycle-bin item: overwritten and cut in place, keeping its name for the shell.
    RecycleItem,
};

// What became of a file after its passes.
enum class RemovalResult {
    Deleted,
    // Renamed but not deleted: a named file has its own name back, a file of a recycle-bin
    // folder keeps its random one.
    NotDeleted,
    // No random name could be given (the host refused every way of renaming it, or every
    // name drawn was taken): it stays under its own name and is not deleted.
    NotRenamed,
};

class ShredTarget {
  public:
    static ShredTarget File(std::string path, FileRole role = FileRole::Named);
    // `number` of `count` temporary files, for the progress line.
    static ShredTarget TempFile(TempFileRecord& record, unsigned number, unsigned count);
    // A drive ("C:").
    static ShredTarget Drive(std::string drive);

    TargetKind Kind() const { return kind_; }
    // The file's path, the temporary file's path or the drive.
    const std::string& Path() const;
    FileRole Role() const { return role_; }
    unsigned FileNumber() const { return number_; }
    unsigned FileCount() const { return count_; }

    // Opens a file for the passes: reading and writing, shared for reading and writing, an
    // existing file only, written through. A temporary file is open already.
    platform::fs::Error Open();
    // The bytes the passes write.
    std::uint64_t Size() const;
    platform::fs::File& Handle();
    // Up to `count` handles on the open file, the target's own first, one per writer in
    // flight; fewer where the system opens no more.
    std::vector<platform::fs::File*> WriterHandles(int count);
    void CloseWriterHandles();

    // Cuts the file to zero length and closes it.
    platform::fs::Error CutToZero();
    // Renames the file to random letters of the same shape (never over another file) and
    // deletes it under that name; a named file that cannot be deleted gets its own name back.
    // A file that cannot be renamed is not deleted.
    RemovalResult Remove();

  private:
    ShredTarget(TargetKind kind, std::string path, FileRole role);

    TargetKind kind_;
    std::string path_;
    FileRole role_;
    TempFileRecord* temp_ = nullptr;
    unsigned number_ = 0;
    unsigned count_ = 0;
    platform::fs::File own_;
    std::uint64_t size_ = 0;
    std::vector<platform::fs::File> extra_;
};

}  // namespace wipewell
