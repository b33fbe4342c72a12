// The shell-link format: decoding and encoding of .lnk bytes.
#include <array>
#include <cstring>

#include "platform/shell_link.h"
#include "shell_link_text.h"

namespace platform::shell {
namespace {

// The class identifier every shell link starts with, as stored (little-endian fields).
constexpr std::array<std::uint8_t, 16> kLinkClassId = {
    0x01, 0x14, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46};
// "My Computer", the root of the item-ID lists that name file-system paths.
constexpr std::array<std::uint8_t, 16> kMyComputerId = {
    0xE0, 0x4F, 0xD0, 0x20, 0xEA, 0x3A, 0x69, 0x10, 0xA2, 0xD8, 0x08, 0x00, 0x2B, 0x30, 0x30, 0x9D};

constexpr std::uint32_t kHeaderSize = 0x4C;

namespace flag {
constexpr std::uint32_t kHasIdList = 0x1;
constexpr std::uint32_t kHasLinkInfo = 0x2;
constexpr std::uint32_t kHasName = 0x4;
constexpr std::uint32_t kHasRelativePath = 0x8;
constexpr std::uint32_t kHasWorkingDir = 0x10;
constexpr std::uint32_t kHasArguments = 0x20;
constexpr std::uint32_t kHasIconLocation = 0x40;
constexpr std::uint32_t kIsUnicode = 0x80;
constexpr std::uint32_t kForceNoLinkInfo = 0x100;
}  // namespace flag

constexpr std::uint32_t kVolumeAndLocalPath = 0x1;
constexpr std::uint32_t kNetworkAndSuffix = 0x2;
constexpr std::uint32_t kEnvironmentBlock = 0xA0000001;
constexpr std::uint32_t kFileEntryExtension = 0xBEEF0004;

class Malformed {
  public:
    explicit Malformed(std::string what) : what_(std::move(what)) {}
    const std::string& what() const { return what_; }

  private:
    std::string what_;
};

// Bounds-checked little-endian reads over a byte range.
class Reader {
  public:
    explicit Reader(std::string_view bytes) : bytes_(bytes) {}

    std::size_t size() const { return bytes_.size(); }
    std::string_view bytes() const { return bytes_; }

    std::uint8_t u8(std::size_t at) const { return static_cast<std::uint8_t>(need(at, 1)[0]); }
    std::uint16_t u16(std::size_t at) const {
        const char* p = need(at, 2);
        return static_cast<std::uint16_t>(byte(p, 0) | byte(p, 1) << 8);
    }
    std::uint32_t u32(std::size_t at) const {
        const char* p = need(at, 4);
        return byte(p, 0) | byte(p, 1) << 8 | byte(p, 2) << 16 | byte(p, 3) << 24;
    }
    Reader sub(std::size_t at, std::size_t length) const {
        need(at, length);
        return Reader(bytes_.substr(at, length));
    }
    // A zero-terminated ANSI text starting at `at`, read as Windows-1252.
    std::string ansiz(std::size_t at) const {
        need(at, 0);
        std::size_t end = bytes_.find('\0', at);
        if (end == std::string_view::npos) {
            throw Malformed("a text runs past its block");
        }
        return text::ansiToUtf8(bytes_.substr(at, end - at));
    }
    // A zero-terminated UTF-16 text starting at `at`.
    std::string unicodez(std::size_t at) const {
        std::u16string units;
        for (std::size_t p = at;; p += 2) {
            std::uint16_t unit = u16(p);
            if (unit == 0) {
                return text::utf16ToUtf8(units);
            }
            units.push_back(static_cast<char16_t>(unit));
        }
    }
    // `count` UTF-16 units starting at `at`.
    std::string unicode(std::size_t at, std::size_t count) const {
        need(at, count * 2);
        std::u16string units;
        for (std::size_t i = 0; i < count; ++i) {
            units.push_back(static_cast<char16_t>(u16(at + 2 * i)));
        }
        return text::utf16ToUtf8(units);
    }

  private:
    static std::uint32_t byte(const char* p, int i) { return static_cast<std::uint8_t>(p[i]); }
    const char* need(std::size_t at, std::size_t length) const {
        if (at > bytes_.size() || length > bytes_.size() - at) {
            throw Malformed("the file ends inside a block");
        }
        return bytes_.data() + at;
    }

