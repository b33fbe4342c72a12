// Overwrite algorithms: named, ordered lists of passes. Five are built in; the user's own live
// in the registry under HKEY_CURRENT_USER\Software\Quorvane Grellon\Algorithms, one key each.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace wipewell {

// The size of the pass buffer that every pass fills once and writes over the target again
// and again.
inline constexpr std::size_t kPassBufferSize = 65536;
// Its alignment in memory: a page, so that its whole sectors can go straight to the disk.
inline constexpr std::size_t kPassBufferAlignment = 4096;

// The registry key that holds the user algorithms, below HKEY_CURRENT_USER.
inline constexpr std::string_view kAlgorithmsKey = "Software\\Quorvane Grellon\\Algorithms";
// The key of the product; the profile key `Shredder` and `Algorithms` lie below it.
inline constexpr std::string_view kProductKey = "Software\\Quorvane Grellon";

// The kinds of pass, numbered as the algorithm's `Kind` stores them.
namespace pass_kind {
inline constexpr std::int32_t kComplement = 0;
inline constexpr std::int32_t kRandom = 1;
inline constexpr std::int32_t kPattern = 2;
}  // namespace PassKind

// One pass. `Kind` keeps the stored number; a value other than the three kinds is written
// as a pattern pass (with no pattern bytes that is a pass of zeros).
struct ShredPass {
    std::int32_t Kind = pass_kind::kPattern;
    std::int32_t PatternLength = 0;
    std::vector<std::uint8_t> Pattern;  // PatternLength bytes, pattern passes only
};

struct ShredAlgorithm {
    std::string Name;
    std::string Description;
    std::int32_t PassesCount = 0;
    std::vector<ShredPass> Passes;  // PassesCount passes, run in this order
    bool IsCustom = false;
};

// How the pass buffer is filled.
enum class PassFill { Pattern, Random, Complement };

// The five built-in algorithms, in list order (index 0 to 4).
std::vector<std::unique_ptr<ShredAlgorithm>> BuiltInAlgorithms();

// Reads every readable user algorithm from the registry, in the order the registry lists
// their keys; unreadable ones are left out. Empty when the key is missing.
std::vector<std::unique_ptr<ShredAlgorithm>> ReadCustomAlgorithms();

// Whether a name can name the registry key of a user algorithm (not empty, no backslash).
bool IsStorableAlgorithmName(std::string_view name);

// Writes one user algorithm; false at the first registry call that fails, or when the name
// cannot be a key name.
bool WriteCustomAlgorithm(const ShredAlgorithm& algorithm);

// Deletes the registry key of the user algorithm with exactly that name (case-sensitive)
// with everything below it. Deleted: the key is gone; NotFound: no such key (or no
// Algorithms key); Failed: the key is there and could not be deleted.
enum class DeleteResult { Deleted, NotFound, Failed };
DeleteResult DeleteCustomAlgorithm(std::string_view name);

// Fills a buffer of kPassBufferSize bytes. Pattern: the pattern repeated from offset 0 (the
// last copy cut at the end), zeros without a pattern. Random: each byte the low 8 bits of the
// next value of the C library's generator. Complement: every byte inverted.
void FillPassBuffer(std::uint8_t* buffer, PassFill mode, const std::uint8_t* pattern,
                    std::int32_t patternLength);

// Two upper-case hexadecimal digits: "00", "0A", "FF".
std::string FormatPatternByte(std::uint8_t byte);

// The fill of a pass.
PassFill FillOf(const ShredPass& pass);

}  // namespace wipewell
