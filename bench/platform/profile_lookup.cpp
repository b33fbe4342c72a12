// Reads every key of one large ini section through one parsed file, as the profile fuzz
// target does: the time for sections of 10,000, 20,000 and 40,000 keys (and any sizes given
// on the command line). Linear lookups double with the size; a scan of the section per key
// would quadruple.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/profile.h"

namespace profile = platform::profile;

int main(int argc, char** argv) {
    std::vector<std::size_t> sizes = {10000, 20000, 40000};
    if (argc > 1) {
        sizes.clear();
        for (int i = 1; i < argc; ++i) {
            sizes.push_back(static_cast<std::size_t>(std::atol(argv[i])));
        }
    }
    std::printf("%10s %12s %14s %14s\n", "keys", "file bytes", "parse ms", "lookups ms");
    for (std::size_t count : sizes) {
        std::string text = "[Section]\r\n";
        for (std::size_t i = 0; i < count; ++i) {
            text += "Key" + std::to_string(i) + "=Value" + std::to_string(i) + "\r\n";
        }
        const auto start = std::chrono::steady_clock::now();
        const profile::IniFile file = profile::IniFile::fromText(text);
        const auto parsed = std::chrono::steady_clock::now();
        std::size_t found = 0;
        for (const std::string& section : file.sections()) {
            for (const profile::Entry& entry : file.entries(section)) {
                found += file.value(section, entry.key).has_value() ? 1 : 0;
            }
        }
        const auto looked = std::chrono::steady_clock::now();
        auto ms = [](auto from, auto to) {
            return std::chrono::duration<double, std::milli>(to - from).count();
        };
        std::printf("%10zu %12zu %14.1f %14.1f%s\n", count, text.size(), ms(start, parsed),
                    ms(parsed, looked), found == count ? "" : "  (keys missing)");
    }
    return 0;
}