    std::string_view bytes_;
};

std::string joinPath(std::string base, std::string_view rest) {
    if (rest.empty()) {
        return base;
    }
    if (!base.empty() && base.back() != '\\') {
        base += '\\';
    }
    base += rest;
    return base;
}

// The target named by the link information; empty when it names none.
std::string targetOfLinkInfo(const Reader& link) {
    const std::uint32_t headerSize = link.u32(4);
    const std::uint32_t flags = link.u32(8);
    if (headerSize < 0x1C) {
        throw Malformed("the link information header is too short");
    }
    const bool unicode = headerSize >= 0x24;
    std::string suffix;
    if (unicode && link.u32(32) != 0) {
        suffix = link.unicodez(link.u32(32));
    } else if (link.u32(24) != 0) {
        suffix = link.ansiz(link.u32(24));
    }
    if (flags & kVolumeAndLocalPath) {
        std::string base =
            unicode && link.u32(28) != 0 ? link.unicodez(link.u32(28)) : link.ansiz(link.u32(16));
        return base + suffix;
    }
    if (flags & kNetworkAndSuffix) {
        const std::uint32_t at = link.u32(20);
        Reader net = link.sub(at, link.u32(at));
        const std::uint32_t netNameOffset = net.u32(8);
        std::string share = netNameOffset > 0x14 && net.u32(20) != 0 ? net.unicodez(net.u32(20))
                                                                     : net.ansiz(netNameOffset);
        return joinPath(std::move(share), suffix);
    }
    return {};
}

// The long name kept in a file entry's extension block, by the block's version.
std::optional<std::string> longNameOf(const Reader& extension) {
    const std::uint16_t version = extension.u16(2);
    std::size_t at = 20;
    if (version >= 9) {
        at = 46;
    } else if (version >= 8) {
        at = 42;
    } else if (version >= 7) {
        at = 38;
    }
    try {
        return extension.unicodez(at);
    } catch (const Malformed&) {
        return std::nullopt;
    }
}

// One file or folder entry of an item-ID list: its long name when it carries one, else its
// primary name.
std::string nameOfFileEntry(const Reader& item) {
    const std::uint8_t type = item.u8(2);
    std::string primary = (type & 0x04) ? item.unicodez(14) : item.ansiz(14);
    const std::uint16_t extensionAt = item.u16(item.size() - 2);
    if (extensionAt >= 14 && extensionAt + 8u <= item.size() - 2) {
        const std::uint16_t blockSize = item.u16(extensionAt);
        if (blockSize >= 8 && extensionAt + blockSize <= item.size() &&
            item.u32(extensionAt + 4) == kFileEntryExtension) {
            if (auto name = longNameOf(item.sub(extensionAt, blockSize)); name && !name->empty()) {
                return *name;
            }
        }
    }
    return primary;
}

// The file-system path of an item-ID list below "My Computer"; empty for any other list.
std::string targetOfIdList(const Reader& list) {
    std::string path;
    std::size_t at = 0;
    int index = 0;
    while (true) {
        const std::uint16_t itemSize = list.u16(at);
        if (itemSize == 0) {
            break;
        }
        if (itemSize < 3) {
            throw Malformed("an item of the item-ID list is too short");
        }
        Reader item = list.sub(at, itemSize);
        const std::uint8_t type = item.u8(2);
        if (index == 0) {
            if (type != 0x1F || item.size() < 20 ||
                std::memcmp(item.bytes().data() + 4, kMyComputerId.data(), 16) != 0) {
                return {};
            }
        } else if (index == 1) {
            if ((type & 0x70) != 0x20) {
                return {};
            }
            path = item.ansiz(3);
        } else {
            if ((type & 0x70) != 0x30 || item.size() < 16) {
                return {};
            }
            path = joinPath(std::move(path), nameOfFileEntry(item));
        }
        at += itemSize;
        ++index;
    }
    return path;
}

// The target of the environment-variable block among the extra data; empty when absent.
std::string targetOfExtraData(const Reader& data, std::size_t at) {
    while (at + 4 <= data.size()) {
        const std::uint32_t blockSize = data.u32(at);
        if (blockSize < 4) {
            break;
        }
        if (blockSize < 8 || blockSize > data.size() - at) {
            throw Malformed("an extra data block runs past the file");
        }
        if (data.u32(at + 4) == kEnvironmentBlock && blockSize >= 0x314) {
            Reader block = data.sub(at, blockSize);
            std::string wide = block.unicodez(268);
            return !wide.empty() ? wide : block.ansiz(8);
        }
        at += blockSize;
    }
    return {};
}

// A target found in one block; a block the reader does not understand names none, and the
// target is looked for in the next place.
std::string targetOrNothing(std::string (*find)(const Reader&), const Reader& block) {
    try {
        return find(block);
    } catch (const Malformed&) {
        return {};
    }
}

Shortcut decode(const Reader& file) {
    if (file.size() < kHeaderSize || file.u32(0) != kHeaderSize ||
        std::memcmp(file.bytes().data() + 4, kLinkClassId.data(), 16) != 0) {
        throw Malformed("not a shell link");
    }
    Shortcut s;
    const std::uint32_t flags = file.u32(20);
    s.iconIndex = static_cast<std::int32_t>(file.u32(56));
    s.showCommand = file.u32(60);
    s.hotKey = file.u16(64);

    std::size_t at = kHeaderSize;
    std::string fromIdList;
    if (flags & flag::kHasIdList) {
        const std::uint16_t listSize = file.u16(at);
        fromIdList = targetOrNothing(targetOfIdList, file.sub(at + 2, listSize));
        at += 2 + listSize;
    }
    std::string fromLinkInfo;
    if (flags & flag::kHasLinkInfo) {
        const std::uint32_t linkSize = file.u32(at);
        if (linkSize < 0x1C) {
            throw Malformed("the link information is too short");
        }
        if (!(flags & flag::kForceNoLinkInfo)) {
            fromLinkInfo = targetOrNothing(targetOfLinkInfo, file.sub(at, linkSize));
        }
        at += linkSize;
    }
    const bool unicode = flags & flag::kIsUnicode;
    auto readString = [&](std::uint32_t bit, std::string& into) {
        if (!(flags & bit)) {
            return;
        }
        const std::uint16_t count = file.u16(at);
        if (unicode) {
            into = file.unicode(at + 2, count);
            at += 2 + 2 * std::size_t{count};
        } else {
            Reader chars = file.sub(at + 2, count);
            into = text::ansiToUtf8(chars.bytes());
            at += 2 + std::size_t{count};
        }
    };
    readString(flag::kHasName, s.description);
    readString(flag::kHasRelativePath, s.relativePath);
    readString(flag::kHasWorkingDir, s.workingFolder);
    readString(flag::kHasArguments, s.arguments);
    readString(flag::kHasIconLocation, s.iconLocation);

    if (!fromLinkInfo.empty()) {
        s.target = std::move(fromLinkInfo);
    } else if (!fromIdList.empty()) {
        s.target = std::move(fromIdList);
    } else {
        s.target = targetOfExtraData(file, at);
    }
    return s;
}

// Little-endian writes into a growing byte string.
class Writer {
  public:
    void u16(std::uint16_t v) {
        bytes_ += static_cast<char>(v & 0xFF);
        bytes_ += static_cast<char>(v >> 8);
    }
    void u32(std::uint32_t v) {
        u16(static_cast<std::uint16_t>(v & 0xFFFF));
        u16(static_cast<std::uint16_t>(v >> 16));
    }
    void raw(std::string_view b) { bytes_ += b; }
    void zeros(std::size_t n) { bytes_.append(n, '\0'); }
    void ansiz(std::string_view utf8) {
        raw(text::utf8ToAnsi(utf8));
        zeros(1);
    }
    void unicodez(const std::u16string& units) {
        for (char16_t u : units) {
            u16(static_cast<std::uint16_t>(u));
        }
        u16(0);
    }
    std::size_t size() const { return bytes_.size(); }
    // Overwrites four bytes already written.
    void patch32(std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) {
            bytes_[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
        }
    }
    std::string take() { return std::move(bytes_); }

