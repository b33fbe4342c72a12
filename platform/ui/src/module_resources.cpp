#include "platform/ui/module_resources.h"

#include <charconv>
#include <fstream>
#include <iterator>

#include "platform/draw.h"

namespace platform::ui {

namespace {

constexpr std::string_view kSignature = "QUORVANE RESOURCES 1\n";
// A module's resources are small pictures; a larger file is not one of ours.
constexpr std::uintmax_t kMaxFileSize = 16u << 20;

Cursor fail(std::string* error, std::string reason) {
    if (error != nullptr) {
        *error = std::move(reason);
    }
    return nullptr;
}

// The next blank-separated word of `line`, taken off its front.
std::string_view word(std::string_view& line) {
    auto start = line.find_first_not_of(' ');
    if (start == std::string_view::npos) {
        line = {};
        return {};
    }
    line.remove_prefix(start);
    auto end = std::min(line.find(' '), line.size());
    std::string_view w = line.substr(0, end);
    line.remove_prefix(end);
    return w;
}

bool number(std::string_view text, std::size_t& out) {
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && end == text.data() + text.size() && !text.empty();
}

}  // namespace

Cursor readModuleCursor(std::string_view bytes, unsigned id, std::string* error) {
    if (!bytes.starts_with(kSignature)) {
        return fail(error, "not a resource file");
    }
    bytes.remove_prefix(kSignature.size());
    while (!bytes.empty()) {
        auto end = bytes.find('\n');
        if (end == std::string_view::npos) {
            return fail(error, "a resource header without its line end");
        }
        std::string_view line = bytes.substr(0, end);
        bytes.remove_prefix(end + 1);
        std::string_view kind = word(line);
        std::size_t resourceId = 0, x = 0, y = 0, length = 0;
        if (!number(word(line), resourceId) || !number(word(line), x) || !number(word(line), y) ||
            !number(word(line), length) || !word(line).empty() || kind.empty()) {
            return fail(error, "a resource header that is not understood");
        }
        if (length > bytes.size()) {
            return fail(error, "a resource longer than the file");
        }
        std::string_view data = bytes.substr(0, length);
        bytes.remove_prefix(length);
        if (kind != "cursor" || resourceId != id) {
            continue;
        }
        std::string why;
        auto picture = draw::readBmp(data, &why);
        if (!picture) {
            return fail(error, "cursor " + std::to_string(id) + ": " + why);
        }
        if (x >= static_cast<std::size_t>(picture->width()) ||
            y >= static_cast<std::size_t>(picture->height())) {
            return fail(error, "cursor " + std::to_string(id) + ": hot spot outside the picture");
        }
        return std::make_shared<const CursorShape>(CursorShape{
            "cursor" + std::to_string(id), std::move(*picture),
            {static_cast<int>(x), static_cast<int>(y)}});
    }
    return fail(error, "no cursor " + std::to_string(id));
}

Cursor loadModuleCursor(const std::filesystem::path& module, unsigned id, std::string* error) {
    std::error_code ec;
    auto size = std::filesystem::file_size(module, ec);
    if (ec) {
        return fail(error, module.string() + ": " + ec.message());
    }
    if (size > kMaxFileSize) {
        return fail(error, module.string() + ": not a resource file");
    }
    std::ifstream in(module, std::ios::binary);
    std::string bytes(std::istreambuf_iterator<char>(in), {});
    if (!in.good() && !in.eof()) {
        return fail(error, module.string() + ": cannot be read");
    }
    auto cursor = readModuleCursor(bytes, id, error);
    if (!cursor) {
        if (error != nullptr) {
            *error = module.string() + ": " + *error;
        }
        return nullptr;
    }
    auto shape = *cursor;
    shape.name = module.filename().string() + "#" + std::to_string(id);
    return std::make_shared<const CursorShape>(std::move(shape));
}

}  // namespace platform::ui
