// The service's store: work item names, the Tasks folder, and the work item files.
#include "sched_store.h"

#include <algorithm>

#include "platform/com_string.h"
#include "platform/text.h"

namespace platform::sched::detail {

namespace {

bool endsWithExtension(std::u16string_view name) {
    return text::endsWithNoCase(name, kExtension);
}

// Whether a work item's name can be a file name on the desktop system.
bool validName(std::u16string_view name) {
    // The name is checked here without its extension, so a name that consists of the extension
    // alone arrives empty and is refused.
    if (name.empty() || name.size() > 240 || name.back() == u' ' || name.back() == u'.') {
        return false;
    }
    for (char16_t c : name) {
        if (c < 0x20 || std::u16string_view(u"\\/:*?\"<>|").find(c) != std::u16string_view::npos) {
            return false;
        }
    }
    // Device names stay devices whatever extension follows them.
    std::u16string_view stem = name.substr(0, name.find(u'.'));
    for (std::u16string_view device : {u"CON", u"PRN", u"AUX", u"NUL"}) {
        if (text::equalNoCase(stem, device)) {
            return false;
        }
    }
    // The stem ends at the first dot, so "COM1.old" is refused like "COM1", while "COM0" and
    // "COM10" pass.
    if (stem.size() == 4 && (text::equalNoCase(stem.substr(0, 3), u"COM") ||
                             text::equalNoCase(stem.substr(0, 3), u"LPT"))) {
        if (stem[3] >= u'1' && stem[3] <= u'9') {
            return false;
        }
    }
    // The limit of 240 counts UTF-16 units, but this one counts UTF-8 bytes on the host, where a
    // unit can take three: 100 Chinese characters pass the first check and fail here with 300
    // bytes.
    return com::toUtf8(name).size() + kExtension.size() <= 255;
}

}  // namespace

// Brings a caller's name to one form: with or without the extension, in whatever case that is
// typed, the result ends in kExtension exactly once.
std::optional<std::u16string> fileNameOf(const char16_t* given) {
    std::u16string_view name(given == nullptr ? u"" : given, com::terminatedLength(given));
    std::u16string_view base =
        endsWithExtension(name) ? name.substr(0, name.size() - kExtension.size()) : name;
    if (!validName(base)) {
        return std::nullopt;
    }
    return std::u16string(base) + std::u16string(kExtension);
}

std::u16string_view nameOf(std::u16string_view path) {
    // Without a backslash find_last_of gives npos, and adding 1 wraps to 0, so the whole path is
    // taken as the name.
    std::u16string_view name = path.substr(path.find_last_of(u'\\') + 1);
    return endsWithExtension(name) ? name.substr(0, name.size() - kExtension.size()) : name;
}

HResult fromError(const std::error_code& ec) {
    if (ec == std::errc::no_such_file_or_directory) {
        return com::hr::kPathNotFound;
    }
    // A read-only disk is reported like a missing permission.
    if (ec == std::errc::permission_denied || ec == std::errc::read_only_file_system ||
        ec == std::errc::operation_not_permitted) {
        return com::hr::kAccessDenied;
    }
    if (ec == std::errc::not_enough_memory) {
        return com::hr::kOutOfMemory;
    }
    if (ec == std::errc::no_space_on_device) {
        return com::fromSystemError(112);  // the disk is full
    }
    return com::hr::kFail;
}

// Checks nothing itself: fileName has to come from fileNameOf or list, whose names hold no
// separators and so stay inside the folder.
std::filesystem::path Store::hostOf(std::u16string_view fileName) const {
    return service_.tasksFolder / com::toUtf8(fileName);
}

std::u16string Store::pathOf(std::u16string_view fileName) const {
    return com::toUtf16(service_.tasksPath) + u"\\" + std::u16string(fileName);
}

HResult Store::list(std::vector<std::u16string>& names) const {
    names.clear();
    const std::filesystem::path& folder = service_.tasksFolder;
    std::error_code ec;
    // A Tasks folder that was never created is an empty list, not a failure.
    if (!std::filesystem::exists(folder, ec)) {
        return com::hr::kOk;
    }
    std::filesystem::directory_iterator it(folder, ec);
    if (ec) {
        return fromError(ec);
    }
    std::vector<std::string> files;
    for (; it != std::filesystem::directory_iterator(); it.increment(ec)) {
        if (ec) {
            return fromError(ec);
        }
        if (it->is_regular_file(ec)) {
            files.push_back(it->path().filename().string());
        }
    }
    // In the order the desktop system lists a folder: without regard to case.
    std::sort(files.begin(), files.end(), [](const std::string& a, const std::string& b) {
        // Names equal but for case are ordered by their bytes, so "A" comes before "a" whatever
        // order the folder gave them in. The loop below keeps the first, so this also settles
        // which one is listed.
        const int order = text::compareNoCase(a, b);
        return order != 0 ? order < 0 : a < b;
    });
    for (const auto& file : files) {
        std::u16string name = com::toUtf16(file);
        // A file name that doesn't survive the trip to UTF-16 and back is left out, because hostOf
        // would build a different path from it. The extension is tested first, as the substr below
        // relies on it being there.
        if (!endsWithExtension(name) || com::toUtf8(name) != file ||
            !validName(std::u16string_view(name).substr(0, name.size() - kExtension.size()))) {
            continue;
        }
        bool seen = std::any_of(names.begin(), names.end(),
                                [&](const auto& other) { return text::equalNoCase(other, name); });
        if (!seen) {
            names.push_back(std::move(name));
        }
    }
    return com::hr::kOk;
}

// Returns the name as the file spells it, which matters on a host that tells case apart. The
// folder is listed anew on each call, and a folder that can't be listed gives the same empty
// result as a missing name.
std::optional<std::u16string> Store::find(std::u16string_view fileName) const {
    std::vector<std::u16string> names;
    if (com::failed(list(names))) {
        return std::nullopt;
    }
    for (const auto& name : names) {
        if (name == fileName) {
            return name;
        }
    }
    for (const auto& name : names) {
        if (text::equalNoCase(name, fileName)) {
            return name;
        }
    }
    return std::nullopt;
}

// The lock file lives in the Tasks folder, so the folder is created first. Callers hold the
// returned lock over their whole read and write, as updateRun does.
std::unique_ptr<FileLock> Store::lock() const {
    std::error_code ec;
    std::filesystem::create_directories(service_.tasksFolder, ec);
    return std::make_unique<FileLock>(service_.tasksFolder / ".sched.lock",
                                      FileLock::Mode::Exclusive);
}

HResult readWorkItem(const std::filesystem::path& file, WorkItem& item) {
    std::error_code ec;
    auto size = std::filesystem::file_size(file, ec);
    if (ec) {
        // fromError would call a missing file a missing path; callers such as startRun test for
        // kNotFound, so it is set apart here and again after the read, since the file can vanish
        // in between.
        return ec == std::errc::no_such_file_or_directory ? hr::kNotFound : fromError(ec);
    }
    // Tested before the read, so an oversized file is never loaded; exactly 1048576 bytes still
    // passes.
    if (size > kMaxFileSize) {
        return hr::kInvalidTask;
    }
    std::string bytes;
    if (!readFile(file, bytes, ec)) {
        return ec == std::errc::no_such_file_or_directory ? hr::kNotFound : fromError(ec);
    }
    std::string why;
    return parseWorkItem(bytes, item, why) ? com::hr::kOk : hr::kInvalidTask;
}

// Takes no lock of its own: a caller that changes an existing work item must hold Store::lock from
// its read to this write, or it can overwrite another's change.
HResult writeWorkItem(const std::filesystem::path& file, const WorkItem& item) {
    std::error_code ec = replaceFile(file, formatWorkItem(item));
    return ec ? fromError(ec) : com::hr::kOk;
}

}  // namespace platform::sched::detail
