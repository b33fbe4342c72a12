#include "platform/text.h"

namespace platform::text {

namespace {

thread_local std::uint64_t t_comparisons = 0;

template <class Char>
bool equalFolded(std::basic_string_view<Char> a, std::basic_string_view<Char> b) {
    ++t_comparisons;
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](Char x, Char y) {
               return upper(x) == upper(y);
           });
}

}  // namespace

bool equalNoCase(std::string_view a, std::string_view b) {
    return equalFolded(a, b);
}

bool equalNoCase(std::u16string_view a, std::u16string_view b) {
    return equalFolded(a, b);
}

int compareNoCase(std::string_view a, std::string_view b, CaseFold fold) {
    ++t_comparisons;
    const auto folded = [fold](char c) {
        return static_cast<unsigned char>(fold == CaseFold::Upper ? upper(c) : lower(c));
    };
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        const auto x = folded(a[i]);
        const auto y = folded(b[i]);
        if (x != y) {
            return x < y ? -1 : 1;
        }
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

std::uint64_t noCaseComparisons() {
    return t_comparisons;
}

}  // namespace platform::text
