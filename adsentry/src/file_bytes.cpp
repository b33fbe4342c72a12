#include "adsentry/file_bytes.h"

#include <optional>

#include "platform/atomic_file.h"
#include "platform/fs.h"
#include "platform/machine.h"

namespace adsentry {

ReadResult ReadFileBytes(const std::string& file, std::size_t limit, std::string& bytes) {
    namespace fs = platform::fs;
    if (file.empty()) {
        return ReadResult::Unreadable;
    }
    fs::File in;
    fs::OpenOptions options;
    options.share = fs::share::kRead | fs::share::kWrite;
    if (in.open(file, options) != fs::Error::None) {
        return ReadResult::Unreadable;
    }
    std::uint64_t size = 0;
    if (in.size(size) != fs::Error::None) {
        return ReadResult::Unreadable;
    }
    if (size > limit) {
        return ReadResult::TooLarge;
    }
    std::string text(static_cast<std::size_t>(size), '\0');
    std::size_t filled = 0;
    while (filled < text.size()) {
        std::size_t done = 0;
        if (in.read(text.data() + filled, text.size() - filled, done) != fs::Error::None) {
            return ReadResult::Unreadable;
        }
        if (done == 0) {
            break;
        }
        filled += done;
    }
    text.resize(filled);
    bytes = std::move(text);
    return ReadResult::Read;
}

std::string ReplaceFileBytes(const std::string& file, std::string_view bytes) {
    const std::optional<std::filesystem::path> host = platform::machine::current().toHost(file);
    if (!host) {
        return file + ": no drive of the machine holds it";
    }
    if (const std::error_code error = platform::replaceFile(*host, bytes)) {
        return file + ": " + error.message();
    }
    return {};
}

}  // namespace adsentry
