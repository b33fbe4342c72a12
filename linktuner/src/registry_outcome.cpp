/*
 * Collects failures as lines of text, in the order they were reported, and joins them for display.
 */
#include "linktuner/registry_outcome.h"

namespace linktuner {

void RegistryOutcome::Fail(std::string_view item, platform::registry::Status status) {
    std::string line(item);
    line += ": ";
    line += platform::registry::describe(status);
    failures_.push_back(std::move(line));
}

void RegistryOutcome::Fail(std::string text) {
    failures_.push_back(std::move(text));
}

void RegistryOutcome::Merge(const RegistryOutcome& other) {
    failures_.insert(failures_.end(), other.failures_.begin(), other.failures_.end());
}

// With maxLines 2 and five failures the result is two lines and "... and 3 more", so the text can
// run to maxLines + 1 lines. Without failures it is empty.
std::string RegistryOutcome::Describe(std::size_t maxLines) const {
    std::string out;
    for (std::size_t i = 0; i < failures_.size(); ++i) {
        if (i > 0) {
            out += '\n';
        }
        if (i == maxLines) {
            out += "... and " + std::to_string(failures_.size() - i) + " more";
            break;
        }
        out += failures_[i];
    }
    return out;
}

}  // namespace linktuner
