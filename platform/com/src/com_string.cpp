/*
 * Allocates the two kinds of string memory the component interfaces use and converts between UTF-8
 * and UTF-16. A BStr has its byte count stored just in front of its first character, so it can
 * hold embedded nulls and must be released with freeString(). Task memory has no such prefix and
 * goes through taskAlloc() and taskFree(). The conversions don't fail on bad input: malformed
 * UTF-8 turns into replacement characters.
 */
#include "platform/com_string.h"

#include <cstdlib>
#include <cstring>
#include <limits>

namespace platform::com {

namespace {
constexpr std::size_t kPrefix = sizeof(std::uint32_t);
// Keeps the byte count of the prefix in range.
constexpr std::size_t kMaxChars = (std::numeric_limits<std::uint32_t>::max() - 16) / 2;
}  // namespace

// Lays out the byte count, the text and a terminator in one block and returns a pointer to the
// text. "abc" takes 4 + 6 + 2 = 12 bytes and stores 6 as its count. Null means too long or out of
// memory; empty text still gets a block.
BStr allocString(std::u16string_view text) {
    if (text.size() > kMaxChars) {
        return nullptr;
    }
    std::size_t bytes = text.size() * sizeof(char16_t);
    auto* block = static_cast<unsigned char*>(std::malloc(kPrefix + bytes + sizeof(char16_t)));
    if (block == nullptr) {
        return nullptr;
    }
    auto length = static_cast<std::uint32_t>(bytes);
    std::memcpy(block, &length, kPrefix);
    auto* chars = reinterpret_cast<char16_t*>(block + kPrefix);
    if (!text.empty()) {
        std::memcpy(chars, text.data(), bytes);
    }
    chars[text.size()] = u'\0';
    return chars;
}

// The allocation starts at the prefix, so the pointer is moved back before it is released.
void freeString(BStr text) {
    if (text != nullptr) {
        std::free(reinterpret_cast<unsigned char*>(text) - kPrefix);
    }
}

// Reads the stored count, so it is valid only for strings from allocString(). For a literal or a
// task string use terminatedLength(). Null counts as empty.
std::size_t stringLength(const char16_t* text) {
    if (text == nullptr) {
        return 0;
    }
    std::uint32_t bytes = 0;
    std::memcpy(&bytes, reinterpret_cast<const unsigned char*>(text) - kPrefix, kPrefix);
    return bytes / sizeof(char16_t);
}

std::u16string_view stringView(const char16_t* text) {
    return text == nullptr ? std::u16string_view() : std::u16string_view(text, stringLength(text));
}

std::size_t terminatedLength(const char16_t* text) {
    return text == nullptr ? 0 : std::char_traits<char16_t>::length(text);
}

void* taskAlloc(std::size_t bytes) {
    // A request for zero bytes still gets a block, so null means failure only.
    return std::malloc(bytes == 0 ? 1 : bytes);
}

void taskFree(void* block) {
    std::free(block);
}

char16_t* taskString(std::u16string_view text) {
    // Keeps (size + 1) * 2 from wrapping round to a small allocation.
    if (text.size() >= std::numeric_limits<std::size_t>::max() / sizeof(char16_t) - 1) {
        return nullptr;
    }
    auto* copy = static_cast<char16_t*>(taskAlloc((text.size() + 1) * sizeof(char16_t)));
    if (copy == nullptr) {
        return nullptr;
    }
    if (!text.empty()) {
        std::memcpy(copy, text.data(), text.size() * sizeof(char16_t));
    }
    copy[text.size()] = u'\0';
    return copy;
}

// Decodes one sequence at a time. A rejected lead byte costs one U+FFFD and the scan moves on by a
// single byte, so valid text after it is still read.
std::u16string toUtf16(std::string_view utf8) {
    std::u16string out;
    // Enough for all input, as no sequence yields more units than it has bytes.
    out.reserve(utf8.size());
    std::size_t i = 0;
    while (i < utf8.size()) {
        auto c = static_cast<unsigned char>(utf8[i]);
        std::uint32_t cp = 0;
        std::size_t extra = 0;
        // The smallest code point that needs this many bytes. It rejects overlong forms: C0 80
        // decodes to 0, below 0x80, and gives two U+FFFD.
        std::uint32_t minimum = 0;
        if (c < 0x80) {
            cp = c;
        } else if ((c & 0xE0) == 0xC0) {
            cp = c & 0x1F;
            extra = 1;
            minimum = 0x80;
        } else if ((c & 0xF0) == 0xE0) {
            cp = c & 0x0F;
            extra = 2;
            minimum = 0x800;
        } else if ((c & 0xF8) == 0xF0) {
            cp = c & 0x07;
            extra = 3;
            minimum = 0x10000;
        } else {
            out.push_back(u'\uFFFD');
            ++i;
            continue;
        }
        // The sequence would run past the end of the text.
        if (i + extra >= utf8.size()) {
            out.push_back(u'\uFFFD');
            ++i;
            continue;
        }
        bool good = true;
        for (std::size_t k = 1; k <= extra; ++k) {
            auto cc = static_cast<unsigned char>(utf8[i + k]);
            if ((cc & 0xC0) != 0x80) {
                good = false;
                break;
            }
            // Each continuation byte adds six bits: C3 A9 gives (3 << 6) | 0x29 = 0xE9.
            cp = (cp << 6) | (cc & 0x3F);
        }
        if (!good || cp < minimum || cp > 0x10FFFF) {
            out.push_back(u'\uFFFD');
            ++i;
            continue;
        }
        i += extra + 1;
        if (cp >= 0x10000) {
            // Splits into a surrogate pair: 0x1F600 leaves 0xF600, whose high bits give D83D and
            // low ten bits DE00.
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            // Surrogates encoded on their own come back as they were.
            out.push_back(static_cast<char16_t>(cp));
        }
    }
    return out;
}

std::string toUtf8(std::u16string_view utf16) {
    std::string out;
    out.reserve(utf16.size());
    for (std::size_t i = 0; i < utf16.size(); ++i) {
        std::uint32_t cp = utf16[i];
        // Joins a high surrogate with the low one after it: D83D DE00 gives 0x1F600. One without a
        // partner falls through and is written as three bytes, which toUtf16() turns back into the
        // same unit.
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 &&
            utf16[i + 1] <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (utf16[i + 1] - 0xDC00);
            ++i;
        }
        if (cp < 0x80) {
            out.push_back(static_cast<char>(cp));
        } else if (cp < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
    }
    return out;
}

// If the allocation fails, the string stays null, which stringLength() counts as empty.
AutoString::AutoString(std::u16string_view text) : text_(allocString(text)) {}

}  // namespace platform::com
