// The in-memory tree of one hive and its text form (described in platform/registry.h).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/text.h"

namespace platform::registry::detail {

// Names compare as the registry compares them: without regard to ASCII case.
inline bool sameName(std::string_view a, std::string_view b) {
    return text::equalNoCase(a, b);
}

struct NameLess {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const { return text::lessNoCase(a, b); }
};

struct StoredValue {
    std::string name;
    std::uint32_t type = 0;
    std::string data;
};

struct Node {
    std::vector<StoredValue> values;                                  // creation order
    std::map<std::string, std::unique_ptr<Node>, NameLess> children;  // sorted

    StoredValue* findValue(std::string_view name);
    Node* child(std::string_view name);
    // The child of that name, created when missing.
    Node& ensureChild(std::string_view name);
    // Follows `path` down; null when a key on the way is missing.
    Node* find(const std::vector<std::string>& path, std::size_t from = 0);
    void clear();
};

// The signature line that starts every hive file.
inline constexpr std::string_view kHiveSignature = "QUORVANE REGISTRY HIVE 1";

std::string serializeHive(const Node& root, std::string_view rootName);

// Reads a hive file's text into `root` (cleared first). Returns an empty string on success,
// otherwise what is wrong, starting with the line number ("line 12: ...").
std::string parseHive(std::string_view text, std::string_view rootName, Node& root);

}  // namespace platform::registry::detail
