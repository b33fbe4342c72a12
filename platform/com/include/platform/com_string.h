// Automation strings, task memory and UTF-16 text.
//
// An automation string is UTF-16 on every platform: a pointer to its first character, with
// the length in bytes stored in the four bytes before it and a zero character after it. A
// null pointer is a valid, empty string. Strings, task memory and the blocks a module hands
// to another all come from the process's one heap, so any module may free what another
// allocated.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

namespace platform::com {

// A raw automation string as interfaces pass it.
using BStr = char16_t*;

// A new automation string holding `text`; null when memory runs out.
BStr allocString(std::u16string_view text);
// Frees an automation string (null is allowed).
void freeString(BStr text);
// The length in characters of an automation string (0 for null).
std::size_t stringLength(const char16_t* text);
// The characters of an automation string (empty for null).
std::u16string_view stringView(const char16_t* text);

// The length of a zero-terminated UTF-16 text, up to its first zero (0 for null).
std::size_t terminatedLength(const char16_t* text);

// Task memory: blocks that one side of an interface allocates and the other frees.
void* taskAlloc(std::size_t bytes);
void taskFree(void* block);
// A zero-terminated copy of `text` in task memory; null when memory runs out.
char16_t* taskString(std::u16string_view text);

// UTF-16 from UTF-8 and back. A lone surrogate survives the round trip (it is written as
// its three-byte form); a malformed UTF-8 byte becomes U+FFFD.
std::u16string toUtf16(std::string_view utf8);
std::string toUtf8(std::u16string_view utf16);

// Owns one automation string.
class AutoString {
  public:
    AutoString() = default;
    explicit AutoString(std::u16string_view text);
    static AutoString fromUtf8(std::string_view text) { return AutoString(toUtf16(text)); }
    // Takes over a string the caller owns.
    static AutoString adopt(BStr text) {
        AutoString s;
        s.text_ = text;
        return s;
    }
    AutoString(const AutoString& other) : AutoString(other.view()) {}
    AutoString(AutoString&& other) noexcept : text_(std::exchange(other.text_, nullptr)) {}
    AutoString& operator=(AutoString other) noexcept {
        std::swap(text_, other.text_);
        return *this;
    }
    ~AutoString() { freeString(text_); }

    // The raw string to pass into a call (may be null for an empty string).
    BStr get() const { return text_; }
    std::u16string_view view() const { return stringView(text_); }
    std::string utf8() const { return toUtf8(view()); }
    std::size_t length() const { return stringLength(text_); }
    bool empty() const { return length() == 0; }
    // Gives up the string without freeing it.
    BStr release() { return std::exchange(text_, nullptr); }
    // For an out parameter: frees what is held and returns where to store the new one.
    BStr* put() {
        freeString(std::exchange(text_, nullptr));
        return &text_;
    }

    bool operator==(const AutoString& other) const { return view() == other.view(); }
    bool operator==(std::u16string_view other) const { return view() == other; }

  private:
    BStr text_ = nullptr;
};

}  // namespace platform::com
