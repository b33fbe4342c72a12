// The in-memory tree of one hive and its text form (described in platform/registry.h).
#pragma once

#include <cstddef>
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
    bool operator()(std::string_view a, std::string_view b) const {
        return text::lessNoCase(a, b);
    }
};

struct StoredValue {
    std::string name;
    std::uint32_t type = 0;
    std::string data;
};

// What one hive may hold. A hive file beyond it is reported as damaged; a change that would
// take a hive beyond it is refused.
struct HiveLimits {
    std::size_t maxDepth = 512;        // key levels below the hive's root
    std::size_t maxKeys = 1u << 20;    // keys in the hive, its root not counted
    std::size_t maxValues = 1u << 20;  // values in the hive
    std::size_t maxBytes = 64u << 20;  // size of the hive file
};

// One key: its values in creation order, looked up by name through an index, and its subkeys
// in sorted order. Destroying a key never recurses, however deep the tree below it.
class Node {
  public:
    Node() = default;
    ~Node();
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;

    std::map<std::string, std::unique_ptr<Node>, NameLess> children;  // sorted

    const std::vector<StoredValue>& values() const { return values_; }
    StoredValue* findValue(std::string_view name);
    const StoredValue* findValue(std::string_view name) const;
    // Sets the value, adding it at the end when it is new. Returns whether anything changed;
    // `added` tells whether the value was new.
    bool setValue(std::string_view name, std::uint32_t type, std::string_view data,
                  bool* added = nullptr);
    // Removes the value; false when there is none of that name.
    bool eraseValue(std::string_view name);

    Node* child(std::string_view name);
    // The child of that name, created when missing (`created` tells which).
    Node& ensureChild(std::string_view name, bool* created = nullptr);
    // Follows `path` down; null when a key on the way is missing.
    Node* find(const std::vector<std::string>& path, std::size_t from = 0);
    void clear();

  private:
    std::vector<StoredValue> values_;                        // creation order
    std::map<std::string, std::size_t, NameLess> valueIndex_;  // name -> position in values_
};

// The signature line that starts every hive file.
inline constexpr std::string_view kHiveSignature = "QUORVANE REGISTRY HIVE 1";

// Key lines give the full path up to this many bytes; deeper keys are written relative to the
// key line before them, so the text grows with the tree and not with the square of its depth.
inline constexpr std::size_t kFullPathLimit = 512;

std::string serializeHive(const Node& root, std::string_view rootName);

// What is wrong when the tree holds more than `limits` allow; empty when it fits.
std::string checkLimits(const Node& root, const HiveLimits& limits = {});

// Reads a hive file's text into `root` (cleared first). Returns an empty string on success,
// otherwise what is wrong, starting with the line number ("line 12: ...").
std::string parseHive(std::string_view text, std::string_view rootName, Node& root,
                      const HiveLimits& limits = {});

// How many hive texts parseHive has read in this process: what tests count to see that a
// hive is read again only when its file changed.
std::uint64_t parseCount();

}  // namespace platform::registry::detail
