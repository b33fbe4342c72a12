// Feeds arbitrary bytes to the profile (ini) reader: the section and key listing and lookups,
// and the line-keeping form that writes go through, which must give its own bytes back.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/detail/ini_text.h"
#include "platform/profile.h"

namespace ini = platform::ini;
namespace profile = platform::profile;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const profile::IniFile file = profile::IniFile::fromText(text);
    for (const std::string& section : file.sections()) {
        for (const profile::Entry& entry : file.entries(section)) {
            if (!file.value(section, entry.key)) {
                __builtin_trap();  // every listed key can be read
            }
        }
    }
    const std::string rendered = ini::render(ini::parse(text));
    if (ini::render(ini::parse(rendered)) != rendered) {
        __builtin_trap();
    }
    return 0;
}
