/*
 * Helpers for one startup entry: a check for line breaks, a comparison of two entries, and the
 * status words in the loaded language.
 */
#include "bootlister/startup_entry.h"

#include "bootlister/language.h"

namespace bootlister {

bool StartupEntry::HasLineBreak() const {
    for (const std::string* field : Fields()) {
        // Entry files keep one field per line, so a break inside a field would shift the fields
        // after it.
        if (field->find_first_of("\r\n") != std::string::npos) {
            return true;
        }
    }
    return false;
}

// Status is left out on purpose: a disabled copy and an enabled one of the same task still match.
bool StartupEntry::SameEntry(const StartupEntry& other) const {
    return TaskName == other.TaskName && LoadFrom == other.LoadFrom && User == other.User &&
           When == other.When && Location == other.Location;
}

StatusTexts StatusTexts::Load(const LanguagePack& language) {
    return StatusTexts{language.SetCaptionfromINI(413, "Enabled"),
                       language.SetCaptionfromINI(423, "Disabled"),
                       language.SetCaptionfromINI(424, "Remove")};
}

}  // namespace bootlister
