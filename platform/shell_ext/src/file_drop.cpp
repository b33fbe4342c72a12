#include "platform/shell_file_drop.h"

#include "platform/com_string.h"

namespace platform::shell_ext {

namespace {

void putU32(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        out[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
}

std::uint32_t getU32(std::span<const std::uint8_t> in, std::size_t at) {
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i) {
        value |= std::uint32_t{in[at + i]} << (8 * i);
    }
    return value;
}

}  // namespace

std::vector<std::uint8_t> encodeFileDrop(const std::vector<std::string>& paths, bool wide) {
    std::vector<std::uint8_t> block(kFileDropHeaderSize, 0);
    putU32(block, 0, static_cast<std::uint32_t>(kFileDropHeaderSize));
    putU32(block, 16, wide ? 1 : 0);
    for (const std::string& path : paths) {
        if (wide) {
            for (char16_t c : com::toUtf16(path)) {
                block.push_back(static_cast<std::uint8_t>(c & 0xFF));
                block.push_back(static_cast<std::uint8_t>(c >> 8));
            }
            block.insert(block.end(), {0, 0});
        } else {
            block.insert(block.end(), path.begin(), path.end());
            block.push_back(0);
        }
    }
    block.insert(block.end(), wide ? 2 : 1, 0);
    return block;
}

FileDropReader::FileDropReader(std::span<const std::uint8_t> block) {
    if (block.size() < kFileDropHeaderSize) {
        return;
    }
    const std::size_t start = getU32(block, 0);
    const bool wide = getU32(block, 16) != 0;
    const std::size_t width = wide ? 2 : 1;
    if (start > block.size()) {
        return;
    }
    std::size_t at = start;
    while (block.size() - at >= width) {
        // One path: the characters up to its zero character, which must lie in the block.
        std::size_t end = at;
        bool terminated = false;
        while (block.size() - end >= width) {
            if (block[end] == 0 && (!wide || block[end + 1] == 0)) {
                terminated = true;
                break;
            }
            end += width;
        }
        if (!terminated || end == at) {
            return;  // the list breaks off, or its closing zero character
        }
        Entry entry;
        entry.characters = (end - at) / width;
        if (wide) {
            std::u16string text;
            text.reserve(entry.characters);
            for (std::size_t i = at; i < end; i += 2) {
                text.push_back(static_cast<char16_t>(block[i] | (block[i + 1] << 8)));
            }
            entry.text = com::toUtf8(text);
        } else {
            entry.text.assign(reinterpret_cast<const char*>(block.data() + at), end - at);
        }
        paths_.push_back(std::move(entry));
        at = end + width;
    }
}

std::optional<std::string> FileDropReader::path(std::size_t index, std::size_t maxLength) const {
    if (index >= paths_.size() || paths_[index].characters > maxLength) {
        return std::nullopt;
    }
    return paths_[index].text;
}

}  // namespace platform::shell_ext
