// What a folder of the machine holds, as the shredding tests look at it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/fs.h"

namespace wipewell::testing {

// The names in a folder, without "." and "..".
inline std::vector<std::string> FolderNames(std::string_view folder) {
    std::vector<std::string> names;
    platform::fs::Finder finder;
    platform::fs::FindData entry;
    if (finder.first(std::string(folder) + "\\*.*", entry) == platform::fs::Error::None) {
        do {
            if (entry.name != "." && entry.name != "..") {
                names.push_back(entry.name);
            }
        } while (finder.next(entry) == platform::fs::Error::None);
    }
    return names;
}

inline bool Exists(std::string_view path) {
    std::uint32_t bits = 0;
    return platform::fs::attributes(path, bits) == platform::fs::Error::None;
}

}  // namespace wipewell::testing
