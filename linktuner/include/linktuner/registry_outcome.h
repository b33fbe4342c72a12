// What went wrong in a pass over the registry: one line per failed open, read, write or
// delete, naming the key or value and the reason.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/registry.h"

namespace linktuner {

class RegistryOutcome {
  public:
    bool Ok() const { return failures_.empty(); }
    const std::vector<std::string>& Failures() const { return failures_; }

    // `item` is the full path of the key or value: "HKEY_LOCAL_MACHINE\...\SackOpts".
    void Fail(std::string_view item, platform::registry::Status status);
    void Fail(std::string text);
    void Merge(const RegistryOutcome& other);
    // The failures, one a line; past `maxLines` a last line says how many more there are.
    std::string Describe(std::size_t maxLines = 8) const;

  private:
    std::vector<std::string> failures_;
};

}  // namespace linktuner