  private:
    std::string bytes_;
};

bool plainAscii(std::string_view text) {
    for (char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            return false;
        }
    }
    return true;
}

void writeLinkInfo(Writer& out, std::string_view target, const LinkVolume& volume) {
    const bool withUnicode = !plainAscii(target);
    const std::uint32_t headerSize = withUnicode ? 0x24 : 0x1C;
    const std::size_t start = out.size();
    out.u32(0);  // size, patched below
    out.u32(headerSize);
    out.u32(kVolumeAndLocalPath);
    out.u32(headerSize);  // the volume right after the header
    const std::size_t offsets = out.size();
    out.u32(0);  // local base path
    out.u32(0);  // no network share
    out.u32(0);  // common path suffix
    if (withUnicode) {
        out.u32(0);
        out.u32(0);
    }
    const std::string label = text::utf8ToAnsi(volume.label);
    out.u32(static_cast<std::uint32_t>(16 + label.size() + 1));
    out.u32(static_cast<std::uint32_t>(volume.type));
    out.u32(volume.serial);
    out.u32(16);
    out.raw(label);
    out.zeros(1);
    auto here = [&] { return static_cast<std::uint32_t>(out.size() - start); };
    out.patch32(offsets, here());
    out.ansiz(target);
    out.patch32(offsets + 8, here());
    out.zeros(1);
    if (withUnicode) {
        out.patch32(offsets + 12, here());
        out.unicodez(text::utf8ToUtf16(target));
        out.patch32(offsets + 16, here());
        out.u16(0);
    }
    out.patch32(start, here());
}

}  // namespace

