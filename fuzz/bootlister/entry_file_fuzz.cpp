// Entry files as the startup manager reads them: any text gives entries that, written back
// and read again, are the same entries; and a file written from them reads back unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "bootlister/entry_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::vector<bootlister::StartupEntry> entries = bootlister::ParseEntryFile(bytes);
    for (const bootlister::StartupEntry& entry : entries) {
        if (entry.HasLineBreak()) {
            std::abort();  // a line of the file became part of a text
        }
    }
    const std::string written = bootlister::EntryFileText(entries, entries.size());
    if (bootlister::ParseEntryFile(written) != entries ||
        written.size() < entries.size() * 2 * bootlister::StartupEntry::kFieldCount) {
        std::abort();
    }
    return 0;
}
