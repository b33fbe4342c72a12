// DOS attributes stored as an extended attribute of the host file, so they travel with
// renames and vanish with the file.
#include <sys/stat.h>
#include <sys/xattr.h>

#include <cerrno>
#include <charconv>

#include "platform/machine.h"

namespace platform::machine {
namespace {

constexpr const char* kAttributeName = "user.quorvane.attributes";

}  // namespace

std::optional<std::uint32_t> hostAttributes(const std::filesystem::path& host) {
    struct stat st {};
    if (::stat(host.c_str(), &st) != 0) {
        return std::nullopt;
    }
    const bool folder = S_ISDIR(st.st_mode);
    std::uint32_t bits = folder ? 0 : attributes::kArchive;
    char text[16] = {};
    ssize_t n = ::getxattr(host.c_str(), kAttributeName, text, sizeof text - 1);
    if (n > 0) {
        std::uint32_t stored = 0;
        auto [end, ec] = std::from_chars(text, text + n, stored);
        if (ec == std::errc() && end == text + n) {
            bits = stored & attributes::kSettable;
        }
    }
    if (folder) {
        bits |= attributes::kDirectory;
    } else if (bits == 0) {
        bits = attributes::kNormal;
    }
    return bits;
}

std::error_code setHostAttributes(const std::filesystem::path& host, std::uint32_t bits) {
    std::string text = std::to_string(bits & attributes::kSettable);
    if (::setxattr(host.c_str(), kAttributeName, text.data(), text.size(), 0) != 0) {
        return std::error_code(errno, std::generic_category());
    }
    return {};
}

}  // namespace platform::machine