std::optional<Shortcut> decodeShortcut(std::string_view bytes, std::string* problem) {
    try {
        return decode(Reader(bytes));
    } catch (const Malformed& e) {
        if (problem != nullptr) {
            *problem = e.what();
        }
        return std::nullopt;
    }
}

std::optional<std::string> encodeShortcut(const Shortcut& shortcut, const LinkVolume& volume,
                                          std::string* problem) {
    struct Field {
        std::uint32_t bit;
        const std::string* text;
        const char* name;
    };
    const Field fields[] = {
        {flag::kHasName, &shortcut.description, "description"},
        {flag::kHasRelativePath, &shortcut.relativePath, "relative path"},
        {flag::kHasWorkingDir, &shortcut.workingFolder, "working folder"},
        {flag::kHasArguments, &shortcut.arguments, "arguments"},
        {flag::kHasIconLocation, &shortcut.iconLocation, "icon location"},
    };
    std::uint32_t flags = flag::kIsUnicode;
    if (!shortcut.target.empty()) {
        flags |= flag::kHasLinkInfo;
    }
    for (const Field& f : fields) {
        if (!f.text->empty()) {
            flags |= f.bit;
            if (text::utf8ToUtf16(*f.text).size() > 0xFFFF) {
                if (problem != nullptr) {
                    *problem = std::string("the ") + f.name + " is too long for a shortcut";
                }
                return std::nullopt;
            }
        }
    }

    Writer out;
    out.u32(kHeaderSize);
    out.raw(std::string_view(reinterpret_cast<const char*>(kLinkClassId.data()), 16));
    out.u32(flags);
    out.u32(0);     // attributes of the target: not recorded
    out.zeros(24);  // creation, access and write times
    out.u32(0);     // size of the target
    out.u32(static_cast<std::uint32_t>(shortcut.iconIndex));
    out.u32(shortcut.showCommand);
    out.u16(shortcut.hotKey);
    out.zeros(10);
    if (flags & flag::kHasLinkInfo) {
        writeLinkInfo(out, shortcut.target, volume);
    }
    for (const Field& f : fields) {
        if (flags & f.bit) {
            std::u16string units = text::utf8ToUtf16(*f.text);
            out.u16(static_cast<std::uint16_t>(units.size()));
            for (char16_t u : units) {
                out.u16(static_cast<std::uint16_t>(u));
            }
        }
    }
    out.u32(0);  // the end of the extra data
    return out.take();
}

}  // namespace platform::shell
